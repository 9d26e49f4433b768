#include "dsp/CombVoice.h"
#include "dsp/DryWetMixer.h"
#include "dsp/FrequencyShifter.h"
#include "dsp/HilbertFilter.h"
#include "dsp/Limiter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

// Cost of each signal unit in the processor's setting: 48 kHz, stereo, 512-sample blocks, denormals
// flushed. Every figure is reported as ns_per_sample: nanoseconds per stereo sample frame.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> noiseBlock (float amplitude)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> sample (-amplitude, amplitude);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, sample (random));
    return buffer;
}

// Times the benchmark loop, whose body processes one 512-frame block, and reports nanoseconds per
// stereo sample frame.
template <typename Body>
void timeBlocks (benchmark::State& state, Body&& body)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        body();

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["ns_per_sample"] = elapsed.count() / ((double) state.iterations() * blockSize);
}

// Processes a fresh copy of the input every block, as the processor does with the host's buffer,
// so that in-place units never run on their own growing output. The copy of 1024 floats is part of
// the figure (well under 0.1 ns per frame).
template <typename ProcessBlock>
void runBlocks (benchmark::State& state, const juce::AudioBuffer<float>& input, ProcessBlock&& processBlock)
{
    juce::AudioBuffer<float> buffer (2, blockSize);

    timeBlocks (state,
                [&]
                {
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.copyFrom (ch, 0, input, ch, 0, blockSize);
                    processBlock (buffer);
                    benchmark::DoNotOptimize (buffer.getReadPointer (0));
                    benchmark::ClobberMemory();
                });
}

void prepareVoice (CombVoice& voice, float level, bool detune = true)
{
    voice.setParameters (0.1f, 0.0f, detune, 20.0f, 20000.0f, 0.0f);
    voice.prepare (sampleRate, 2);
    voice.setHostPlaying (true);
    voice.setParameters (0.3f, 0.8f, detune, 20.0f, 20000.0f, 0.0f);
    voice.setTargetLevel (level);
}

// With detune the two oscillators differ and each needs its own values and delays.
void BM_CombVoiceActive (benchmark::State& state)
{
    CombVoice voice;
    prepareVoice (voice, 1.0f);
    runBlocks (state, noiseBlock (0.25f), [&] (auto& buffer) { voice.process (buffer); });
}

// Without detune (three of the processor's five voices always) the right oscillator shares the
// left one's values and delays.
void BM_CombVoiceActiveNoDetune (benchmark::State& state)
{
    CombVoice voice;
    prepareVoice (voice, 1.0f, false);
    runBlocks (state, noiseBlock (0.25f), [&] (auto& buffer) { voice.process (buffer); });
}

void BM_CombVoiceSilent (benchmark::State& state)
{
    CombVoice voice;
    prepareVoice (voice, 0.0f);
    const auto input = noiseBlock (0.25f);
    auto settle = input;
    for (int block = 0; block < 50; ++block) // about 0.5 s: well past the fade to silence
        voice.process (settle);

    runBlocks (state, input, [&] (auto& buffer) { voice.process (buffer); });
}

void runShifter (benchmark::State& state, float shiftHz)
{
    FrequencyShifter shifter;
    shifter.prepare ((float) sampleRate, 2);
    const auto input = noiseBlock (0.25f);
    auto settle = input;
    for (int block = 0; block < 20; ++block) // past the idle limit and the fade-out
    {
        shifter.setShift (shiftHz);
        shifter.process (settle);
    }

    runBlocks (state,
               input,
               [&] (auto& buffer)
               {
                   shifter.setShift (shiftHz);
                   shifter.process (buffer);
               });
}

void BM_FrequencyShifterActive (benchmark::State& state) { runShifter (state, 5.0f); }

void BM_FrequencyShifterSilent (benchmark::State& state) { runShifter (state, 0.0f); }

// Output goes to a separate buffer: run in place, the gain of 2 would grow the signal every block.
template <typename FilterSample>
void runHilbert (benchmark::State& state, float passbandGain, FilterSample&& filterSample)
{
    HilbertFilter filter;
    filter.prepare ((float) sampleRate, 2, passbandGain);
    const auto re = noiseBlock (0.25f);
    const auto im = noiseBlock (0.2f);
    juce::AudioBuffer<float> output (2, blockSize);

    timeBlocks (state,
                [&]
                {
                    for (int i = 0; i < blockSize; ++i)
                        for (int ch = 0; ch < 2; ++ch)
                        {
                            const auto y =
                                filterSample (filter, re.getSample (ch, i), im.getSample (ch, i), ch);
                            output.setSample (ch, i, y.real() + y.imag());
                        }
                    benchmark::DoNotOptimize (output.getReadPointer (0));
                    benchmark::ClobberMemory();
                });
}

void BM_HilbertReal (benchmark::State& state)
{
    runHilbert (state, 2.0f, [] (HilbertFilter& f, float x, float, int ch) { return f.process (x, ch); });
}

void BM_HilbertComplex (benchmark::State& state)
{
    runHilbert (state,
                1.0f,
                [] (HilbertFilter& f, float re, float im, int ch) {
                    return f.processComplex ({ re, im }, ch);
                });
}

// The channel-pair calls the shifter uses, over whole blocks.
void BM_HilbertRealPair (benchmark::State& state)
{
    HilbertFilter filter;
    filter.prepare ((float) sampleRate, 2, 2.0f);
    const auto input = noiseBlock (0.25f);
    std::vector<float> output (4 * blockSize);

    timeBlocks (state,
                [&]
                {
                    filter.processPair (
                        input.getReadPointer (0), input.getReadPointer (1), output.data(), blockSize, 0);
                    benchmark::DoNotOptimize (output.data());
                    benchmark::ClobberMemory();
                });
}

void BM_HilbertComplexPairToReal (benchmark::State& state)
{
    HilbertFilter filter;
    filter.prepare ((float) sampleRate, 2, 1.0f);
    const auto re = noiseBlock (0.25f);
    std::vector<float> input (4 * blockSize), first (blockSize), second (blockSize);
    for (int i = 0; i < blockSize; ++i)
        for (int k = 0; k < 4; ++k)
            input[(size_t) (4 * i + k)] = re.getSample (k / 2, (i + 17 * k) % blockSize);

    timeBlocks (state,
                [&]
                {
                    filter.processComplexPairToReal (input.data(), first.data(), second.data(), blockSize, 0);
                    benchmark::DoNotOptimize (first.data());
                    benchmark::ClobberMemory();
                });
}

void BM_Limiter (benchmark::State& state)
{
    Limiter limiter;
    limiter.setSampleRate ((float) sampleRate);
    limiter.setThreshold (1.0f);
    limiter.setAttack (0.005f);
    limiter.setRelease (0.05f);
    runBlocks (state, noiseBlock (2.0f), [&] (auto& buffer) { limiter.process (buffer); });
}

void BM_DryWetMixer (benchmark::State& state)
{
    DryWetMixer mixer;
    const auto dry = noiseBlock (0.5f);
    runBlocks (state,
               noiseBlock (0.25f),
               [&] (auto& buffer)
               {
                   mixer.setWet (0.7f);
                   mixer.process (dry, buffer);
               });
}
} // namespace

BENCHMARK (BM_CombVoiceActive);
BENCHMARK (BM_CombVoiceActiveNoDetune);
BENCHMARK (BM_CombVoiceSilent);
BENCHMARK (BM_FrequencyShifterActive);
BENCHMARK (BM_FrequencyShifterSilent);
BENCHMARK (BM_HilbertReal);
BENCHMARK (BM_HilbertComplex);
BENCHMARK (BM_HilbertRealPair);
BENCHMARK (BM_HilbertComplexPairToReal);
BENCHMARK (BM_Limiter);
BENCHMARK (BM_DryWetMixer);
