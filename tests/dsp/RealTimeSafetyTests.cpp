/*
 * Checks that each DSP processor's processing path makes no heap allocations, frees or lock
 * acquisitions, by running it inside AllocationCounter::countDuring and passing the returned
 * counts to a shared check. Each processor is prepared outside the counted lambda, so setup work
 * is not counted. Inside it, the processor is driven through its state changes (active, fading,
 * silent) with reproducible noise blocks. The limiter differs: its first block is counted on its
 * own and must allocate exactly once, and only later blocks must do none of the three.
 */
#include "TestSignals.h"
#include "UnitTestAccess.h"
#include "common/AllocationCounter.h"

#include <gtest/gtest.h>

// After preparation (and, for the limiter, its first block) processing must neither allocate, free
// nor lock: it runs on the host's audio thread.
namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// A test passes only when all three counts are zero.
void expectNothingBlocking (const AllocationCounter::Counts& counts)
{
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.deallocations, 0);
    EXPECT_EQ (counts.locks, 0);
}
} // namespace

TEST (RealTimeSafety, CombVoiceProcessesWithoutAllocatingOrLocking)
{
    // Active with feedback and detune, then switched off (glide and fade to silence), then silent.
    CombVoice voice;
    voice.setParameters (0.1f, 0.0f, true, 20.0f, 20000.0f, 0.0f);
    voice.prepare (sampleRate, 2);
    auto buffer = noiseBuffer (2, blockSize, 0.5f, 11);

    const auto counts = AllocationCounter::countDuring (
        [&]
        {
            voice.setHostPlaying (true);
            // Blocks 0 to 99 are active; from block 100 the voice is switched off, so the glide,
            // fade and silent branches all run inside the counted region.
            for (int block = 0; block < 300; ++block)
            {
                const bool active = block < 100;
                voice.setParameters (0.3f, 0.8f, active, 40.0f, 8000.0f, 45.0f);
                voice.setTargetLevel (active ? 1.0f : 0.0f);
                voice.process (buffer);
            }
        });

    expectNothingBlocking (counts);

    // The silent path was reached: the voice now passes its input unchanged.
    const auto input = noiseBuffer (2, blockSize, 0.5f, 12);
    // This copy runs outside any counted region, so its allocation does not matter. Seed 12 gives
    // input different from the block processed earlier.
    buffer = input;
    voice.process (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));
}

TEST (RealTimeSafety, FrequencyShifterProcessesWithoutAllocatingOrLocking)
{
    FrequencyShifter shifter;
    shifter.prepare ((float) sampleRate, 2);
    auto buffer = noiseBuffer (2, blockSize, 0.5f, 11);

    // Active, fading out, silent, fading in, active.
    const auto counts = AllocationCounter::countDuring (
        [&]
        {
            for (int block = 0; block < 60; ++block)
            {
                // A shift of -5 for blocks 0 to 9 and 40 to 59, and 0 for blocks 10 to 39, takes
                // the shifter through fade-out, silence and fade-in.
                shifter.setShift (block < 10 || block >= 40 ? -5.0f : 0.0f);
                shifter.process (buffer);
            }
        });

    expectNothingBlocking (counts);
}

TEST (RealTimeSafety, HilbertFilterProcessesWithoutAllocatingOrLocking)
{
    HilbertFilter filter;
    filter.prepare ((float) sampleRate, 2, 2.0f);

    const auto counts = AllocationCounter::countDuring (
        [&]
        {
            for (int n = 0; n < 4096; ++n)
            {
                // n % 2 alternates between the two prepared channels. The complex output is fed
                // back as complex input, so both entry points are counted, and reset() is counted
                // as well.
                const auto a = filter.process (0.25f, n % 2);
                filter.processComplex (a, n % 2);
            }
            filter.reset();
        });

    expectNothingBlocking (counts);
}

TEST (RealTimeSafety, LimiterAllocatesOnlyOnItsFirstBlock)
{
    Limiter limiter;
    limiter.setSampleRate ((float) sampleRate);
    limiter.setThreshold (1.0f);
    auto buffer = noiseBuffer (2, blockSize, 0.5f, 11);
    // A gain of 4 lifts the noise to as much as 2, above the threshold of 1, so gain reduction
    // takes place.
    buffer.applyGain (4.0f);

    const auto first = AllocationCounter::countDuring ([&] { limiter.process (buffer); });
    EXPECT_EQ (first.allocations, 1);
    EXPECT_EQ (first.locks, 0);

    const auto later = AllocationCounter::countDuring (
        [&]
        {
            for (int block = 0; block < 100; ++block)
                limiter.process (buffer);
        });
    expectNothingBlocking (later);
}

TEST (RealTimeSafety, DryWetMixerProcessesWithoutAllocatingOrLocking)
{
    DryWetMixer mixer;
    const auto dry = noiseBuffer (2, blockSize, 0.5f, 11);
    auto wet = noiseBuffer (2, blockSize, 0.5f, 11);

    const auto counts = AllocationCounter::countDuring (
        [&]
        {
            for (int block = 0; block < 100; ++block)
            {
                // The wet amount changes every block, so each block is processed with a new mix
                // value.
                mixer.setWet (block % 2 == 0 ? 0.2f : 0.9f);
                mixer.process (dry, wet);
            }
        });

    expectNothingBlocking (counts);
}
