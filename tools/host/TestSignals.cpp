/*
 * Builds the test host's input and output audio: seeded noise and sine buffers, WAV reading and
 * writing, and reshaping a buffer to a required channel count. Nothing is shared between calls;
 * each function returns a new buffer or writes one file.
 */
#include "host/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

juce::AudioBuffer<float>
TestSignals::whiteNoise (int numChannels, int numSamples, float amplitude, juce::int64 seed)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // One seeded generator feeds the channels one after another, so each channel gets its own
    // stretch of the sequence, and a different numSamples changes every channel after the first.
    juce::Random random (seed);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

juce::AudioBuffer<float>
TestSignals::sine (int numChannels, int numSamples, double frequencyHz, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // Phase advance per sample; 1000 Hz at 48000 Hz gives about 0.1309 radians, a period of 48
    // samples.
    const auto step = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = amplitude * (float) std::sin (step * i);

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.setSample (channel, i, value);
    }

    return buffer;
}

std::optional<TestSignals::AudioFile> TestSignals::readWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (file.createInputStream().release(), true));

    // AudioBuffer sizes are int, so longer files are refused rather than truncated.
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
        return std::nullopt;

    AudioFile result;
    result.sampleRate = reader->sampleRate;
    result.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

    // A failed read returns nothing instead of a partly filled buffer.
    if (!reader->read (&result.buffer, 0, (int) reader->lengthInSamples, 0, true, true))
        return std::nullopt;

    return result;
}

bool TestSignals::writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // JUCE file output streams write after any existing content, so the old file is removed to
    // avoid appending to it.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
        return false;

    // Before this point a failed writer leaves the stream owned here, and it is freed on return.
    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> TestSignals::withChannels (const juce::AudioBuffer<float>& source, int numChannels)
{
    juce::AudioBuffer<float> result (numChannels, source.getNumSamples());
    result.clear();

    // Without source channels, jmin below would pick channel -1, so the silent buffer is returned.
    if (source.getNumChannels() == 0)
        return result;

    // Channels past the source's last reuse its last channel: stereo into three channels copies
    // source channel 1 into channel 2.
    for (int channel = 0; channel < numChannels; ++channel)
        result.copyFrom (
            channel, 0, source, juce::jmin (channel, source.getNumChannels() - 1), 0, source.getNumSamples());

    return result;
}
