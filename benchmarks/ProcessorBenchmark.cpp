#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// The whole effect at 48 kHz, stereo, 512-sample blocks, against a peer of five JUCE chorus units in
// series over the same buffer. Both report a real-time factor: seconds of audio per second of CPU.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
}

void reportRealTimeFactor (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                       benchmark::Counter::kIsRate);
}
} // namespace

namespace
{
// Runs the whole effect over the same noise block; when sweepMax is set, MAX is automated on
// every block (a slow up-and-down sweep), which keeps the combs' sweep limits gliding.
void runProcessor (benchmark::State& state, bool sweepMax)
{
    PluginProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    auto& parameters = *processor.stateManager;
    parameters.setParameterValue (VULMS, 5.0f);
    parameters.setParameterValue (FEED, 0.5f);
    parameters.setParameterValue (VULMAGE, 3.0f);

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);
    fillNoise (input, random);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        if (sweepMax)
        {
            state.PauseTiming();
            const auto position = 0.5f + 0.45f * std::sin (0.01f * (float) block++);
            parameters.getParameter (MAX)->setValueNotifyingHost (position);
            state.ResumeTiming();
        }

        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealTimeFactor (state);
}
} // namespace

static void BM_VulmerProcessBlock (benchmark::State& state) { runProcessor (state, false); }
BENCHMARK (BM_VulmerProcessBlock)->Unit (benchmark::kMicrosecond);

static void BM_VulmerProcessBlockSweepingMax (benchmark::State& state) { runProcessor (state, true); }
BENCHMARK (BM_VulmerProcessBlockSweepingMax)->Unit (benchmark::kMicrosecond);

static void BM_FiveChorusPeer (benchmark::State& state)
{
    std::array<juce::dsp::Chorus<float>, 5> choruses;
    const juce::dsp::ProcessSpec spec{ sampleRate, (juce::uint32) blockSize, 2 };
    for (size_t k = 0; k < choruses.size(); ++k)
    {
        choruses[k].prepare (spec);
        choruses[k].setRate (0.1f + 0.04f * (float) k);
        choruses[k].setDepth (0.5f);
        choruses[k].setFeedback (0.5f);
        choruses[k].setMix (1.0f);
    }

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);
    fillNoise (input, random);

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        juce::dsp::AudioBlock<float> block (buffer);
        juce::dsp::ProcessContextReplacing<float> context (block);
        for (auto& chorus : choruses)
            chorus.process (context);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealTimeFactor (state);
}
BENCHMARK (BM_FiveChorusPeer)->Unit (benchmark::kMicrosecond);

namespace
{
// Host automation of MAX reaching the parameter, as the framework's VST3 client hands each change
// over on the audio thread (it reads the normalised value first). The plug-in's parameter settles the
// value on the grid where a round trip through the normalised value keeps it; the peer is a stock
// parameter of the same range in a stock parameter tree.
void runParameterChanges (benchmark::State& state, juce::RangedAudioParameter& parameter)
{
    int change = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (parameter.getValue());
        parameter.setValueNotifyingHost (0.5f + 0.45f * std::sin (0.01f * (float) change++));
    }

    state.SetItemsProcessed (state.iterations());
}
} // namespace

static void BM_ParameterChangeVulmerMax (benchmark::State& state)
{
    PluginProcessor processor;
    runParameterChanges (state, *processor.stateManager->getParameter (MAX));
}
BENCHMARK (BM_ParameterChangeVulmerMax);

static void BM_ParameterChangeStockPeer (benchmark::State& state)
{
    juce::AudioProcessorGraph owner;
    juce::AudioProcessorValueTreeState tree (
        owner,
        nullptr,
        "PARAMETERS",
        { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ "MAX", 1 },
                                                       "max",
                                                       ParameterTable::parameterRanges[MAX],
                                                       ParameterTable::parameterDefaults[MAX]) });
    runParameterChanges (state, *tree.getParameter ("MAX"));
}
BENCHMARK (BM_ParameterChangeStockPeer);
