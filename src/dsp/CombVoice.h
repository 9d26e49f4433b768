#pragma once

#include "dsp/ShelfFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** One modulated feedback comb filter.

    The delay is one period of a frequency that a sine oscillator sweeps exponentially between the
    lower and upper sweep limits, so the comb's notches glide on a musical (logarithmic) scale. Left
    and right have their own oscillators: with stereo detune the right one runs slightly faster, and
    switching detune off glides it back into phase over 150 ms instead of jumping, which would click.
    The feedback path runs through a low and a high shelf per channel whose cuts follow the feedback
    amount, which keeps long recirculation from building up boom and fizz.

    A smoothed activity level fades the voice in and out; a silent voice leaves the signal alone but
    keeps its delay line filled with the input, so it comes back with recent audio and no stale
    feedback. The left oscillator value is published for the visualiser as a relaxed atomic.
*/
class CombVoice
{
public:
    CombVoice() = default;

    /** Sizes and clears the delay line for the minimum sweep frequency of the latest setParameters
        call, and restarts the oscillators. The only call that allocates.
    */
    void prepare (double newSampleRate, int newNumChannels);

    /** Sets the targets, oscillator rates and shelf designs; called once per block. */
    void setParameters (float rate,
                        float newFeed,
                        bool newStereo,
                        float minFrequency,
                        float maxFrequency,
                        float phaseDegrees);

    void setTargetLevel (float level) noexcept { levelTarget = level; }

    /** A change to playing restarts both oscillators, so the sweep lines up with the transport. */
    void setHostPlaying (bool playing) noexcept;

    /** Processes channel 0 and, for two or more prepared channels, channel 1 in place. Runs of
        samples go through vector passes; the output is bit for bit that of processPlain().
    */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The voice stated one sample at a time with the library's sin and pow: the definition that
        process() keeps to the bit. Several times slower; for reading and for checking process().
    */
    void processPlain (juce::AudioBuffer<float>& buffer) noexcept;

    /** The left oscillator value (0..1) of the latest sample processed while the host played.
        Safe to call from any thread.
    */
    float getLfoValue() const noexcept { return lfoValue.load (std::memory_order_relaxed); }

private:
    friend struct UnitTestAccess;

    // process() works through a block in runs of this many samples, a step at a time for the whole
    // run (see processRun). The per-sample values live here, so processing allocates nothing.
    static constexpr int runLength = 256;

    struct RunValues
    {
        float minimum[runLength];
        float ratio[runLength];
        float feed[runLength];
        float phaseOffset[runLength];
        float level[runLength];
        double phaseSumLeft[runLength]; // phase offset plus oscillator phase, the sine's argument
        double phaseSumRight[runLength];
        float lfoLeft[runLength];
        float lfoRight[runLength];
        double sweepExponent[runLength]; // the delays' sweep, from the limits (see prepareSweep)
        double sweepScale[runLength];
        int delayLeft[runLength];
        int delayRight[runLength];
    };

    // The steps of one sample, shared by both ways of processing.
    void updateIncrements() noexcept;
    void glideControls() noexcept;
    float levelGlideFraction() const noexcept;
    void glideLevel() noexcept;
    void advanceOscillators() noexcept;
    bool resyncing() const noexcept { return resyncActive && resyncRemaining > 0; }
    int delayForOscillator (float oscillatorValue, float ratio, float minimum) const noexcept;

    // The steps of a run.
    void processRun (float* left, float* right, int numSamples) noexcept;
    bool glideControlsOverRun (int numSamples) noexcept;
    bool runOscillators (int numSamples) noexcept;
    static double
    runPhase (double phase, float increment, const float* offsets, double* sums, int numSamples) noexcept;
    void prepareSweep (int numSamples, bool limitsHeld) noexcept;
    void delaysOfOscillator (const float* oscillatorValues,
                             int* delays,
                             int numSamples,
                             bool limitsHeld) const noexcept;
    void passThrough (float* left, float* right, int numSamples) noexcept;
    void runFeedbackLoop (float* left, int numSamples) noexcept;
    void runFeedbackLoops (float* left, float* right, const int* delaysRight, int numSamples) noexcept;

    double sampleRate = 0.0;
    int numChannels = 2;
    float feed = 0.0f;
    float inverseMinFrequency = 0.0f;
    bool stereo = false;
    double phaseLeft = 0.0;
    double phaseRight = 0.0;
    float lfoRateLeft = 0.0f;
    float lfoRateRight = 0.0f;
    int delayLength = 0;
    int writeIndex = 0;
    std::atomic<float> lfoValue{ 0.0f };
    bool resyncActive = false;
    float resyncDelta = 0.0f;
    int resyncLength = 0;
    int resyncRemaining = 0;
    float resyncTimeMs = 150.0f;
    ShelfFilter lowShelfLeft;
    ShelfFilter lowShelfRight;
    ShelfFilter highShelfLeft;
    ShelfFilter highShelfRight;
    juce::AudioBuffer<float> delayBuffer;
    float minTarget = 20.0f;
    float maxTarget = 20000.0f;
    float minCurrent = 20.0f;
    float maxCurrent = 20000.0f;
    float smoothingCoefficient = 0.0f;
    bool rangeInitialised = false;
    float feedTarget = 0.0f;
    float feedCurrent = 0.0f;
    bool feedInitialised = false;
    float levelCurrent = 1.0f;
    float levelTarget = 1.0f;
    float phaseOffsetTarget = 0.0f;
    float phaseOffsetCurrent = 0.0f;
    bool phaseOffsetInitialised = false;
    bool hostPlaying = false;
    float incrementLeft = 0.0f;
    float incrementRight = 0.0f;
    RunValues run;

    JUCE_DECLARE_NON_COPYABLE (CombVoice)
};
