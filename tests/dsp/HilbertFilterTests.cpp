#include "UnitTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr float prototypeDirect = 0.000262057205f;

// Feeds a complex exponential long enough for the slowest section (time constant about 450
// samples at 44.1 kHz) to settle, then returns the mean output magnitude over a further 0.1 s.
double settledMagnitude (HilbertFilter& filter, double frequency, double sampleRate)
{
    const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const int settle = (int) sampleRate;
    const int measure = (int) (sampleRate / 10.0);
    double sum = 0.0;

    for (int n = 0; n < settle + measure; ++n)
    {
        const auto z = std::polar (1.0, step * n);
        const auto y = filter.processComplex ({ (float) z.real(), (float) z.imag() }, 0);
        if (n >= settle)
            sum += std::abs (y);
    }
    return sum / measure;
}
} // namespace

// The bank's weights are read directly in this test and the impulse test below: their sum, which
// the output shows, cancels from terms near 1 down to about 3e-4, and with it most of its digits.
TEST (HilbertFilter, BandScalesWithTheSampleRateUpToItsLimit)
{
    struct Case
    {
        float sampleRate;
        float freqFactor;
    };

    const Case cases[] = {
        { 44100.0f, 0.4535147f }, { 48000.0f, 0.4166667f }, { 96000.0f, 0.2083333f },
        { 32000.0f, 0.46f },      { 22050.0f, 0.46f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        for (float gain : { 1.0f, 2.0f })
        {
            HilbertFilter filter;
            filter.prepare (c.sampleRate, 1, gain);
            EXPECT_NEAR (
                UnitTestAccess::direct (filter) / (2.0f * prototypeDirect * gain), c.freqFactor, 1.0e-6f);
        }
    }
}

TEST (HilbertFilter, PassesPositiveAndSuppressesNegativeFrequencies)
{
    struct Case
    {
        double frequency;
        double magnitude;
        double tolerance;
    };

    // Passband gain 2 at 44.1 kHz. The passband ripple values are quoted to four digits.
    const Case cases[] = {
        { 1000.0, 1.920, 0.0005 },
        { 100.0, 2.025, 0.0005 },
        { -1000.0, 0.0, 0.0001 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        HilbertFilter filter;
        filter.prepare (44100.0f, 1, 2.0f);
        EXPECT_NEAR (settledMagnitude (filter, c.frequency, 44100.0), c.magnitude, c.tolerance);
    }
}

TEST (HilbertFilter, ImpulseReachesTheOutputAtOnceAndChannelsStaySeparate)
{
    HilbertFilter filter;
    filter.prepare (44100.0f, 2, 2.0f);

    float expectedRe = UnitTestAccess::direct (filter);
    float expectedIm = 0.0f;
    for (int i = 0; i < HilbertFilter::numSections; ++i)
    {
        expectedRe += UnitTestAccess::coefficientsRe (filter)[i];
        expectedIm += UnitTestAccess::coefficientsIm (filter)[i];
    }

    const auto first = filter.process (1.0f, 0);
    EXPECT_NEAR (first.real(), expectedRe, 1.0e-6f);
    EXPECT_NEAR (first.imag(), expectedIm, 1.0e-6f);

    for (int n = 0; n < 100; ++n)
    {
        const auto other = filter.process (0.0f, 1);
        ASSERT_EQ (other.real(), 0.0f);
        ASSERT_EQ (other.imag(), 0.0f);
    }

    // A real sample and the same sample as a complex one with no imaginary part are one input.
    HilbertFilter complexFilter;
    complexFilter.prepare (44100.0f, 1, 2.0f);
    HilbertFilter realFilter;
    realFilter.prepare (44100.0f, 1, 2.0f);
    for (int n = 0; n < 500; ++n)
    {
        const float x = std::sin (0.05f * (float) n) * (n < 250 ? 1.0f : 0.3f);
        ASSERT_EQ (realFilter.process (x, 0), complexFilter.processComplex ({ x, 0.0f }, 0)) << n;
    }
}

TEST (HilbertFilter, ResetAndRepreparationClearEveryChannel)
{
    HilbertFilter filter;
    filter.prepare (48000.0f, 1, 1.0f);
    for (int n = 0; n < 64; ++n)
        filter.process (1.0f, 0);

    filter.reset();
    for (int n = 0; n < 64; ++n)
        ASSERT_EQ (filter.processComplex ({ 0.0f, 0.0f }, 0), std::complex<float>());

    for (int n = 0; n < 64; ++n)
        filter.process (1.0f, 0);

    filter.prepare (48000.0f, 2, 1.0f);
    EXPECT_EQ (UnitTestAccess::numChannelStates (filter), 2u);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 64; ++n)
            ASSERT_EQ (filter.process (0.0f, ch), std::complex<float>());
}
