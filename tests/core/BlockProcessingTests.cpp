/*
 * Drives PluginProcessor block by block through a small Engine harness and checks its observable
 * state. Engine prepares the processor, fills a stereo buffer with a continuous sine at a chosen
 * level, and calls processBlock. The tests cover gain targets, tempo and transport read from a
 * stub play head, synced rates, dry output, oversized blocks and the absence of allocation or
 * locking once running. The last tests read the display phase from other threads, with wall-clock
 * brackets, to check that it advances by real elapsed time.
 */
#include "FiniteSamples.h"
#include "common/AllocationCounter.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    // Each field is set only when it has a value, so a test can leave out tempo or playing state
    // and check the processor's fallback.
    void set (juce::Optional<double> bpm, juce::Optional<bool> playing)
    {
        PositionInfo info;
        if (bpm.hasValue())
            info.setBpm (*bpm);
        if (playing.hasValue())
            info.setIsPlaying (*playing);
        position = info;
    }
};

struct Engine
{
    // Members are destroyed in reverse order, so declaring the play head before the processor
    // keeps it alive as long as the processor can reach it.
    TestPlayHead playHead; // outlives the processor that points at it
    PluginProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int samplesGenerated = 0;

    // setRateAndBufferSizeDetails comes before prepareToPlay so the processor reports the same
    // rate and block size it was prepared with.
    explicit Engine (double sampleRate = 44100.0, int blockSize = 512)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        buffer.setSize (2, blockSize);
    }

    static float signal (int sample) { return std::sin (0.05f * (float) sample); }

    void attachPlayHead() { processor.setPlayHead (&playHead); }

    void set (int index, float value) { processor.stateManager->setParameterValue (index, value); }

    // samplesGenerated carries the sine's position across blocks, so consecutive blocks join into
    // one continuous signal. The default level of 0 sends silence.
    void run (int blocks, float level = 0.0f)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, level * signal (samplesGenerated + i));
            samplesGenerated += buffer.getNumSamples();
            processor.processBlock (buffer, midi);
        }
    }
};
} // namespace

// Forty blocks give the gain smoothing time to settle, and each case gives the target reached from
// a comb count and a feedback, with feedback of either sign.
TEST (BlockProcessing, CombCountGainConvergesToItsTarget)
{
    struct Case
    {
        float vulms, feed, gain;
    };

    for (const auto& c : { Case{ 0.0f, 0.0f, 1.0f },
                           Case{ 0.0f, 0.95f, 0.3f },
                           Case{ 0.0f, -0.95f, 0.2f },
                           Case{ 1.0f, 0.0f, 0.85f },
                           Case{ 3.0f, 0.9f, 0.55f },
                           Case{ 3.0f, -0.5f, 0.55f },
                           Case{ 5.0f, 0.0f, 0.25f } })
    {
        Engine engine;
        engine.set (VULMS, c.vulms);
        engine.set (FEED, c.feed);
        engine.run (40);
        EXPECT_NEAR (engine.processor.getVulmsGain(), c.gain, 1.0e-4f) << c.vulms << " " << c.feed;
    }
}

// Every case has MIN at 20 Hz. A MAX of 21 Hz, zero feedback, zero vulms or a wide MAX all leave
// the gain at 1, while 20 and 20.5 Hz with strong feedback lower it.
TEST (BlockProcessing, LowMaxGainTargets)
{
    struct Case
    {
        float max, feed, vulms, gain;
    };

    for (const auto& c : { Case{ 20.0f, 0.95f, 5.0f, 0.0630957f },
                           Case{ 20.5f, 0.95f, 5.0f, 0.2511886f },
                           Case{ 21.0f, 0.95f, 5.0f, 1.0f },
                           Case{ 20.0f, 0.0f, 5.0f, 1.0f },
                           Case{ 20.0f, 0.5f, 5.0f, 0.3162278f },
                           Case{ 20.0f, 0.95f, 0.0f, 1.0f },
                           Case{ 1000.0f, 0.95f, 5.0f, 1.0f } })
    {
        Engine engine;
        engine.set (MIN, 20.0f);
        engine.set (MAX, c.max);
        engine.set (FEED, c.feed);
        engine.set (VULMS, c.vulms);
        engine.run (3);
        EXPECT_NEAR (engine.processor.getLowMaxGain(), c.gain, 1.0e-4f) << c.max << " " << c.feed;
    }
}

TEST (BlockProcessing, LowMaxGainMovesOnceEvenForAnEmptyBlock)
{
    Engine engine;
    engine.set (MAX, 20.0f);
    engine.set (FEED, 0.95f);
    engine.set (VULMS, 5.0f);

    // The buffer has zero samples but carries a MIDI event, which checks that the gain still takes
    // one step and that the MIDI is cleared.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    engine.processor.processBlock (empty, midi);

    // The expected value is 1 moved toward the 0.0630957 target according to coeff = exp(-1 /
    // (44100 × 0.05)), a single step and not the fully settled target.
    const auto coeff = std::exp (-1.0f / (44100.0f * 0.05f));
    EXPECT_NEAR (engine.processor.getLowMaxGain(), 1.0f + (0.0630957f - 1.0f) * coeff, 1.0e-5f);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (BlockProcessing, TempoAndTransportFromThePlayHead)
{
    struct Case
    {
        const char* name;
        bool hasPlayHead, hasPosition;
        juce::Optional<double> bpm;
        juce::Optional<bool> playing;
        float expectedBpm;
        bool expectedPlaying;
    };

    // The accepted tempo range lies strictly above 20 and below 400: 20.001 passes while 20 and
    // 400 are refused. A missing tempo reads as 120, and a missing playing flag reads as stopped.
    const Case cases[] = {
        { "no play head", false, false, {}, {}, 120.0f, false },
        { "no position", true, false, {}, {}, 120.0f, false },
        { "90 bpm playing", true, true, 90.0, true, 90.0f, true },
        { "20 bpm refused", true, true, 20.0, true, 120.0f, true },
        { "400 bpm refused", true, true, 400.0, false, 120.0f, false },
        { "20.001 bpm taken", true, true, 20.001, true, 20.001f, true },
        { "no tempo means 120", true, true, {}, true, 120.0f, true },
        { "no playing flag", true, true, 140.0, {}, 140.0f, false },
    };

    for (const auto& c : cases)
    {
        Engine engine;
        if (c.hasPosition)
            engine.playHead.set (c.bpm, c.playing);
        if (c.hasPlayHead)
            engine.attachPlayHead();

        engine.run (1);
        EXPECT_FLOAT_EQ (engine.processor.getBpm(), c.expectedBpm) << c.name;
        EXPECT_EQ (engine.processor.isHostPlaying(), c.expectedPlaying) << c.name;
    }
}

TEST (BlockProcessing, RefusedTempoKeepsThePreviousOne)
{
    Engine engine;
    engine.attachPlayHead();

    engine.playHead.set (100.0, true);
    engine.run (1);
    // A NaN tempo is refused like an out-of-range one, and the last accepted tempo stays.
    engine.playHead.set (std::nan (""), true);
    engine.run (1);
    EXPECT_FLOAT_EQ (engine.processor.getBpm(), 100.0f);

    // With no position at all, both the tempo and the playing state keep their last values.
    engine.playHead.position = {};
    engine.run (1);
    EXPECT_FLOAT_EQ (engine.processor.getBpm(), 100.0f);
    EXPECT_TRUE (engine.processor.isHostPlaying());
}

TEST (BlockProcessing, SyncedRatesFollowTheTempo)
{
    Engine engine;
    engine.playHead.set (120.0, true);
    engine.attachPlayHead();

    engine.set (SYNC, 1.0f);
    engine.set (RATE_SYNC, 7.0f);    // 1 bar
    engine.set (SPREAD_SYNC, 14.0f); // 1/16
    engine.set (VULMAGE_SYNC, 15.0f);
    engine.run (1);

    // At 120 bpm one bar gives 0.5 Hz and 1/16 gives 8 Hz, so each voice adds one 8 Hz spread step
    // to the bar rate. VULMAGE_SYNC index 15 is the "0" division, so the shift is 0 Hz.
    const float expected[] = { 0.5f, 8.5f, 16.5f, 24.5f, 32.5f };
    for (int k = 0; k < PluginProcessor::numVoices; ++k)
        EXPECT_FLOAT_EQ (engine.processor.getVoiceRateHz (k), expected[k]) << k;
    EXPECT_FLOAT_EQ (engine.processor.getVulmageHz(), 0.0f);

    struct Case
    {
        float index, hz;
    };
    // Index 0 (-1/16) gives -8 Hz and index 30 (1/16) gives 8 Hz at 120 bpm; indices below 15 give
    // negative rates.
    for (const auto& c :
         { Case{ 0.0f, -8.0f }, Case{ 30.0f, 8.0f }, Case{ 14.0f, -1.0f / 32.0f }, Case{ 23.0f, 0.5f } })
    {
        engine.set (VULMAGE_SYNC, c.index);
        engine.run (1);
        EXPECT_FLOAT_EQ (engine.processor.getVulmageHz(), c.hz) << c.index;
    }

    // Halving the tempo to 60 bpm halves the synced bar rate, from 0.5 Hz to 0.25 Hz.
    engine.playHead.set (60.0, true);
    engine.run (1);
    EXPECT_FLOAT_EQ (engine.processor.getVoiceRateHz (0), 0.25f);

    // With sync off, the voice takes its free rate and the shift takes the VULMAGE value in Hz
    // directly.
    engine.set (SYNC, 0.0f);
    engine.set (VULMAGE, -3.0f);
    engine.run (1);
    EXPECT_FLOAT_EQ (engine.processor.getVoiceRateHz (0), 0.1f);
    EXPECT_FLOAT_EQ (engine.processor.getVulmageHz(), -3.0f);
}

// Fifty blocks let any feedback transient die away first, so the fully dry output of the next
// block must equal the input sine sample for sample.
TEST (BlockProcessing, FullyDrySettlesToTheInput)
{
    Engine engine;
    engine.set (DRYWET, 0.0f);
    engine.set (FEED, 0.9f);
    engine.run (50, 0.5f);

    const auto firstSample = engine.samplesGenerated;
    engine.run (1, 0.5f);
    for (int i = 0; i < engine.buffer.getNumSamples(); ++i)
    {
        const auto expected = 0.5f * Engine::signal (firstSample + i);
        ASSERT_NEAR (engine.buffer.getSample (0, i), expected, 1.0e-4f) << i;
    }
}

TEST (BlockProcessing, BlocksLongerThanPreparedStayInBoundsAndFinite)
{
    // The engine is prepared for 64-sample blocks but is then given 1000-sample blocks, to check
    // that processing stays within its buffers.
    Engine engine (48000.0, 64);
    engine.set (DRYWET, 0.0f);

    juce::AudioBuffer<float> big (2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < big.getNumSamples(); ++i)
            big.setSample (ch, i, 0.25f);

    juce::MidiBuffer midi;
    for (int b = 0; b < 200; ++b)
    {
        // processBlock writes over the buffer in place, so the constant input is filled in again
        // before each block.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (big.getWritePointer (ch), 0.25f, big.getNumSamples());
        engine.processor.processBlock (big, midi);
    }

    EXPECT_TRUE (allFinite (big));
    EXPECT_NEAR (big.getSample (1, 999), 0.25f, 1.0e-4f);
}

// The cases include blocks of 1 and 4096 samples. Only allocations and locks are asserted;
// deallocations are not checked.
TEST (BlockProcessing, NoAllocationAfterTheFirstBlock)
{
    struct Case
    {
        double rate;
        int block;
    };

    for (const auto& c :
         { Case{ 44100.0, 512 }, Case{ 48000.0, 17 }, Case{ 96000.0, 4096 }, Case{ 22050.0, 1 } })
    {
        Engine engine (c.rate, c.block);
        engine.set (VULMS, 5.0f);
        engine.set (FEED, 0.7f);
        engine.set (VULMAGE, 3.0f);
        engine.playHead.set (128.0, true);
        engine.attachPlayHead();

        // This first block is left out of the count, and only the blocks after it must not
        // allocate.
        engine.run (1, 0.3f);

        const auto steady = AllocationCounter::countDuring ([&] { engine.run (20, 0.3f); });
        EXPECT_EQ (steady.allocations, 0) << c.rate << " " << c.block;
        EXPECT_EQ (steady.locks, 0) << c.rate << " " << c.block;

        // A change of mode and of the gain stages between blocks.
        engine.set (SYNC, 1.0f);
        // Switching sync mode and MAX between blocks must not allocate or lock either.
        engine.set (MAX, 20.0f);
        const auto afterChange = AllocationCounter::countDuring ([&] { engine.run (5, 0.3f); });
        EXPECT_EQ (afterChange.allocations, 0) << c.rate << " " << c.block;
        EXPECT_EQ (afterChange.locks, 0) << c.rate << " " << c.block;
    }
}

// Indices outside the voices, such as 5 and -1, read as 0 instead of failing.
TEST (DisplayAccessors, LfoValuesOutsideTheVoicesAreZero)
{
    Engine engine;
    EXPECT_EQ (engine.processor.getLfoValue (5), 0.0f);
    EXPECT_EQ (engine.processor.getLfoValue (-1), 0.0f);
}

namespace
{
// A phase reading with the clock read just before and just after it, so that the time between
// two readings is known to lie within a bracket whatever the scheduler does.
struct TimedPhase
{
    double before, after;
    float phase;
};

// The clock is read on both sides of getVulmagePhase, so the true time of the reading lies between
// before and after.
TimedPhase readPhase (const PluginProcessor& processor)
{
    const auto seconds = []
    { return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count(); };
    const auto before = seconds();
    const auto phase = processor.getVulmagePhase();
    return { before, seconds(), phase };
}

// Checks that the phase moved from a to b at hz cycles per second (hz small enough not to wrap).
void expectAdvance (const TimedPhase& a, const TimedPhase& b, float hz)
{
    // Using b.before - a.after gives the smallest possible elapsed time and b.after - a.before the
    // largest. With a negative hz the two are swapped, which is why min and max are taken below.
    const auto least = hz * (b.before - a.after);
    const auto most = hz * (b.after - a.before);
    auto moved = (double) b.phase - (double) a.phase;
    // This undoes one wrap. For example, at a positive rate going from 0.9 to 0.05 gives -0.85,
    // which becomes 0.15.
    if (hz > 0 && moved < -0.5)
        moved += 1.0;
    if (hz < 0 && moved > 0.5)
        moved -= 1.0;
    EXPECT_GE (moved, std::min (least, most) - 1.0e-4);
    EXPECT_LE (moved, std::max (least, most) + 1.0e-4);
}
} // namespace

TEST (DisplayAccessors, VulmagePhaseHoldsWhileStoppedAndTurnsWhilePlaying)
{
    Engine engine;
    engine.attachPlayHead();
    engine.set (VULMAGE, 0.5f);

    engine.playHead.set (120.0, false);
    engine.run (1);
    const auto held = readPhase (engine.processor);
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    // While the transport is stopped the phase holds, even though 200 ms of wall time pass.
    EXPECT_EQ (engine.processor.getVulmagePhase(), held.phase);

    // After the transport starts, the first call advances only by the time since the previous call,
    // not by the time the transport stood still.
    const auto lastStopped = readPhase (engine.processor);
    engine.playHead.set (120.0, true);
    engine.run (1);
    const auto firstPlaying = readPhase (engine.processor);
    expectAdvance (lastStopped, firstPlaying, 0.5f);

    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    expectAdvance (firstPlaying, readPhase (engine.processor), 0.5f);

    // A negative shift runs the phase backwards, wrapping from 0 to just below 1.
    engine.set (VULMAGE, -2.0f);
    engine.run (1);
    auto previous = readPhase (engine.processor);
    // At -2 Hz each 50 ms step moves about 0.1 of a cycle, well under the half-cycle the unwrap
    // allows. Over 12 steps, about 1.2 cycles, the phase must wrap at least once.
    for (int i = 0; i < 12; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        const auto next = readPhase (engine.processor);
        expectAdvance (previous, next, -2.0f);
        EXPECT_GE (next.phase, 0.0f);
        EXPECT_LE (next.phase, 1.0f);
        previous = next;
    }

    // No shift holds the phase while playing.
    engine.set (VULMAGE, 0.0f);
    engine.run (1);
    const auto still = engine.processor.getVulmagePhase();
    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_EQ (engine.processor.getVulmagePhase(), still);
}

TEST (DisplayAccessors, ConcurrentCallersShareOnePhase)
{
    Engine engine;
    engine.playHead.set (120.0, true);
    engine.attachPlayHead();
    engine.set (VULMAGE, 0.25f);
    engine.run (1);

    const auto start = readPhase (engine.processor);
    std::vector<std::thread> renderers;
    // Two threads each call getVulmagePhase 200 times about 0.5 ms apart, and every value they
    // read must stay within 0 to 1.
    for (int t = 0; t < 2; ++t)
        renderers.emplace_back (
            [&]
            {
                // Frame-like pacing: each call's advance stays well above
                // the float resolution of the phase.
                for (int i = 0; i < 200; ++i)
                {
                    const auto p = engine.processor.getVulmagePhase();
                    ASSERT_TRUE (p >= 0.0f && p <= 1.0f);
                    std::this_thread::sleep_for (std::chrono::microseconds (500));
                }
            });
    for (auto& r : renderers)
        r.join();

    // However the calls interleaved, the one phase moved by the elapsed time at 0.25 Hz.
    expectAdvance (start, readPhase (engine.processor), 0.25f);
}
