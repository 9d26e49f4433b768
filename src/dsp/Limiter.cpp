#include "dsp/Limiter.h"

#include <cmath>

void Limiter::setSampleRate (float newSampleRate)
{
    sampleRate = newSampleRate;
    updateCoefficients();
}

void Limiter::setAttack (float seconds)
{
    attackSeconds = seconds;
    updateCoefficients();
}

void Limiter::setRelease (float seconds)
{
    releaseSeconds = seconds;
    updateCoefficients();
}

void Limiter::updateCoefficients()
{
    attackCoeff = std::exp (-1.0f / (sampleRate * attackSeconds));
    releaseCoeff = std::exp (-1.0f / (sampleRate * releaseSeconds));
}

float Limiter::processSample (float x, int channel)
{
    if ((size_t) channel >= envelopes.size())
        envelopes.resize ((size_t) channel + 1, 0.0f);

    return limit (x, envelopes[(size_t) channel]);
}

void Limiter::process (juce::AudioBuffer<float>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (envelopes.size() < (size_t) numChannels)
        envelopes.resize ((size_t) numChannels, 0.0f);

    // Each envelope is a recurrence whose every step waits for the previous one; running two
    // channels side by side lets the processor overlap their chains.
    int ch = 0;
    for (; ch + 1 < numChannels; ch += 2)
    {
        float* first = buffer.getWritePointer (ch);
        float* second = buffer.getWritePointer (ch + 1);

        // Local copies: the samples' pointers could alias the list, which would keep the
        // envelopes in memory.
        float firstEnvelope = envelopes[(size_t) ch];
        float secondEnvelope = envelopes[(size_t) ch + 1];
        for (int i = 0; i < numSamples; ++i)
        {
            first[i] = limit (first[i], firstEnvelope);
            second[i] = limit (second[i], secondEnvelope);
        }
        envelopes[(size_t) ch] = firstEnvelope;
        envelopes[(size_t) ch + 1] = secondEnvelope;
    }

    if (ch < numChannels)
    {
        float* samples = buffer.getWritePointer (ch);
        float envelope = envelopes[(size_t) ch];
        for (int i = 0; i < numSamples; ++i)
            samples[i] = limit (samples[i], envelope);
        envelopes[(size_t) ch] = envelope;
    }
}
