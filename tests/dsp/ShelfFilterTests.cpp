#include "dsp/ShelfFilter.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
enum class Shelf
{
    low,
    high
};

ShelfFilter designed (Shelf type, float feed, float sampleRate = 44100.0f)
{
    ShelfFilter filter;
    filter.setSampleRate (sampleRate);
    if (type == Shelf::low)
        filter.setLowShelf (300.0f, feed);
    else
        filter.setHighShelf (2000.0f, feed);
    return filter;
}

// Runs the filter on a constant (DC) or alternating (Nyquist) input until it has settled and
// returns the output level in dB.
double settledGainDb (ShelfFilter filter, bool atNyquist)
{
    float y = 0.0f;
    for (int n = 0; n < 20000; ++n)
        y = filter.processSample (atNyquist && (n % 2 == 1) ? -1.0f : 1.0f);
    return 20.0 * std::log10 (std::abs ((double) y));
}

// The settled gain in dB at a frequency: the responses to a cosine and a sine are the real and
// imaginary parts of the response to e^(j w n), whose size is the gain at every sample.
double gainDbAt (ShelfFilter filter, double frequency, double sampleRate = 44100.0)
{
    auto quadrature = filter;
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    double re = 0.0, im = 0.0;
    for (int n = 0; n < 20000; ++n)
    {
        re = filter.processSample ((float) std::cos (w * n));
        im = quadrature.processSample ((float) std::sin (w * n));
    }
    return 20.0 * std::log10 (std::hypot (re, im));
}

struct GainCase
{
    const char* name;
    Shelf type;
    float feed;
    double dcDb;
    double nyquistDb;
};

// Single-precision coefficients set the precision: at the low shelf's DC end 1 + a1 + a2 is
// only about 0.002, so rounding each coefficient to a float (steps of 1.2e-7) moves the gain by
// up to about 2e-4 relative, i.e. 2 mdB. Elsewhere the responses hold to 0.1 mdB.
constexpr double lowShelfDcToleranceDb = 2.0e-3;
constexpr double gainToleranceDb = 1.0e-4;

const GainCase gainCases[] = {
    { "low shelf, positive feedback", Shelf::low, 0.95f, -0.45125, 0.0 },
    { "low shelf, negative feedback", Shelf::low, -0.95f, -0.48734, 0.0 },
    { "high shelf, positive feedback", Shelf::high, 0.95f, 0.0, -0.1805 },
    { "high shelf, negative feedback", Shelf::high, -0.95f, 0.0, -0.1805 },
};
} // namespace

TEST (ShelfFilter, FeedbackAmountSetsTheShelfGains)
{
    for (const auto& c : gainCases)
    {
        SCOPED_TRACE (c.name);
        const auto filter = designed (c.type, c.feed);
        EXPECT_NEAR (settledGainDb (filter, false),
                     c.dcDb,
                     c.type == Shelf::low ? lowShelfDcToleranceDb : gainToleranceDb);
        EXPECT_NEAR (settledGainDb (filter, true), c.nyquistDb, gainToleranceDb);
    }
}

TEST (ShelfFilter, ResponseAroundTheCornerFollowsTheDesign)
{
    struct Case
    {
        Shelf type;
        float feed;
        double frequency, gainDb;
    };

    // The design's responses in double precision; at its corner a shelf has half its gain in dB.
    // The low shelf's poles lie close to 1, which makes its response sensitive to the rounding of
    // its float coefficients: 0.5 mdB below its corner, 0.1 mdB from there on. The high shelf holds
    // 0.01 mdB.
    const Case cases[] = {
        { Shelf::low, 0.95f, 30.0, -0.451205 },    { Shelf::low, 0.95f, 100.0, -0.445748 },
        { Shelf::low, 0.95f, 300.0, -0.225625 },   { Shelf::low, 0.95f, 1000.0, -0.003605 },
        { Shelf::low, 0.95f, 10000.0, 0.0 },       { Shelf::low, -0.5f, 100.0, -0.349243 },
        { Shelf::low, -0.5f, 300.0, -0.176777 },   { Shelf::high, 0.95f, 200.0, -0.000018 },
        { Shelf::high, 0.95f, 1000.0, -0.010416 }, { Shelf::high, 0.95f, 2000.0, -0.09025 },
        { Shelf::high, 0.95f, 5000.0, -0.176597 }, { Shelf::high, 0.95f, 20000.0, -0.1805 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.type == Shelf::low ? "low" : "high") << " shelf, feed "
                                         << c.feed << ", " << c.frequency << " Hz");
        const double tolerance = c.type == Shelf::high ? 1.0e-5 : (c.frequency < 300.0 ? 5.0e-4 : 1.0e-4);
        EXPECT_NEAR (gainDbAt (designed (c.type, c.feed), c.frequency), c.gainDb, tolerance);
    }
}

TEST (ShelfFilter, ZeroFeedbackPassesTheInputUnchanged)
{
    std::mt19937 random (1);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

    for (auto type : { Shelf::low, Shelf::high })
    {
        auto filter = designed (type, 0.0f);
        for (int n = 0; n < 4096; ++n)
        {
            const float x = sample (random);
            ASSERT_NEAR (filter.processSample (x), x, 1.0e-6f) << "sample " << n;
        }
    }
}

TEST (ShelfFilter, RedesignKeepsTheStateAndOnlyTheSampleRateClearsIt)
{
    std::mt19937 random (2);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<float> input (200);
    for (auto& x : input)
        x = sample (random);

    auto running = designed (Shelf::low, 0.5f);
    for (int n = 0; n < 100; ++n)
        running.processSample (input[(size_t) n]);

    // The expected continuation: a filter of the new design that takes over the running state
    // (a Pair hands states over, and only states).
    auto takeOver = designed (Shelf::high, 0.3f);
    auto unused = takeOver;
    ShelfFilter::Pair (running, running).storeStates (takeOver, unused);

    running.setLowShelf (300.0f, -0.9f);
    running.setHighShelf (2000.0f, 0.3f);
    for (int n = 100; n < 200; ++n)
        ASSERT_EQ (running.processSample (input[(size_t) n]), takeOver.processSample (input[(size_t) n]))
            << n;

    // A new rate starts from silence: the output is that of a fresh filter.
    running.setSampleRate (48000.0f);
    running.setHighShelf (2000.0f, 0.3f);
    auto fresh = designed (Shelf::high, 0.3f, 48000.0f);
    for (int n = 0; n < 200; ++n)
        ASSERT_EQ (running.processSample (input[(size_t) n]), fresh.processSample (input[(size_t) n])) << n;
}
