#include "TestSignals.h"
#include "UnitTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
struct VoiceSettings
{
    float rate = 0.0f;
    float feed = 0.0f;
    bool stereo = false;
    float minHz = 20.0f;
    float maxHz = 20000.0f;
    float phaseDegrees = 0.0f;
};

void apply (CombVoice& voice, const VoiceSettings& s)
{
    voice.setParameters (s.rate, s.feed, s.stereo, s.minHz, s.maxHz, s.phaseDegrees);
}

// Prepared the way the processor does it: the parameters come first, their minimum sizes the line.
void prepare (CombVoice& voice, const VoiceSettings& s, double sampleRate = 44100.0, int channels = 2)
{
    apply (voice, s);
    voice.prepare (sampleRate, channels);
}

void processOneSample (CombVoice& voice, float left, float right)
{
    juce::AudioBuffer<float> buffer (2, 1);
    buffer.setSample (0, 0, left);
    buffer.setSample (1, 0, right);
    voice.process (buffer);
}

// Makes a voice show its level: rate 0 and both limits at 1 kHz give a fixed delay of 44 or 48
// samples, feed 0 a single echo, and once the line is full of a constant input of 1 every output
// is (1 + 1) level + (1 - level) 1 = 1 + level, to within a float step of 1.
void prepareLevelProbe (CombVoice& voice, double sampleRate = 44100.0)
{
    prepare (voice, { 0.0f, 0.0f, false, 1000.0f, 1000.0f, 0.0f }, sampleRate);
    juce::AudioBuffer<float> ones (2, 100);
    juce::FloatVectorOperations::fill (ones.getWritePointer (0), 1.0f, 100);
    juce::FloatVectorOperations::fill (ones.getWritePointer (1), 1.0f, 100);
    voice.process (ones);
}

float nextLevel (CombVoice& voice)
{
    juce::AudioBuffer<float> one (2, 1);
    one.setSample (0, 0, 1.0f);
    one.setSample (1, 0, 1.0f);
    voice.process (one);
    return one.getSample (0, 0) - 1.0f;
}

// Right-minus-left phase brought into (-pi, pi].
double phaseDifference (CombVoice& voice)
{
    const double twoPi = juce::MathConstants<double>::twoPi;
    double d = std::fmod (UnitTestAccess::phaseRight (voice) - UnitTestAccess::phaseLeft (voice), twoPi);
    if (d > juce::MathConstants<double>::pi)
        d -= twoPi;
    else if (d <= -juce::MathConstants<double>::pi)
        d += twoPi;
    return d;
}
} // namespace

TEST (CombVoice, PrepareSizesTheLineForTheMinimumAndSetsTheSmoothing)
{
    struct Case
    {
        double sampleRate;
        int longestDelay;
        float smoothingCoefficient;
        int resyncLength;
    };

    // The coefficient is 1 - exp(...) in single precision, which leaves it about one float step
    // of 1.0 (6e-8) accurate.
    const Case cases[] = {
        { 44100.0, 2205, 0.000755548f, 6615 },
        { 48000.0, 2400, 0.000694215f, 7200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);

        // The line holds the longest delay, one period of the 20 Hz minimum: with the oscillator at
        // 0 an impulse comes back after that many samples.
        CombVoice voice;
        prepare (voice, { 0.0f, 0.0f, true, 20.0f, 20000.0f, -90.0f }, c.sampleRate);
        juce::AudioBuffer<float> buffer (2, 3000);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        voice.process (buffer);
        for (int i = 1; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (0, i), i == c.longestDelay ? 1.0f : 0.0f) << "sample " << i;

        // A level glide from 1 towards 0 runs at half speed: after n samples it is (1 - c / 2)^n,
        // which the level shows (see prepareLevelProbe) to within a float step of 1 and the glide's own
        // rounding, 1e-9 in c.
        CombVoice probe;
        prepareLevelProbe (probe, c.sampleRate);
        probe.setTargetLevel (0.0f);
        float level = 1.0f;
        for (int n = 0; n < 1000; ++n)
            level = nextLevel (probe);
        EXPECT_NEAR (2.0 * (1.0 - std::pow ((double) level, 1.0 / 1000.0)), c.smoothingCoefficient, 1.0e-7);

        apply (voice, { 0.0f, 0.0f, false, 20.0f, 20000.0f, -90.0f });
        EXPECT_TRUE (UnitTestAccess::resyncActive (voice));
        EXPECT_EQ (UnitTestAccess::resyncLength (voice), c.resyncLength);
    }
}

TEST (CombVoice, DelayFollowsTheOscillatorBetweenTheSweepLimits)
{
    struct Case
    {
        const char* name;
        VoiceSettings settings;
        int expectedDelay;
    };

    // With rate 0 the phase stays 0, so the phase offset alone sets the oscillator: -90 degrees
    // gives 0 (the lower limit), +90 degrees gives 1 (the upper limit).
    const Case cases[] = {
        { "oscillator 0, 20 Hz to 20 kHz", { 0.0f, 0.0f, false, 20.0f, 20000.0f, -90.0f }, 2205 },
        { "oscillator 1, 20 Hz to 20 kHz", { 0.0f, 0.0f, false, 20.0f, 20000.0f, 90.0f }, 2 },
        { "both limits 1 kHz, running oscillators", { 5.0f, 0.0f, true, 1000.0f, 1000.0f, 0.0f }, 44 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CombVoice voice;
        prepare (voice, c.settings);

        // Feed 0 and level 1: the output is the input plus the input delayed once.
        juce::AudioBuffer<float> buffer (2, 3000);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        voice.process (buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 1; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (ch, i), i == c.expectedDelay ? 1.0f : 0.0f)
                    << "channel " << ch << ", sample " << i;
    }
}

TEST (CombVoice, FeedbackRecirculatesThroughTheShelves)
{
    for (float feed : { 0.9f, -0.9f })
    {
        SCOPED_TRACE (feed);
        CombVoice voice;
        prepare (voice, { 0.0f, feed, false, 1000.0f, 1000.0f, 0.0f });

        juce::AudioBuffer<float> buffer (2, 100);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        voice.process (buffer);

        // The second echo is the first one after one pass through both shelves (whose first
        // impulse-response sample is the product of their b0) and the feedback gain.
        auto low = ShelfFilter();
        auto high = ShelfFilter();
        low.setLowShelf (300.0f, feed);
        high.setHighShelf (2000.0f, feed);
        const float firstShelfOutput = high.processSample (low.processSample (1.0f));

        EXPECT_EQ (buffer.getSample (0, 44), 1.0f);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 88), firstShelfOutput * feed);
        EXPECT_EQ (buffer.getSample (0, 87), 0.0f);
    }
}

TEST (CombVoice, LevelFadesAtHalfSpeedThenFullSpeed)
{
    CombVoice voice;
    prepareLevelProbe (voice);
    voice.setTargetLevel (0.0f);

    // The smoothing coefficient at 44.1 kHz (see above); the level is read to within 1.2e-7.
    const float c = 0.000755548f;
    float level = nextLevel (voice);
    EXPECT_NEAR (level, 1.0f - 0.5f * c, 1.2e-7f);

    // (1 - c/2)^n crosses 0.5 after 1835 steps; from there (1 - c)^m reaches 0.001 after 8222 more.
    int samples = 1;
    float previous = level;
    while (previous > 0.5f)
    {
        previous = nextLevel (voice);
        ++samples;
    }
    EXPECT_EQ (samples, 1835);

    level = nextLevel (voice);
    EXPECT_NEAR (level / previous, 1.0f - c, 1.0e-6f);
    ++samples;

    while (level > 0.001f)
    {
        level = nextLevel (voice);
        ++samples;
    }
    EXPECT_NEAR (samples, 1835 + 8222, 1);
}

TEST (CombVoice, SilentVoicePassesTheInputAndKeepsItsLineFilled)
{
    // Rate 0 and the oscillator at 0: a fixed delay of 2205 samples, longer than the silent block.
    constexpr int delay = 2205;
    CombVoice voice;
    prepare (voice, { 0.0f, 0.5f, true, 20.0f, 20000.0f, -90.0f });
    voice.setTargetLevel (0.0f);
    auto fading = noiseBuffer (2, 12000, 0.5f, 7);
    voice.process (fading);

    // Silent: the output is the input.
    const auto input = noiseBuffer (2, 1000, 0.5f, 8);
    auto buffer = input;
    voice.process (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));

    // Back on, with silence coming in: the first echoes are the silent block's input, scaled by the
    // level as it rises, the same for both channels.
    voice.setTargetLevel (1.0f);
    juce::AudioBuffer<float> comeback (2, delay);
    comeback.clear();
    voice.process (comeback);

    const int firstEcho = delay - input.getNumSamples();
    float previousLevel = 0.0f;
    for (int i = firstEcho; i < delay; ++i)
    {
        const int source = i - firstEcho;
        const float level = comeback.getSample (0, i) / input.getSample (0, source);
        ASSERT_GT (level, previousLevel) << "sample " << i;
        ASSERT_LT (level, 1.0f) << "sample " << i;
        ASSERT_NEAR (comeback.getSample (1, i), level * input.getSample (1, source), 1.0e-6f)
            << "sample " << i;
        previousLevel = level;
    }
}

TEST (CombVoice, TransportStartRestartsTheOscillatorsFromThePhaseOffset)
{
    CombVoice voice;
    prepare (voice, { 1.0f, 0.0f, false, 20.0f, 20000.0f, 90.0f });

    // Stopped: the oscillators run on, but the display value holds.
    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.clear();
    voice.process (buffer);
    EXPECT_EQ (voice.getLfoValue(), 0.0f);
    ASSERT_GT (UnitTestAccess::phaseRight (voice), 0.1);

    // The left oscillator's restart shows in the display value below; the right one has none.
    voice.setHostPlaying (true);
    EXPECT_EQ (UnitTestAccess::phaseRight (voice), 0.0);

    processOneSample (voice, 0.0f, 0.0f);
    EXPECT_NEAR (voice.getLfoValue(), 1.0f, 1.0e-6f);

    voice.process (buffer);
    const float lastWhilePlaying = voice.getLfoValue();
    voice.setHostPlaying (false);
    voice.process (buffer);
    EXPECT_EQ (voice.getLfoValue(), lastWhilePlaying);
    EXPECT_EQ (voice.getLfoValue(), lastWhilePlaying);
}

TEST (CombVoice, SwitchingStereoOffGlidesTheRightOscillatorBack)
{
    const double pi = juce::MathConstants<double>::pi;

    struct Case
    {
        const char* name;
        double left, right;
        float expectedDelta;
        float tolerance;
    };

    const Case cases[] = {
        { "right leads by 3 pi / 2", 0.5, 0.5 + 1.5 * pi, (float) (-0.5 * pi), 1.0e-6f },
        { "right lags by 3 pi / 2", 0.5 + 1.5 * pi, 0.5, (float) (0.5 * pi), 1.0e-6f },
        { "non-finite phase restarts both at 0", 1.0, std::numeric_limits<double>::quiet_NaN(), 0.0f, 0.0f },
        // Out of range on purpose: the wrapping stops after 100 turns instead of running on.
        { "huge difference wraps at most 100 times", 0.0, 1.0e4, 1.0e4f - 100.0f * 6.2831855f, 0.01f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CombVoice voice;
        prepare (voice, { 0.2f, 0.0f, true });
        UnitTestAccess::phaseLeft (voice) = c.left;
        UnitTestAccess::phaseRight (voice) = c.right;

        apply (voice, { 0.2f, 0.0f, false });
        EXPECT_TRUE (UnitTestAccess::resyncActive (voice));
        EXPECT_NEAR (UnitTestAccess::resyncDelta (voice), c.expectedDelta, c.tolerance);
        EXPECT_TRUE (std::isfinite (UnitTestAccess::phaseLeft (voice)));
        EXPECT_TRUE (std::isfinite (UnitTestAccess::phaseRight (voice)));
    }
}

TEST (CombVoice, ResyncGlideClosesThePhaseGapOverItsLength)
{
    const double pi = juce::MathConstants<double>::pi;
    CombVoice voice;
    prepare (voice, { 0.2f, 0.0f, true });
    UnitTestAccess::phaseLeft (voice) = 0.5;
    UnitTestAccess::phaseRight (voice) = 0.5 + 1.5 * pi;
    apply (voice, { 0.2f, 0.0f, false });

    const int length = UnitTestAccess::resyncLength (voice);
    const float delta = UnitTestAccess::resyncDelta (voice);

    // The first step starts from the whole difference ...
    processOneSample (voice, 0.0f, 0.0f);
    EXPECT_NEAR (phaseDifference (voice), delta, 1.0e-5);

    juce::AudioBuffer<float> buffer (2, length / 2);
    buffer.clear();
    voice.process (buffer);
    EXPECT_NEAR (phaseDifference (voice), delta * (length - length / 2) / length, 1.0e-5);

    // ... and after the last step 1/length of it remains and stays.
    buffer.setSize (2, length - 1 - length / 2);
    buffer.clear();
    voice.process (buffer);
    EXPECT_FALSE (UnitTestAccess::resyncActive (voice));
    EXPECT_EQ (UnitTestAccess::resyncRemaining (voice), 0);
    EXPECT_NEAR (phaseDifference (voice), delta / length, 1.0e-6);

    buffer.setSize (2, 5000);
    buffer.clear();
    voice.process (buffer);
    EXPECT_NEAR (phaseDifference (voice), delta / length, 1.0e-6);
}

TEST (CombVoice, OneChannelVoiceLeavesTheSecondBufferChannelAlone)
{
    CombVoice voice;
    prepare (voice, { 0.3f, 0.5f, true, 1000.0f, 1000.0f, 0.0f }, 44100.0, 1);

    juce::AudioBuffer<float> buffer (2, 200);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, i == 0 ? 1.0f : 0.0f);
        buffer.setSample (1, i, 0.25f);
    }

    voice.process (buffer);
    EXPECT_EQ (buffer.getSample (0, 44), 1.0f);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (1, i), 0.25f);
}
