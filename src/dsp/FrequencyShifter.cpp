#include "dsp/FrequencyShifter.h"

#include "dsp/SimdMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float inverseTwoPi = 1.0f / twoPi;
constexpr float analysisGain = 2.0f;
constexpr float synthesisGain = 1.0f;
constexpr float fadeSeconds = 0.05f;
constexpr float shiftedLevel = 1.1f;
} // namespace

void FrequencyShifter::prepare (float sampleRate, int numChannels)
{
    analysisFilter.prepare (sampleRate, numChannels, analysisGain);
    synthesisFilter.prepare (sampleRate, numChannels, synthesisGain);

    phaseIncrement = twoPi / sampleRate;
    fadeInLength = fadeOutLength = idleLimit = (int) (sampleRate * fadeSeconds);

    shiftMix = 1.0f;
    fadeInRemaining = fadeOutRemaining = 0;
    bypassed = false;
    idleSamples = 0;
}

void FrequencyShifter::setShift (float hz) noexcept
{
    shiftHz = hz;
    if (hz != 0.0f)
        idleSamples = 0;
}

void FrequencyShifter::updateIdleState (int numSamples) noexcept
{
    if (shiftHz != 0.0f)
    {
        idleSamples = 0;
        if (bypassed)
        {
            bypassed = false;
            fadeInRemaining = fadeInLength;
            fadeOutRemaining = 0;
            shiftMix = 0.0f;
        }
        return;
    }

    // Only "more than the limit" matters, so the count saturates instead of overflowing during
    // arbitrarily long silence.
    idleSamples = numSamples > std::numeric_limits<int>::max() - idleSamples ? std::numeric_limits<int>::max()
                                                                             : idleSamples + numSamples;

    if (idleSamples > idleLimit && !bypassed)
    {
        bypassed = true;
        fadeOutRemaining = fadeOutLength;
        fadeInRemaining = 0;
    }
}

float FrequencyShifter::nextMix() noexcept
{
    // The counts are read before they run down: a fade-in goes 0, 1/L, ... (L-1)/L and a fade-out
    // 1, (L-1)/L, ... 1/L.
    if (fadeInRemaining > 0)
    {
        shiftMix = 1.0f - (float) fadeInRemaining / (float) fadeInLength;
        --fadeInRemaining;
    }
    else if (fadeOutRemaining > 0)
    {
        shiftMix = (float) fadeOutRemaining / (float) fadeOutLength;
        --fadeOutRemaining;
    }
    else
        shiftMix = bypassed ? 0.0f : 1.0f;

    return shiftMix;
}

// Runs the filters over a run of samples that all have a non-zero mix (bufferStart in the block,
// chunkStart in the chunk's values): both filters a channel pair at a time, the rotation between
// them as one vector step per sample.
void FrequencyShifter::processRun (float* const* channels,
                                   int numChannels,
                                   int bufferStart,
                                   int chunkStart,
                                   int numSamples) noexcept
{
    const float* mix = chunk.mix + chunkStart;
    const float* c = chunk.cosine + chunkStart;
    const float* s = chunk.sine + chunkStart;

    int ch = 0;
    for (; ch + 1 < numChannels; ch += 2)
    {
        float* first = channels[ch] + bufferStart;
        float* second = channels[ch + 1] + bufferStart;
        analysisFilter.processPair (first, second, chunk.analytic, numSamples, ch);

        // (c re - s im, s re + c im) per channel, as c a + s (-im, re).
        for (int i = 0; i < numSamples; ++i)
        {
            float* a = chunk.analytic + 4 * i;
            const float turned[4] = { -a[1], a[0], -a[3], a[2] };
            for (int k = 0; k < 4; ++k)
                a[k] = c[i] * a[k] + s[i] * turned[k];
        }

        synthesisFilter.processComplexPairToReal (
            chunk.analytic, chunk.shifted[0], chunk.shifted[1], numSamples, ch);

        for (int i = 0; i < numSamples; ++i)
        {
            first[i] = (chunk.shifted[0][i] * shiftedLevel + first[i]) * mix[i] + (1.0f - mix[i]) * first[i];
            second[i] =
                (chunk.shifted[1][i] * shiftedLevel + second[i]) * mix[i] + (1.0f - mix[i]) * second[i];
        }
    }

    // A channel left without a partner goes through the per-sample filters.
    for (; ch < numChannels; ++ch)
    {
        float* samples = channels[ch] + bufferStart;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            const auto a = analysisFilter.process (x, ch);
            const std::complex<float> rotated{ c[i] * a.real() - s[i] * a.imag(),
                                               s[i] * a.real() + c[i] * a.imag() };
            const float y = synthesisFilter.processComplex (rotated, ch).real();
            samples[i] = (y * shiftedLevel + x) * mix[i] + (1.0f - mix[i]) * x;
        }
    }
}

void FrequencyShifter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    float* const* channels = buffer.getArrayOfWritePointers();

    const float step = shiftHz * phaseIncrement;
    updateIdleState (numSamples);

    // Silent with no fade running: every mix is 0, and only the angle moves on.
    const bool silent = bypassed && fadeInRemaining == 0 && fadeOutRemaining == 0;
    if (silent && numSamples > 0)
        shiftMix = 0.0f;

    for (int i = 0; silent && i < numSamples; ++i)
        rotationPhase += step;

    for (int start = 0; !silent && start < numSamples; start += chunkSize)
    {
        const int length = std::min (chunkSize, numSamples - start);

        for (int i = 0; i < length; ++i)
        {
            chunk.mix[i] = nextMix();
            chunk.angle[i] = rotationPhase;
            rotationPhase += step;
        }

        // While silent the filters stand still and no cosine or sine is spent.
        if (std::all_of (chunk.mix, chunk.mix + length, [] (float m) { return m == 0.0f; }))
            continue;

        SimdMath::cosinesAndSines (chunk.angle, chunk.cosine, chunk.sine, length);

        for (int runStart = 0; runStart < length;)
        {
            if (!(chunk.mix[runStart] > 0.0f))
            {
                ++runStart;
                continue;
            }

            int runEnd = runStart + 1;
            while (runEnd < length && chunk.mix[runEnd] > 0.0f)
                ++runEnd;

            processRun (channels, numChannels, start + runStart, runStart, runEnd - runStart);
            runStart = runEnd;
        }
    }

    rotationPhase -= std::floor (rotationPhase * inverseTwoPi) * twoPi;

    // A NaN shift makes the angle, and through it the synthesis states, NaN for good; start both
    // afresh so that the output recovers as soon as the shift is a number again.
    if (!std::isfinite (rotationPhase))
    {
        rotationPhase = 0.0f;
        synthesisFilter.reset();
    }
}
