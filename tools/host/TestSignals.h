#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Input material for the test host: generated signals and WAV files. Generated signals are
// deterministic for a given seed, so two renders of the same settings can be compared sample by
// sample.
class TestSignals
{
public:
    // Uniform white noise in [-amplitude, amplitude], independent per channel.
    static juce::AudioBuffer<float>
    whiteNoise (int numChannels, int numSamples, float amplitude = 1.0f, juce::int64 seed = 1);

    // The same sine of the given frequency on every channel.
    static juce::AudioBuffer<float>
    sine (int numChannels, int numSamples, double frequencyHz, double sampleRate, float amplitude = 0.5f);

    struct AudioFile
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
    };

    static std::optional<AudioFile> readWav (const juce::File& file);

    // Writes 32-bit float samples so that nothing the plug-in produced is clipped or rounded.
    static bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

    // Copies a buffer into one with exactly numChannels channels: a mono source is spread to all
    // channels, extra source channels are dropped.
    static juce::AudioBuffer<float> withChannels (const juce::AudioBuffer<float>& source, int numChannels);
};
