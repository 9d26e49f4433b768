#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The last stage of every block: a crossfade between the block's dry copy and the processed block.

    The wet amount glides towards its target once per sample frame. The glide's rate is fixed in
    samples (a 441-sample time constant) whatever the host's rate, because the rate it is computed
    from is never changed.
*/
class DryWetMixer
{
public:
    DryWetMixer() = default;

    /** Sets the target wet amount, clamped to 0..1. */
    void setWet (float amount) noexcept;

    /** Mixes the processed block's samples with the same samples of the dry copy, in place. The dry
        buffer must hold at least as many channels and samples as the processed one.
    */
    void process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet) noexcept;

private:
    friend struct UnitTestAccess;

    float targetWet = 0.5f;
    float currentWet = 0.5f;
    float smoothingTime = 0.01f;
    float sampleRate = 44100.0f;
};
