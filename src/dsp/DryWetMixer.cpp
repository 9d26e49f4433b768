#include "dsp/DryWetMixer.h"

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
    const float* const* drySamples = dry.getArrayOfReadPointers();
    float* const* wetSamples = wet.getArrayOfWritePointers();

    const float coeff = std::exp (-1.0f / (sampleRate * smoothingTime));

    for (int i = 0; i < numSamples; ++i)
    {
        currentWet += (targetWet - currentWet) * (1.0f - coeff);

        for (int ch = 0; ch < numChannels; ++ch)
            wetSamples[ch][i] = (1.0f - currentWet) * drySamples[ch][i] + currentWet * wetSamples[ch][i];
    }
}
