#pragma once

/** A single-precision biquad shelf in transposed direct form II that carries its own sample rate.

    The comb voices put a low and a high shelf into every feedback path so that a strongly
    recirculating comb loses a little low and high end on each pass. The shelf gains are derived
    from the feedback amount, and a design call only swaps the coefficients, so a running filter can
    be redesigned between blocks without a click.
*/
class ShelfFilter
{
public:
    ShelfFilter() = default;

    /** Stores the rate used by the next design and clears the filter state. */
    void setSampleRate (float newSampleRate);

    /** Designs a low shelf whose cut grows with the feedback amount (-0.95..0.95). */
    void setLowShelf (float frequency, float feed);

    /** Designs a high shelf whose cut grows with the feedback amount (-0.95..0.95). */
    void setHighShelf (float frequency, float feed);

    float processSample (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

private:
    friend struct UnitTestAccess;

    struct Terms
    {
        float A, co, twoSqrtAAlpha;
    };

    Terms computeTerms (float frequency, float gainDb) const;
    void setNormalised (float nb0, float nb1, float nb2, float na0, float na1, float na2);

    float sampleRate = 44100.0f;
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float z1 = 0.0f;
    float z2 = 0.0f;
};
