#include "UnitTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The processor's settings: full-scale threshold, 5 ms attack, 50 ms release.
Limiter preparedLimiter (float sampleRate = 44100.0f)
{
    Limiter limiter;
    limiter.setSampleRate (sampleRate);
    limiter.setThreshold (1.0f);
    limiter.setAttack (0.005f);
    limiter.setRelease (0.05f);
    return limiter;
}
} // namespace

TEST (Limiter, CoefficientsFollowTheRateAndTimes)
{
    Limiter limiter;
    EXPECT_NEAR (UnitTestAccess::attackCoeff (limiter), 0.995475f, 1.0e-6f);
    EXPECT_NEAR (UnitTestAccess::releaseCoeff (limiter), 0.999547f, 1.0e-6f);

    limiter.setSampleRate (48000.0f);
    EXPECT_NEAR (UnitTestAccess::attackCoeff (limiter), std::exp (-1.0 / 240.0), 1.0e-6);
    EXPECT_NEAR (UnitTestAccess::releaseCoeff (limiter), std::exp (-1.0 / 2400.0), 1.0e-6);

    limiter.setAttack (0.001f);
    limiter.setRelease (0.1f);
    EXPECT_NEAR (UnitTestAccess::attackCoeff (limiter), std::exp (-1.0 / 48.0), 1.0e-6);
    EXPECT_NEAR (UnitTestAccess::releaseCoeff (limiter), std::exp (-1.0 / 4800.0), 1.0e-6);
}

TEST (Limiter, ConstantOverloadPassesAtFirstThenSettlesAtTheThreshold)
{
    auto limiter = preparedLimiter();
    juce::AudioBuffer<float> buffer (2, 4410);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), ch == 0 ? 2.0f : -2.0f, 4410);

    limiter.process (buffer);

    // The envelope starts at 2 (1 - 0.995475) = 0.009, far below the threshold.
    EXPECT_EQ (buffer.getSample (0, 0), 2.0f);
    // A float envelope stops moving once a step is below half a float step of 2, i.e. within
    // 1.2e-7 / (1 - attack) = 2.7e-5 of the level.
    EXPECT_NEAR (UnitTestAccess::envelopes (limiter)[0], 2.0f, 2.7e-5f);

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        const float sign = ch == 0 ? 1.0f : -1.0f;
        for (int i = 1; i < 4410; ++i)
            ASSERT_LE (std::abs (buffer.getSample (ch, i)), std::abs (buffer.getSample (ch, i - 1))) << i;
        // After 20 attack time constants the gain is threshold / envelope, within the envelope's
        // float resolution of 1.
        EXPECT_NEAR (buffer.getSample (ch, 4409), sign * 1.0f, 1.4e-5f);
    }
}

TEST (Limiter, EnvelopeAtTheThresholdLeavesTheSampleAlone)
{
    auto limiter = preparedLimiter();
    const float release = UnitTestAccess::releaseCoeff (limiter);

    struct Case
    {
        const char* name;
        float thresholdOffset; // in float steps below the envelope
        bool reduced;
    };

    const Case cases[] = { { "envelope equals threshold", 0.0f, false },
                           { "envelope one step above", 1.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UnitTestAccess::envelopes (limiter) = { 1.5f };

        // A falling level: the envelope becomes 0.5 + (1.5 - 0.5) * release.
        const float envelopeAfter = 0.5f + 1.0f * release;
        float threshold = envelopeAfter;
        if (c.thresholdOffset > 0.0f)
            threshold = std::nextafter (threshold, 0.0f);
        limiter.setThreshold (threshold);

        const float y = limiter.processSample (0.5f, 0);
        EXPECT_EQ (UnitTestAccess::envelopes (limiter)[0], envelopeAfter);
        if (c.reduced)
            EXPECT_LT (y, 0.5f);
        else
            EXPECT_EQ (y, 0.5f);
    }
}

TEST (Limiter, GainRecoversWithTheReleaseAfterALoudPassage)
{
    auto limiter = preparedLimiter();
    const float release = UnitTestAccess::releaseCoeff (limiter);

    for (int i = 0; i < 4410; ++i)
        limiter.processSample (2.0f, 0);
    const float peakEnvelope = UnitTestAccess::envelopes (limiter)[0];

    // The envelope falls as 0.5 + (e - 0.5) r^n and stops reducing once it is at 1 or below.
    const int expectedRecovery =
        (int) std::ceil (std::log (0.5 / (peakEnvelope - 0.5)) / std::log ((double) release));

    int reducedSamples = 0;
    for (int i = 0; i < 10000; ++i)
    {
        const float y = limiter.processSample (0.5f, 0);
        if (y != 0.5f)
        {
            ASSERT_EQ (reducedSamples, i) << "the gain came back and went away again";
            ++reducedSamples;
        }
    }
    EXPECT_NEAR (reducedSamples, expectedRecovery, 2);
}

TEST (Limiter, EnvelopeListGrowsToTheChannelInUse)
{
    Limiter limiter;
    limiter.processSample (0.5f, 3);
    ASSERT_EQ (UnitTestAccess::envelopes (limiter).size(), 4u);
    EXPECT_EQ (UnitTestAccess::envelopes (limiter)[0], 0.0f);
    EXPECT_GT (UnitTestAccess::envelopes (limiter)[3], 0.0f);

    juce::AudioBuffer<float> empty (6, 0);
    limiter.process (empty);
    EXPECT_EQ (UnitTestAccess::envelopes (limiter).size(), 6u);
    EXPECT_EQ (UnitTestAccess::envelopes (limiter)[5], 0.0f);
}
