#include "dsp/DryWetMixer.h"

#include "dsp/OnePole.h"

#include <cmath>

void DryWetMixer::setWet (float amount) noexcept
{
    // A NaN would stick in the glide for good, so it leaves the target as it was.
    if (std::isnan (amount))
        return;

    targetWet = amount < 0.0f ? 0.0f : (amount > 1.0f ? 1.0f : amount);
}

void DryWetMixer::process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet) noexcept
{
    jassert (dry.getNumChannels() >= wet.getNumChannels() && dry.getNumSamples() >= wet.getNumSamples());

    const int numChannels = juce::jmin (wet.getNumChannels(), dry.getNumChannels());
    const int numSamples = wet.getNumSamples();
    const float coeff = std::exp (-1.0f / (sampleRate * smoothingTime));

    const float step = 1.0f - coeff;
    const float* const* drySamples = dry.getArrayOfReadPointers();
    float* const* wetSamples = wet.getArrayOfWritePointers();

    // Once the glide has reached its fixed point every sample uses the same amount, and the plain
    // loops vectorise.
    if (OnePole::isSettled (currentWet, targetWet, step))
    {
        const float wetAmount = currentWet;
        const float dryAmount = 1.0f - currentWet;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* drySource = drySamples[ch];
            float* wetTarget = wetSamples[ch];
            for (int i = 0; i < numSamples; ++i)
                wetTarget[i] = dryAmount * drySource[i] + wetAmount * wetTarget[i];
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        currentWet = OnePole::next (currentWet, targetWet, step);

        for (int ch = 0; ch < numChannels; ++ch)
            wetSamples[ch][i] = (1.0f - currentWet) * drySamples[ch][i] + currentWet * wetSamples[ch][i];
    }
}
