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

TEST (Limiter, EnvelopeRisesWithTheAttackAndFallsWithTheRelease)
{
    struct Case
    {
        float sampleRate, attackSeconds, releaseSeconds;
    };

    // The defaults, then other rates and times.
    const Case cases[] = { { 44100.0f, 0.005f, 0.05f },
                           { 48000.0f, 0.005f, 0.05f },
                           { 48000.0f, 0.001f, 0.1f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << c.sampleRate << " Hz, " << c.attackSeconds << " s, " << c.releaseSeconds << " s");
        Limiter limiter;
        if (c.sampleRate != 44100.0f)
            limiter.setSampleRate (c.sampleRate);
        if (c.attackSeconds != 0.005f)
            limiter.setAttack (c.attackSeconds);
        if (c.releaseSeconds != 0.05f)
            limiter.setRelease (c.releaseSeconds);

        // Below the envelope everything is reduced to threshold / envelope, which shows the envelope.
        const float threshold = 1.0e-4f;
        limiter.setThreshold (threshold);
        const auto envelopeAfter = [&] (float x)
        { return (double) x * threshold / limiter.processSample (x, 0); };

        // From 0 a level of 1 takes the envelope to 1 - attack; a level of 1e-3 then lets it fall
        // to 1e-3 + (e - 1e-3) release.
        const double risen = envelopeAfter (1.0f);
        const double fallen = envelopeAfter (1.0e-3f);
        EXPECT_NEAR (1.0 - risen, std::exp (-1.0 / (c.sampleRate * c.attackSeconds)), 1.0e-6);
        EXPECT_NEAR ((fallen - 1.0e-3) / (risen - 1.0e-3),
                     std::exp (-1.0 / (c.sampleRate * c.releaseSeconds)),
                     1.0e-6);
    }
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
    // 1.2e-7 / (1 - attack) = 2.7e-5 of the level; the gain it applies shows it.
    EXPECT_NEAR (2.0f / buffer.getSample (0, 4409), 2.0f, 2.7e-5f);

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

// The envelope is set and read directly here: a reduction by exactly threshold / envelope = 1
// cannot be told from none.
TEST (Limiter, EnvelopeAtTheThresholdLeavesTheSampleAlone)
{
    auto limiter = preparedLimiter();

    // From an envelope of 1 a silent sample leaves exactly the release coefficient.
    UnitTestAccess::envelopes (limiter) = { 1.0f };
    limiter.processSample (0.0f, 0);
    const float release = UnitTestAccess::envelopes (limiter)[0];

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
    const double release = std::exp (-1.0 / (44100.0 * 0.05));

    float y = 0.0f;
    for (int i = 0; i < 4410; ++i)
        y = limiter.processSample (2.0f, 0);
    const double peakEnvelope = 2.0 / y; // seen in the gain it applies to the full-scale threshold

    // The envelope falls as 0.5 + (e - 0.5) r^n and stops reducing once it is at 1 or below.
    const int expectedRecovery = (int) std::ceil (std::log (0.5 / (peakEnvelope - 0.5)) / std::log (release));

    int reducedSamples = 0;
    for (int i = 0; i < 10000; ++i)
    {
        const float out = limiter.processSample (0.5f, 0);
        if (out != 0.5f)
        {
            ASSERT_EQ (reducedSamples, i) << "the gain came back and went away again";
            ++reducedSamples;
        }
    }
    EXPECT_NEAR (reducedSamples, expectedRecovery, 2);
}

TEST (Limiter, EveryChannelHasItsOwnEnvelopeFromSilence)
{
    auto limiter = preparedLimiter();

    // Channel 3 comes first and is held down ...
    float y = 0.0f;
    for (int i = 0; i < 4410; ++i)
        y = limiter.processSample (2.0f, 3);
    ASSERT_NEAR (y, 1.0f, 1.0e-4f);

    // ... while the channels below it, and those a wider buffer adds, start from silence, so their
    // first loud sample passes.
    EXPECT_EQ (limiter.processSample (2.0f, 0), 2.0f);

    juce::AudioBuffer<float> buffer (6, 1);
    for (int ch = 0; ch < 6; ++ch)
        buffer.setSample (ch, 0, 2.0f);
    limiter.process (buffer);

    for (int ch : { 1, 2, 4, 5 })
        EXPECT_EQ (buffer.getSample (ch, 0), 2.0f) << "channel " << ch;
    EXPECT_NEAR (buffer.getSample (3, 0), 1.0f, 1.0e-4f);
}
