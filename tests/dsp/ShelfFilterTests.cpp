#include "UnitTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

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

TEST (ShelfFilter, LowShelfCoefficientsAt300HzAndStrongFeedback)
{
    auto filter = designed (Shelf::low, 0.95f);

    EXPECT_NEAR (UnitTestAccess::b0 (filter), 0.999215, 1.0e-6);
    EXPECT_NEAR (UnitTestAccess::b1 (filter), -1.938827, 1.0e-6);
    EXPECT_NEAR (UnitTestAccess::b2 (filter), 0.941338, 1.0e-6);
    EXPECT_NEAR (UnitTestAccess::a1 (filter), -1.938781, 1.0e-6);
    EXPECT_NEAR (UnitTestAccess::a2 (filter), 0.9406, 1.0e-4);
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
    auto filter = designed (Shelf::low, 0.5f);
    for (int n = 0; n < 10; ++n)
        filter.processSample (1.0f);

    const float z1 = UnitTestAccess::z1 (filter);
    const float z2 = UnitTestAccess::z2 (filter);
    ASSERT_NE (z1, 0.0f);
    ASSERT_NE (z2, 0.0f);

    filter.setLowShelf (300.0f, -0.9f);
    filter.setHighShelf (2000.0f, 0.3f);
    EXPECT_EQ (UnitTestAccess::z1 (filter), z1);
    EXPECT_EQ (UnitTestAccess::z2 (filter), z2);

    filter.setSampleRate (48000.0f);
    EXPECT_EQ (UnitTestAccess::z1 (filter), 0.0f);
    EXPECT_EQ (UnitTestAccess::z2 (filter), 0.0f);
}
