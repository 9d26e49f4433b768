#include "dsp/FrequencyShifter.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float inverseTwoPi = 0.15915494f;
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

void FrequencyShifter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    float* const* channels = buffer.getArrayOfWritePointers();

    const float step = shiftHz * phaseIncrement;
    updateIdleState (numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const float mix = nextMix();

        // While silent the filters stand still and no cosine or sine is spent.
        if (mix > 0.0f)
        {
            const float c = std::cos (rotationPhase);
            const float s = std::sin (rotationPhase);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const float x = channels[ch][i];
                const auto a = analysisFilter.process (x, ch);
                const std::complex<float> rotated{ c * a.real() - s * a.imag(), s * a.real() + c * a.imag() };
                const float y = synthesisFilter.processComplex (rotated, ch).real();
                channels[ch][i] = (y * shiftedLevel + x) * mix + (1.0f - mix) * x;
            }
        }

        rotationPhase += step;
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
