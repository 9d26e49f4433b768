#include "TestSignals.h"
#include "UnitTestAccess.h"
#include "VectorPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// CombVoice::process computes its oscillators and delays in vector passes with its own polynomials,
// proving per value that the result equals the library's sine and power (and asking the library
// where the proof fails). These tests hold it against the voice's plain per-sample statement
// (processPlain, with the library's sin and pow) and demand identical output bits.
namespace
{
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
                CombVoice voice, reference;

                // Prepared the processor's way: a 20 Hz minimum sizes the line.
                voice.setParameters (0.1f, 0.0f, true, 20.0f, 20000.0f, 0.0f);
                reference.setParameters (0.1f, 0.0f, true, 20.0f, 20000.0f, 0.0f);
                voice.prepare (s.sampleRate, s.channels);
                reference.prepare (s.sampleRate, s.channels);
                for (auto* v : { &voice, &reference })
                    UnitTestAccess::phaseLeft (*v) = UnitTestAccess::phaseRight (*v) = s.startPhase;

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
                    reference.processPlain (expected);

                    for (int ch = 0; ch < 2; ++ch)
                        ASSERT_EQ (std::memcmp (input.getReadPointer (ch),
                                                expected.getReadPointer (ch),
                                                sizeof (float) * (size_t) s.blockSize),
                                   0)
                            << "block " << block << ", channel " << ch;

                    ASSERT_EQ (voice.getLfoValue(), reference.getLfoValue()) << "block " << block;
                }
            }
        });
}
