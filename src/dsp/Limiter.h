#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

/** A peak-envelope limiter with one envelope per channel and no look-ahead.

    The envelope follows rising peaks with a short attack and falling ones with a longer release;
    while it lies above the threshold the sample is scaled by threshold / envelope. A fast peak can
    pass the threshold briefly, which the later saturation stage absorbs.
*/
class Limiter
{
public:
    Limiter() { updateCoefficients(); }

    void setSampleRate (float newSampleRate);
    void setAttack (float seconds);
    void setRelease (float seconds);
    void setThreshold (float newThreshold) noexcept { threshold = newThreshold; }

    /** One sample of one channel; grows the envelope list if the channel is new to it. */
    float processSample (float x, int channel);

    /** The whole buffer in place. Allocates only while the envelope list is shorter than the
        buffer's channel count, i.e. on the first block.
    */
    void process (juce::AudioBuffer<float>& buffer);

private:
    friend struct UnitTestAccess;

    void updateCoefficients();

    float limit (float x, float& envelope) const noexcept
    {
        const float a = std::abs (x);

        // A level equal to the envelope counts as falling.
        envelope = a + (envelope - a) * (a > envelope ? attackCoeff : releaseCoeff);

        // Dividing only above the threshold also keeps a zero envelope away from the division.
        return envelope > threshold ? x * (threshold / envelope) : x;
    }

    float threshold = 0.8f;
    float attackSeconds = 0.005f;
    float releaseSeconds = 0.05f;
    float sampleRate = 44100.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    std::vector<float> envelopes;
};
