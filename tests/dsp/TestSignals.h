#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>

/** Reproducible uniform noise in -amplitude..amplitude: a block that exercises every sample path. */
inline juce::AudioBuffer<float> noiseBuffer (int numChannels, int numSamples, float amplitude, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-amplitude, amplitude);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, sample (random));
    return buffer;
}
