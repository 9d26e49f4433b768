#pragma once

#include <emmintrin.h>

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

    /** Two shelves stepped side by side in the low two lanes of one SSE register, each lane exactly
        as its own processSample() (the same operations in the same order), with the coefficients
        and states held in registers for a whole run of samples.
    */
    class Pair
    {
    public:
        Pair (const ShelfFilter& first, const ShelfFilter& second) noexcept
            : b0 (lanes (first.b0, second.b0))
            , b1 (lanes (first.b1, second.b1))
            , b2 (lanes (first.b2, second.b2))
            , a1 (lanes (first.a1, second.a1))
            , a2 (lanes (first.a2, second.a2))
            , z1 (lanes (first.z1, second.z1))
            , z2 (lanes (first.z2, second.z2))
        {
        }

        void storeStates (ShelfFilter& first, ShelfFilter& second) const noexcept
        {
            first.z1 = z1[0];
            second.z1 = z1[1];
            first.z2 = z2[0];
            second.z2 = z2[1];
        }

        __m128 processSample (__m128 x) noexcept
        {
            const auto y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

    private:
        static __m128 lanes (float first, float second) noexcept
        {
            return _mm_setr_ps (first, second, 0.0f, 0.0f);
        }

        __m128 b0, b1, b2, a1, a2, z1, z2;
    };

private:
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
