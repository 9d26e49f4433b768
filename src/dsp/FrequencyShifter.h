#pragma once

#include "dsp/HilbertFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Shifts every frequency of the signal by a fixed number of hertz (single-sideband modulation)
    and adds the shifted copy to the input, so that the two beat at the shift frequency.

    The analytic signal of each channel is rotated by a running angle, cleaned of negative
    frequencies by a second Hilbert filter, and 1.1 times its real part is added to the input.
    After the shift has stayed at exactly 0 Hz for 50 ms the contribution fades out over 50 ms and
    the filters stop, which saves their cost while nothing is being shifted; a non-zero shift fades
    it back in.
*/
class FrequencyShifter
{
public:
    FrequencyShifter() = default;

    /** Prepares both filters and the fades; the only call that allocates. Puts the shifter into the
        active state with full mix. The rotation angle and the shift are kept.
    */
    void prepare (float sampleRate, int numChannels);

    /** Sets the shift in Hz (negative shifts down) for the next blocks. */
    void setShift (float hz) noexcept;

    /** Processes every channel in place; the buffer may have at most the prepared channel count. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    friend struct UnitTestAccess;

    void updateIdleState (int numSamples) noexcept;
    float nextMix() noexcept;
    void processRun (float* const* channels,
                     int numChannels,
                     int bufferStart,
                     int chunkStart,
                     int numSamples) noexcept;

    // A block is worked through in chunks: the mix and the rotation angle per sample first, then
    // the filters over each run of samples that are not silent, two channels at a time. The
    // per-sample values live here, so processing allocates nothing.
    static constexpr int chunkSize = 256;

    struct ChunkValues
    {
        float mix[chunkSize];
        float angle[chunkSize];
        float cosine[chunkSize];
        float sine[chunkSize];
        float analytic[4 * chunkSize];
        float shifted[2][chunkSize];
    };

    HilbertFilter analysisFilter;
    HilbertFilter synthesisFilter;
    float phaseIncrement = 0.0f;
    float rotationPhase = 0.0f;
    float shiftHz = 0.0f;
    bool bypassed = false;
    int fadeInLength = 0;
    int fadeOutLength = 0;
    int fadeInRemaining = 0;
    int fadeOutRemaining = 0;
    float shiftMix = 0.0f;
    int idleLimit = 0;
    int idleSamples = 0;
    ChunkValues chunk;
};
