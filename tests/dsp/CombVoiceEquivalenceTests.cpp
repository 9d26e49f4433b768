#include "TestSignals.h"
#include "UnitTestAccess.h"
#include "VectorPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// CombVoice computes its oscillators and delays in vector passes with its own polynomials, proving
// per value that the result equals the library's sine and power (and asking the library where the
// proof fails). These tests hold it against a plain per-sample voice written straight from the
// algorithm, and demand identical output bits.
namespace
{
/** The comb voice one sample at a time, with the library's sin and pow. */
class ReferenceVoice
{
public:
    void setParameters (float rate, float newFeed, bool newStereo, float minHz, float maxHz, float degrees)
    {
        phaseOffsetTarget = degrees * 0.017453292f;
        if (!offsetSet)
            phaseOffsetCurrent = phaseOffsetTarget;
        offsetSet = true;

        inverseMin = 1.0f / minHz;
        minTarget = minHz;
        maxTarget = maxHz;
        if (!rangeSet)
        {
            minCurrent = minHz;
            maxCurrent = maxHz;
        }
        rangeSet = true;

        feed = feedTarget = newFeed;
        if (!feedSet)
            feedCurrent = feedTarget;
        feedSet = true;

        const bool wasStereo = stereo;
        stereo = newStereo;
        rateLeft = rate;
        rateRight = stereo ? rate * 1.02f : rate;

        if (wasStereo && !stereo)
        {
            resyncRemaining = resyncLength = (int) (150.0f / 1000.0f * sampleRate);
            auto d = (float) (phaseRight - phaseLeft);
            for (int step = 0; d > 3.1415927f && step < 100; ++step)
                d -= 6.2831855f;
            for (int step = 0; d < -3.1415927f && step < 100; ++step)
                d += 6.2831855f;
            resyncDelta = d;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            lowShelf[ch].setLowShelf (300.0f, feed);
            highShelf[ch].setHighShelf (2000.0f, feed);
        }
    }

    void prepare (double rate, int channels)
    {
        sampleRate = rate;
        numChannels = channels;
        length = (int) ((double) inverseMin * sampleRate) + 1;
        line.setSize (numChannels, length);
        line.clear();
        writeIndex = 0;
        phaseLeft = phaseRight = 0.0;
        levelCurrent = levelTarget = 1.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            lowShelf[ch].setSampleRate ((float) sampleRate);
            highShelf[ch].setSampleRate ((float) sampleRate);
        }
        smoothing = 1.0f - std::exp (-1.0f / ((float) sampleRate * 0.03f));
    }

    void setHostPlaying (bool playing)
    {
        if (playing && !hostPlaying)
            phaseLeft = phaseRight = 0.0;
        hostPlaying = playing;
    }

    void setTargetLevel (float level) { levelTarget = level; }

    void process (juce::AudioBuffer<float>& buffer)
    {
        const auto incLeft = (float) (2.0 * juce::MathConstants<double>::pi * rateLeft / sampleRate);
        const auto incRight = (float) (2.0 * juce::MathConstants<double>::pi * rateRight / sampleRate);
        const double wrap = 6.2831854820251465;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            minCurrent += (minTarget - minCurrent) * smoothing;
            maxCurrent += (maxTarget - maxCurrent) * smoothing;
            feedCurrent += (feedTarget - feedCurrent) * smoothing;
            phaseOffsetCurrent += (phaseOffsetTarget - phaseOffsetCurrent) * smoothing;

            const auto lfoLeft = (float) ((std::sin ((double) phaseOffsetCurrent + phaseLeft) + 1.0) * 0.5);
            if (hostPlaying)
                lfoValue = lfoLeft;
            phaseLeft += incLeft;
            if (phaseLeft >= wrap)
                phaseLeft -= wrap;

            const auto lfoRight = (float) ((std::sin ((double) phaseOffsetCurrent + phaseRight) + 1.0) * 0.5);
            phaseRight += incRight;
            if (phaseRight >= wrap)
                phaseRight -= wrap;

            if (resyncRemaining > 0)
            {
                phaseRight =
                    phaseLeft + (double) (resyncDelta * (float) resyncRemaining / (float) resyncLength);
                if (phaseRight >= wrap)
                    phaseRight -= wrap;
                else if (phaseRight < 0.0)
                    phaseRight += wrap;
                --resyncRemaining;
            }

            const float ratio = maxCurrent / minCurrent;
            const int delays[2] = { delayFor (lfoLeft, ratio), delayFor (lfoRight, ratio) };

            const float diff = levelTarget - levelCurrent;
            levelCurrent += diff * (std::abs (diff) > 0.5f ? smoothing * 0.5f : smoothing);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const float x = buffer.getSample (ch, i);
                if (levelCurrent <= 0.001f)
                {
                    line.setSample (ch, writeIndex, x);
                    continue;
                }

                int readIndex = writeIndex - delays[ch];
                if (readIndex < 0)
                    readIndex += length;
                const float r = line.getSample (ch, readIndex);
                const float y = highShelf[ch].processSample (lowShelf[ch].processSample (r));
                line.setSample (ch, writeIndex, y * feedCurrent * levelCurrent + x);
                buffer.setSample (ch, i, (x + r) * levelCurrent + (1.0f - levelCurrent) * x);
            }

            writeIndex = (writeIndex + 1) % length;
        }
    }

    float lfoValue = 0.0f;
    double phaseLeft = 0.0, phaseRight = 0.0;

private:
    int delayFor (float v, float ratio) const
    {
        const float frequency = minCurrent * std::pow (ratio, v);
        const double samples = sampleRate * (double) (1.0f / frequency);
        const int maxDelay = length - 1;
        if (!(samples > 0.0))
            return 0;
        return samples < (double) maxDelay ? (int) samples : maxDelay;
    }

    double sampleRate = 0.0;
    int numChannels = 2;
    float feed = 0.0f, inverseMin = 0.0f;
    bool stereo = false, hostPlaying = false, offsetSet = false, rangeSet = false, feedSet = false;
    float rateLeft = 0.0f, rateRight = 0.0f;
    int length = 0, writeIndex = 0;
    float resyncDelta = 0.0f;
    int resyncLength = 0, resyncRemaining = 0;
    ShelfFilter lowShelf[2], highShelf[2];
    juce::AudioBuffer<float> line;
    float minTarget = 20.0f, maxTarget = 20000.0f, minCurrent = 20.0f, maxCurrent = 20000.0f;
    float smoothing = 0.0f, feedTarget = 0.0f, feedCurrent = 0.0f;
    float levelCurrent = 1.0f, levelTarget = 1.0f;
    float phaseOffsetTarget = 0.0f, phaseOffsetCurrent = 0.0f;
};

struct Settings
{
    float rate, feed;
    bool stereo;
    float minHz, maxHz, degrees;
};

/** Settings and level for the blocks before and from switchBlock on, with the transport starting at
    playFromBlock (never when negative).
*/
struct Scenario
{
    const char* name;
    double sampleRate;
    int channels;
    int blockSize;
    int numBlocks;
    Settings before, after;
    float levelBefore, levelAfter;
    int switchBlock;
    int playFromBlock;
    double startPhase = 0.0;     // both oscillators' phase right after prepare
    bool automateLimits = false; // MIN and MAX move on every block, so they never settle
};

// clang-format off
const Scenario scenarios[] = {
    // name, rate, channels, block size, blocks,
    //     before { rate, feed, stereo, MIN, MAX, phase }, after { ... },
    //     level before, level after, switch block, transport start block
    { "fast sweep, strong feedback, full range", 48000.0, 2, 512, 120,
      { 7.0f, 0.95f, true, 20.0f, 20000.0f, 0.0f }, { 7.0f, 0.95f, true, 20.0f, 20000.0f, 0.0f },
      1.0f, 1.0f, 0, 0 },
    { "negative feedback, stereo off glides back, odd block size", 44100.0, 2, 173, 200,
      { 3.0f, -0.95f, true, 50.0f, 8000.0f, 45.0f }, { 3.0f, -0.95f, false, 50.0f, 8000.0f, 45.0f },
      1.0f, 1.0f, 40, 10 },
    { "sweep limits equal, then moving to a new range", 96000.0, 2, 700, 150,
      { 1.5f, 0.5f, false, 1000.0f, 1000.0f, -90.0f }, { 1.5f, 0.5f, true, 30.0f, 12000.0f, 180.0f },
      1.0f, 1.0f, 30, 5 },
    { "fade out to silence and back in", 48000.0, 2, 256, 260,
      { 0.5f, 0.7f, true, 20.0f, 20000.0f, 0.0f }, { 12.0f, 0.7f, true, 20.0f, 20000.0f, 0.0f },
      0.0f, 1.0f, 150, 0 },
    { "partial level, one channel, short blocks", 44100.0, 1, 37, 400,
      { 40.0f, 0.9f, false, 20.0f, 20000.0f, 10.0f }, { 40.0f, 0.9f, false, 20.0f, 20000.0f, 10.0f },
      0.6f, 0.6f, 0, 0 },
    // Phases that do not sit on a coarse binary grid, and steps so large that a block's phases
    // leave the range where sums are exact: the phases must run one addition at a time.
    { "arbitrary start phase, very fast oscillators", 44100.0, 2, 256, 60,
      { 1500.0f, 0.3f, true, 20.0f, 20000.0f, 0.0f }, { 1500.0f, 0.3f, true, 20.0f, 20000.0f, 0.0f },
      1.0f, 1.0f, 0, -1, 0.1 },
    { "arbitrary start phase, slow oscillators", 48000.0, 2, 512, 60,
      { 0.25f, 0.3f, false, 20.0f, 20000.0f, 0.0f }, { 0.25f, 0.3f, false, 20.0f, 20000.0f, 0.0f },
      1.0f, 1.0f, 0, -1, 1.0 / 3.0 },
    // The sweep limits glide throughout, so every delay follows its own sample's limits.
    { "MIN and MAX automated on every block, odd block size", 96000.0, 2, 331, 600,
      { 2.0f, 0.8f, true, 40.0f, 9000.0f, 30.0f }, { 2.0f, 0.8f, true, 40.0f, 9000.0f, 30.0f },
      1.0f, 1.0f, 0, 0, 0.0, true },
};
// clang-format on
} // namespace

TEST (CombVoiceEquivalence, MatchesThePlainPerSampleVoiceBitForBit)
{
    forEachVectorPath (
        [&]
        {
            for (const auto& s : scenarios)
            {
                SCOPED_TRACE (s.name);
                CombVoice voice;
                ReferenceVoice reference;

                // Prepared the processor's way: a 20 Hz minimum sizes the line.
                voice.setParameters (0.1f, 0.0f, true, 20.0f, 20000.0f, 0.0f);
                reference.setParameters (0.1f, 0.0f, true, 20.0f, 20000.0f, 0.0f);
                voice.prepare (s.sampleRate, s.channels);
                reference.prepare (s.sampleRate, s.channels);
                UnitTestAccess::phaseLeft (voice) = UnitTestAccess::phaseRight (voice) = s.startPhase;
                reference.phaseLeft = reference.phaseRight = s.startPhase;

                for (int block = 0; block < s.numBlocks; ++block)
                {
                    const bool switched = block >= s.switchBlock;
                    auto p = switched ? s.after : s.before;
                    if (s.automateLimits)
                    {
                        // MIN stays above the 20 Hz the line was sized for.
                        p.minHz *= 1.0f + 0.5f * std::sin (0.3f * (float) block);
                        p.maxHz *= 1.0f + 0.8f * std::sin (0.11f * (float) block);
                    }
                    const bool playing = s.playFromBlock >= 0 && block >= s.playFromBlock;

                    voice.setHostPlaying (playing);
                    reference.setHostPlaying (playing);
                    voice.setParameters (p.rate, p.feed, p.stereo, p.minHz, p.maxHz, p.degrees);
                    reference.setParameters (p.rate, p.feed, p.stereo, p.minHz, p.maxHz, p.degrees);
                    voice.setTargetLevel (switched ? s.levelAfter : s.levelBefore);
                    reference.setTargetLevel (switched ? s.levelAfter : s.levelBefore);

                    auto input = noiseBuffer (2, s.blockSize, 0.5f, (unsigned) block + 1);
                    auto expected = input;
                    voice.process (input);
                    reference.process (expected);

                    for (int ch = 0; ch < 2; ++ch)
                        ASSERT_EQ (std::memcmp (input.getReadPointer (ch),
                                                expected.getReadPointer (ch),
                                                sizeof (float) * (size_t) s.blockSize),
                                   0)
                            << "block " << block << ", channel " << ch;

                    ASSERT_EQ (voice.getLfoValue(), reference.lfoValue) << "block " << block;
                }
            }
        });
}
