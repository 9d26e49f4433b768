#include "core/PluginProcessor.h"
#include "common/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    struct TestPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> position;
        juce::Optional<PositionInfo> getPosition() const override { return position; }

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
        PluginProcessor processor;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        int samplesGenerated = 0;

        explicit Engine (double sampleRate = 44100.0, int blockSize = 512)
        {
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
            buffer.setSize (2, blockSize);
        }

        static float signal (int sample) { return std::sin (0.05f * (float) sample); }

        void set (int index, float value) { processor.stateManager->setParameterValue (index, value); }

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

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    }
} // namespace

TEST (BlockProcessing, CombCountGainConvergesToItsTarget)
{
    struct Case
    {
        float vulms, feed, gain;
    };

    for (const auto& c : { Case { 0.0f, 0.0f, 1.0f },
                           Case { 0.0f, 0.95f, 0.3f },
                           Case { 0.0f, -0.95f, 0.2f },
                           Case { 1.0f, 0.0f, 0.85f },
                           Case { 3.0f, 0.9f, 0.55f },
                           Case { 3.0f, -0.5f, 0.55f },
                           Case { 5.0f, 0.0f, 0.25f } })
    {
        Engine engine;
        engine.set (VULMS, c.vulms);
        engine.set (FEED, c.feed);
        engine.run (40);
        EXPECT_NEAR (engine.processor.getVulmsGain(), c.gain, 1.0e-4f) << c.vulms << " " << c.feed;
    }
}

TEST (BlockProcessing, LowMaxGainTargets)
{
    struct Case
    {
        float max, feed, vulms, gain;
    };

    for (const auto& c : { Case { 20.0f, 0.95f, 5.0f, 0.0630957f },
                           Case { 20.5f, 0.95f, 5.0f, 0.2511886f },
                           Case { 21.0f, 0.95f, 5.0f, 1.0f },
                           Case { 20.0f, 0.0f, 5.0f, 1.0f },
                           Case { 20.0f, 0.5f, 5.0f, 0.3162278f },
                           Case { 20.0f, 0.95f, 0.0f, 1.0f },
                           Case { 1000.0f, 0.95f, 5.0f, 1.0f } })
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

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    engine.processor.processBlock (empty, midi);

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
        TestPlayHead playHead;
        if (c.hasPosition)
            playHead.set (c.bpm, c.playing);
        if (c.hasPlayHead)
            engine.processor.setPlayHead (&playHead);

        engine.run (1);
        EXPECT_FLOAT_EQ (engine.processor.getBpm(), c.expectedBpm) << c.name;
        EXPECT_EQ (engine.processor.isHostPlaying(), c.expectedPlaying) << c.name;
        engine.processor.setPlayHead (nullptr);
    }
}

TEST (BlockProcessing, RefusedTempoKeepsThePreviousOne)
{
    Engine engine;
    TestPlayHead playHead;
    engine.processor.setPlayHead (&playHead);

    playHead.set (100.0, true);
    engine.run (1);
    playHead.set (std::nan (""), true);
    engine.run (1);
    EXPECT_FLOAT_EQ (engine.processor.getBpm(), 100.0f);

    playHead.position = {};
    engine.run (1);
    EXPECT_FLOAT_EQ (engine.processor.getBpm(), 100.0f);
    EXPECT_TRUE (engine.processor.isHostPlaying());
    engine.processor.setPlayHead (nullptr);
}

TEST (BlockProcessing, SyncedRatesFollowTheTempo)
{
    Engine engine;
    TestPlayHead playHead;
    playHead.set (120.0, true);
    engine.processor.setPlayHead (&playHead);

    engine.set (SYNC, 1.0f);
    engine.set (RATE_SYNC, 7.0f);    // 1 bar
    engine.set (SPREAD_SYNC, 14.0f); // 1/16
    engine.set (VULMAGE_SYNC, 15.0f);
    engine.run (1);

    const float expected[] = { 0.5f, 8.5f, 16.5f, 24.5f, 32.5f };
    for (int k = 0; k < PluginProcessor::numVoices; ++k)
        EXPECT_FLOAT_EQ (engine.processor.getVoiceRateHz (k), expected[k]) << k;
    EXPECT_FLOAT_EQ (engine.processor.getVulmageHz(), 0.0f);

    struct Case
    {
        float index, hz;
    };
    for (const auto& c : { Case { 0.0f, -8.0f }, Case { 30.0f, 8.0f }, Case { 14.0f, -1.0f / 32.0f }, Case { 23.0f, 0.5f } })
    {
        engine.set (VULMAGE_SYNC, c.index);
        engine.run (1);
        EXPECT_FLOAT_EQ (engine.processor.getVulmageHz(), c.hz) << c.index;
    }

    playHead.set (60.0, true);
    engine.run (1);
    EXPECT_FLOAT_EQ (engine.processor.getVoiceRateHz (0), 0.25f);

    engine.set (SYNC, 0.0f);
    engine.set (VULMAGE, -3.0f);
    engine.run (1);
    EXPECT_FLOAT_EQ (engine.processor.getVoiceRateHz (0), 0.1f);
    EXPECT_FLOAT_EQ (engine.processor.getVulmageHz(), -3.0f);
    engine.processor.setPlayHead (nullptr);
}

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
    Engine engine (48000.0, 64);
    engine.set (DRYWET, 0.0f);

    juce::AudioBuffer<float> big (2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < big.getNumSamples(); ++i)
            big.setSample (ch, i, 0.25f);

    juce::MidiBuffer midi;
    for (int b = 0; b < 200; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (big.getWritePointer (ch), 0.25f, big.getNumSamples());
        engine.processor.processBlock (big, midi);
    }

    EXPECT_TRUE (allFinite (big));
    EXPECT_NEAR (big.getSample (1, 999), 0.25f, 1.0e-4f);
}

TEST (BlockProcessing, NoAllocationAfterTheFirstBlock)
{
    struct Case
    {
        double rate;
        int block;
    };

    for (const auto& c : { Case { 44100.0, 512 }, Case { 48000.0, 17 }, Case { 96000.0, 4096 }, Case { 22050.0, 1 } })
    {
        Engine engine (c.rate, c.block);
        engine.set (VULMS, 5.0f);
        engine.set (FEED, 0.7f);
        engine.set (VULMAGE, 3.0f);
        TestPlayHead playHead;
        playHead.set (128.0, true);
        engine.processor.setPlayHead (&playHead);

        engine.run (1, 0.3f);

        const auto steady = AllocationCounter::countDuring ([&] { engine.run (20, 0.3f); });
        EXPECT_EQ (steady.allocations, 0) << c.rate << " " << c.block;
        EXPECT_EQ (steady.locks, 0) << c.rate << " " << c.block;

        // A change of mode and of the gain stages between blocks.
        engine.set (SYNC, 1.0f);
        engine.set (MAX, 20.0f);
        const auto afterChange = AllocationCounter::countDuring ([&] { engine.run (5, 0.3f); });
        EXPECT_EQ (afterChange.allocations, 0) << c.rate << " " << c.block;
        EXPECT_EQ (afterChange.locks, 0) << c.rate << " " << c.block;
        engine.processor.setPlayHead (nullptr);
    }
}

TEST (DisplayAccessors, LfoValuesOutsideTheVoicesAreZero)
{
    Engine engine;
    EXPECT_EQ (engine.processor.getLfoValue (5), 0.0f);
    EXPECT_EQ (engine.processor.getLfoValue (-1), 0.0f);
}

TEST (DisplayAccessors, VulmagePhaseHoldsWhileStoppedAndTurnsWhilePlaying)
{
    Engine engine;
    TestPlayHead playHead;
    engine.processor.setPlayHead (&playHead);
    engine.set (VULMAGE, 8.0f);

    playHead.set (120.0, false);
    engine.run (1);
    const auto held = engine.processor.getVulmagePhase();
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (engine.processor.getVulmagePhase(), held);

    playHead.set (120.0, true);
    engine.run (1);
    // Advances only by the time since the previous call, not since the transport stopped.
    const auto before = engine.processor.getVulmagePhase();
    std::this_thread::sleep_for (std::chrono::milliseconds (10));
    const auto after = engine.processor.getVulmagePhase();
    const auto step = std::fmod (after - before + 1.0f, 1.0f);
    EXPECT_GT (step, 0.0f);
    EXPECT_LT (step, 0.5f); // 8 Hz for well under a 1/16 s scheduler delay
    EXPECT_NEAR (before, held, 0.05f);

    engine.set (VULMAGE, -8.0f);
    engine.run (1);
    const auto b2 = engine.processor.getVulmagePhase();
    std::this_thread::sleep_for (std::chrono::milliseconds (10));
    const auto a2 = engine.processor.getVulmagePhase();
    EXPECT_GT (std::fmod (b2 - a2 + 1.0f, 1.0f), 0.0f);
    EXPECT_GE (a2, 0.0f);
    EXPECT_LE (a2, 1.0f);

    engine.set (VULMAGE, 0.0f);
    engine.run (1);
    const auto b3 = engine.processor.getVulmagePhase();
    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_EQ (engine.processor.getVulmagePhase(), b3);
    engine.processor.setPlayHead (nullptr);
}

TEST (DisplayAccessors, ConcurrentCallersShareOnePhase)
{
    Engine engine;
    TestPlayHead playHead;
    playHead.set (120.0, true);
    engine.processor.setPlayHead (&playHead);
    engine.set (VULMAGE, 1.0f);
    engine.run (1);

    const auto start = engine.processor.getVulmagePhase();
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> renderers;
    for (int t = 0; t < 2; ++t)
        renderers.emplace_back ([&]
                                {
                                    for (int i = 0; i < 20000; ++i)
                                    {
                                        const auto p = engine.processor.getVulmagePhase();
                                        ASSERT_TRUE (p >= 0.0f && p <= 1.0f);
                                    }
                                });
    for (auto& r : renderers)
        r.join();
    const auto end = engine.processor.getVulmagePhase();
    const auto elapsed = std::chrono::duration<float> (std::chrono::steady_clock::now() - t0).count();

    // At 1 Hz the phase moved by the elapsed time (mod 1), however the calls interleaved.
    const auto moved = std::fmod (end - start + 1.0f, 1.0f);
    EXPECT_NEAR (moved, std::fmod (elapsed, 1.0f), 0.02f);
    engine.processor.setPlayHead (nullptr);
}
