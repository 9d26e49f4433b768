/*
 * Designs shelf coefficients from a corner frequency and a feedback amount. The amount is first
 * mapped to a cut in dB. computeTerms() then turns that cut into the amplitude, the corner's
 * cosine and the 2·sqrt(A)·alpha term, using the stored rate. Each shelf formula passes its six
 * raw terms to setNormalised(). setSampleRate() has to come before any design, since every design
 * reads the stored rate.
 */
#include "dsp/ShelfFilter.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
// A slope of one makes (1 / S - 1) vanish, so alpha reduces to sin(w0) / sqrt(2).
constexpr float shelfSlope = 1.0f;

// Negative feedback cuts the low end more for small amounts, hence the square root there.
float lowShelfGainDb (float feed)
{
    // Both branches give a cut or no change at all. Feed -0.25 gives -0.5 * sqrt(0.25) = -0.25 dB,
    // and feed 0.25 gives -0.5 * 0.0625 ≈ -0.031 dB. Feed 0 gives 0 dB, so A is 1 and the shelf is
    // flat.
    const float exponent = feed < 0.0f ? 0.5f : 2.0f;
    return -0.5f * std::pow (std::abs (feed), exponent);
}

// Symmetric in the sign of the feedback: ±0.95 gives -0.2 * 0.9025 ≈ -0.18 dB.
float highShelfGainDb (float feed) { return -0.2f * (feed * feed); }
} // namespace

void ShelfFilter::setSampleRate (float newSampleRate)
{
    sampleRate = newSampleRate;
    z1 = 0.0f;
    z2 = 0.0f;
}

ShelfFilter::Terms ShelfFilter::computeTerms (float frequency, float gainDb) const
{
    const float A = std::pow (10.0f, gainDb / 40.0f);
    const float w0 = (frequency / sampleRate) * juce::MathConstants<float>::twoPi;
    const float co = std::cos (w0);
    const float si = std::sin (w0);
    const float alpha = si / 2.0f * std::sqrt ((A + 1.0f / A) * (1.0f / shelfSlope - 1.0f) + 2.0f);
    return { A, co, 2.0f * std::sqrt (A) * alpha };
}

void ShelfFilter::setLowShelf (float frequency, float feed)
{
    const auto [A, co, k] = computeTerms (frequency, lowShelfGainDb (feed));
    setNormalised (A * ((A + 1.0f) - (A - 1.0f) * co + k),
                   2.0f * A * ((A - 1.0f) - (A + 1.0f) * co),
                   A * ((A + 1.0f) - (A - 1.0f) * co - k),
                   (A + 1.0f) + (A - 1.0f) * co + k,
                   -2.0f * ((A - 1.0f) + (A + 1.0f) * co),
                   (A + 1.0f) + (A - 1.0f) * co - k);
}

void ShelfFilter::setHighShelf (float frequency, float feed)
{
    const auto [A, co, k] = computeTerms (frequency, highShelfGainDb (feed));
    setNormalised (A * ((A + 1.0f) + (A - 1.0f) * co + k),
                   -2.0f * A * ((A - 1.0f) + (A + 1.0f) * co),
                   A * ((A + 1.0f) + (A - 1.0f) * co - k),
                   (A + 1.0f) - (A - 1.0f) * co + k,
                   2.0f * ((A - 1.0f) - (A + 1.0f) * co),
                   (A + 1.0f) - (A - 1.0f) * co - k);
}

// The state is left alone on purpose: redesigns happen while the filter runs.
void ShelfFilter::setNormalised (float nb0, float nb1, float nb2, float na0, float na1, float na2)
{
    // Dividing by a0 leaves processSample() five coefficients with an implied leading one.
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}
