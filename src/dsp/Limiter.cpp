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

    const float a = std::abs (x);
    float& e = envelopes[(size_t) channel];

    // A level equal to the envelope counts as falling.
    e = a + (e - a) * (a > e ? attackCoeff : releaseCoeff);

    // Dividing only above the threshold also keeps a zero envelope away from the division.
    return e > threshold ? x * (threshold / e) : x;
}

void Limiter::process (juce::AudioBuffer<float>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (envelopes.size() < (size_t) numChannels)
        envelopes.resize ((size_t) numChannels, 0.0f);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = processSample (samples[i], ch);
    }
}
