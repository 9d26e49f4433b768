#include "dsp/CombVoice.h"

#include "dsp/OnePole.h"
#include "dsp/SimdMath.h"
#include "dsp/VectorKernels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
// The phases are double, but they wrap at the single-precision 2 pi so that they stay in step
// with the float resync arithmetic.
constexpr double phaseWrap = (double) twoPi;
constexpr float smoothingTimeSeconds = 0.03f;
constexpr float silenceLevel = 0.001f;
constexpr float halfSpeedDistance = 0.5f;
constexpr float detuneRatio = 1.02f;
constexpr float lowShelfHz = 300.0f;
constexpr float highShelfHz = 2000.0f;
constexpr int maxWrapSteps = 100;
// Relative disagreement allowed between the vector and the scalar delay before a lane is redone.
constexpr double delayMargin = 1.0e-6;

float oscillatorValue (float phaseOffset, double phase) noexcept
{
    return (float) ((std::sin ((double) phaseOffset + phase) + 1.0) * 0.5);
}

double advancePhase (double phase, float increment) noexcept
{
    phase += increment;
    if (phase >= phaseWrap)
        phase -= phaseWrap;
    return phase;
}

// The shelves act only on what is fed back; the output adds the unfiltered delayed sample, and the
// level crossfades between the comb and the dry input.
float combSample (float* line,
                  int length,
                  int writeIndex,
                  int delay,
                  float x,
                  ShelfFilter& lowShelf,
                  ShelfFilter& highShelf,
                  float feed,
                  float level) noexcept
{
    int readIndex = writeIndex - delay;
    if (readIndex < 0)
        readIndex += length;

    const float r = line[readIndex];
    const float y = highShelf.processSample (lowShelf.processSample (r));
    line[writeIndex] = y * feed * level + x;
    return (x + r) * level + (1.0f - level) * x;
}

// Copies samples into a circular line starting at writeIndex.
void writeIntoLine (float* line, int length, int writeIndex, const float* samples, int numSamples) noexcept
{
    while (numSamples > 0)
    {
        const int stretch = std::min (numSamples, length - writeIndex);
        std::copy_n (samples, stretch, line + writeIndex);
        samples += stretch;
        numSamples -= stretch;
        writeIndex = 0;
    }
}

// Whether phase + i * increment, for i up to numSteps, is exactly what numSteps single additions
// give: true when the phase and the step are whole multiples of 2^-50 and every value stays below
// 8 in size, because such sums need at most 53 significant bits and no addition (nor the wrap's
// subtraction of the float 2 pi) rounds. Phases from a transport start or prepare always start on
// that grid; only a glide can take them off it.
bool addsExactly (double phase, double increment, int numSteps) noexcept
{
    const auto onGrid = [] (double x)
    {
        const double scaled = x * 1125899906842624.0; // 2^50
        return scaled == std::trunc (scaled);
    };

    const double last = phase + (double) numSteps * increment;
    return onGrid (phase) && onGrid (increment) && phase >= 0.0 && phase < phaseWrap && std::abs (last) < 8.0;
}
} // namespace

void CombVoice::prepare (double newSampleRate, int newNumChannels)
{
    numChannels = newNumChannels;
    sampleRate = newSampleRate;

    delayLength = (int) ((double) inverseMinFrequency * sampleRate) + 1;

    if (delayBuffer.getNumSamples() != delayLength || delayBuffer.getNumChannels() != numChannels)
        delayBuffer.setSize (numChannels, delayLength);

    delayBuffer.clear();

    writeIndex = 0;
    lfoValue.store (0.0f, std::memory_order_relaxed);
    phaseLeft = 0.0;
    phaseRight = 0.0;
    levelCurrent = 1.0f;
    levelTarget = 1.0f;

    for (auto* shelf : { &lowShelfLeft, &lowShelfRight, &highShelfLeft, &highShelfRight })
        shelf->setSampleRate ((float) sampleRate);

    smoothingCoefficient = 1.0f - std::exp (-1.0f / ((float) sampleRate * smoothingTimeSeconds));
}

void CombVoice::setParameters (float rate,
                               float newFeed,
                               bool newStereo,
                               float minFrequency,
                               float maxFrequency,
                               float phaseDegrees)
{
    phaseOffsetTarget = juce::degreesToRadians (phaseDegrees);
    if (!phaseOffsetInitialised)
    {
        phaseOffsetCurrent = phaseOffsetTarget;
        phaseOffsetInitialised = true;
    }

    inverseMinFrequency = 1.0f / minFrequency;
    minTarget = minFrequency;
    maxTarget = maxFrequency;
    if (!rangeInitialised)
    {
        minCurrent = minTarget;
        maxCurrent = maxTarget;
        rangeInitialised = true;
    }

    feed = feedTarget = newFeed;
    if (!feedInitialised)
    {
        feedCurrent = feedTarget;
        feedInitialised = true;
    }

    const bool wasStereo = stereo;
    stereo = newStereo;
    lfoRateLeft = rate;
    lfoRateRight = stereo ? rate * detuneRatio : rate;

    // Switching detune off glides the right oscillator back instead of snapping it, which would
    // click; switching it on needs nothing, the right side simply runs faster from now on.
    if (wasStereo && !stereo)
    {
        resyncActive = true;
        resyncLength = resyncRemaining = (int) (resyncTimeMs / 1000.0f * sampleRate);

        if (!std::isfinite (phaseLeft) || !std::isfinite (phaseRight))
            phaseLeft = phaseRight = 0.0;

        auto d = (float) (phaseRight - phaseLeft);
        if (!std::isfinite (d))
            d = 0.0f;

        for (int step = 0; d > pi && step < maxWrapSteps; ++step)
            d -= twoPi;
        for (int step = 0; d < -pi && step < maxWrapSteps; ++step)
            d += twoPi;

        resyncDelta = d;
    }

    lowShelfLeft.setLowShelf (lowShelfHz, feed);
    lowShelfRight.setLowShelf (lowShelfHz, feed);
    highShelfLeft.setHighShelf (highShelfHz, feed);
    highShelfRight.setHighShelf (highShelfHz, feed);
}

void CombVoice::setHostPlaying (bool playing) noexcept
{
    if (playing == hostPlaying)
        return;

    hostPlaying = playing;
    if (playing)
        phaseLeft = phaseRight = 0.0;
}

void CombVoice::updateIncrements() noexcept
{
    incrementLeft = (float) (juce::MathConstants<double>::twoPi * lfoRateLeft / sampleRate);
    incrementRight = (float) (juce::MathConstants<double>::twoPi * lfoRateRight / sampleRate);
}

void CombVoice::glideControls() noexcept
{
    const float k = smoothingCoefficient;
    minCurrent = OnePole::next (minCurrent, minTarget, k);
    maxCurrent = OnePole::next (maxCurrent, maxTarget, k);
    feedCurrent = OnePole::next (feedCurrent, feedTarget, k);
    phaseOffsetCurrent = OnePole::next (phaseOffsetCurrent, phaseOffsetTarget, k);
}

// Big level jumps start at half speed so that a voice switched on or off eases in.
float CombVoice::levelGlideFraction() const noexcept
{
    return std::abs (levelTarget - levelCurrent) > halfSpeedDistance ? smoothingCoefficient * 0.5f
                                                                     : smoothingCoefficient;
}

void CombVoice::glideLevel() noexcept
{
    levelCurrent = OnePole::next (levelCurrent, levelTarget, levelGlideFraction());
}

// Each oscillator moves on by its step; while a resync runs, the right one is then placed at the
// remaining share of the gap behind or ahead of the left one.
void CombVoice::advanceOscillators() noexcept
{
    phaseLeft = advancePhase (phaseLeft, incrementLeft);
    phaseRight = advancePhase (phaseRight, incrementRight);

    if (resyncing())
    {
        phaseRight = phaseLeft + (double) (resyncDelta * (float) resyncRemaining / (float) resyncLength);
        if (phaseRight >= phaseWrap)
            phaseRight -= phaseWrap;
        else if (phaseRight < 0.0)
            phaseRight += phaseWrap;

        if (--resyncRemaining == 0)
            resyncActive = false;
    }
}

// The sweep limits never go below the frequency the line was sized for, so the clamp only matters
// for out-of-contract values (a lower minimum than at prepare, or a NaN), where it keeps the read
// inside the line.
int CombVoice::delayForOscillator (float oscillatorValue, float ratio, float minimum) const noexcept
{
    const float frequency = minimum * std::pow (ratio, oscillatorValue);
    const double samples = sampleRate * (double) (1.0f / frequency);
    const int maxDelay = delayLength - 1;

    if (!(samples > 0.0))
        return 0;
    return samples < (double) maxDelay ? (int) samples : maxDelay;
}

// Per sample: the controls and the level glide; each oscillator gives v = (sin + 1) / 2; the delay
// is one period of minimum * (maximum / minimum)^v; the comb reads the line that far back, adds the
// echo to the output and writes the input plus the echo, through the shelves and scaled by the
// feedback, back into the line.
void CombVoice::processPlain (juce::AudioBuffer<float>& buffer) noexcept
{
    jassert (delayLength >= 1 && buffer.getNumChannels() >= numChannels);
    updateIncrements();

    const int channels = std::min (numChannels, 2);
    ShelfFilter* const lowShelves[] = { &lowShelfLeft, &lowShelfRight };
    ShelfFilter* const highShelves[] = { &highShelfLeft, &highShelfRight };

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        glideControls();
        glideLevel();

        // Each oscillator is read before it steps on.
        const float lfo[] = { oscillatorValue (phaseOffsetCurrent, phaseLeft),
                              oscillatorValue (phaseOffsetCurrent, phaseRight) };
        if (hostPlaying)
            lfoValue.store (lfo[0], std::memory_order_relaxed);
        advanceOscillators();

        const float ratio = maxCurrent / minCurrent;
        for (int ch = 0; ch < channels; ++ch)
        {
            float* line = delayBuffer.getWritePointer (ch);
            float& x = buffer.getWritePointer (ch)[i];

            if (levelCurrent <= silenceLevel)
                line[writeIndex] = x;
            else
                x = combSample (line,
                                delayLength,
                                writeIndex,
                                delayForOscillator (lfo[ch], ratio, minCurrent),
                                x,
                                *lowShelves[ch],
                                *highShelves[ch],
                                feedCurrent,
                                levelCurrent);
        }

        if (++writeIndex == delayLength)
            writeIndex = 0;
    }
}

void CombVoice::process (juce::AudioBuffer<float>& buffer) noexcept
{
    jassert (delayLength >= 1 && buffer.getNumChannels() >= numChannels);
    updateIncrements();

    const int numSamples = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;

    for (int start = 0; start < numSamples; start += runLength)
        processRun (left + start,
                    right != nullptr ? right + start : nullptr,
                    std::min (runLength, numSamples - start));
}

// processPlain's steps taken one at a time for the whole run: the glides, the oscillators, their
// values and the delays these give (in vector passes), then the feedback loop.
void CombVoice::processRun (float* left, float* right, int numSamples) noexcept
{
    const bool limitsHeld = glideControlsOverRun (numSamples);
    const bool oscillatorsInStep = runOscillators (numSamples);

    if (std::all_of (run.level, run.level + numSamples, [] (float level) { return level <= silenceLevel; }))
    {
        passThrough (left, right, numSamples);
        return;
    }

    SimdMath::sineLevels (run.phaseSumLeft, run.lfoLeft, numSamples);
    if (hostPlaying)
        lfoValue.store (run.lfoLeft[numSamples - 1], std::memory_order_relaxed);

    prepareSweep (numSamples, limitsHeld);
    delaysOfOscillator (run.lfoLeft, run.delayLeft, numSamples, limitsHeld);

    if (right == nullptr)
    {
        runFeedbackLoop (left, numSamples);
        return;
    }

    // Without detune the right oscillator usually equals the left one, and so do its delays.
    const int* delaysRight = run.delayLeft;
    if (!oscillatorsInStep)
    {
        SimdMath::sineLevels (run.phaseSumRight, run.lfoRight, numSamples);
        delaysOfOscillator (run.lfoRight, run.delayRight, numSamples, limitsHeld);
        delaysRight = run.delayRight;
    }

    runFeedbackLoops (left, right, delaysRight, numSamples);
}

// glideControls and glideLevel over the run. A glide at its fixed point stays there (see
// OnePole::isSettled), so its value is written out without the per-sample recurrence. Returns
// whether the sweep limits held still.
bool CombVoice::glideControlsOverRun (int numSamples) noexcept
{
    const float k = smoothingCoefficient;
    const bool limitsHeld =
        OnePole::isSettled (minCurrent, minTarget, k) && OnePole::isSettled (maxCurrent, maxTarget, k);

    if (limitsHeld && OnePole::isSettled (feedCurrent, feedTarget, k)
        && OnePole::isSettled (phaseOffsetCurrent, phaseOffsetTarget, k))
    {
        std::fill_n (run.minimum, numSamples, minCurrent);
        std::fill_n (run.ratio, numSamples, maxCurrent / minCurrent);
        std::fill_n (run.feed, numSamples, feedCurrent);
        std::fill_n (run.phaseOffset, numSamples, phaseOffsetCurrent);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            glideControls();
            run.minimum[i] = minCurrent;
            run.ratio[i] = maxCurrent / minCurrent;
            run.feed[i] = feedCurrent;
            run.phaseOffset[i] = phaseOffsetCurrent;
        }
    }

    if (OnePole::isSettled (levelCurrent, levelTarget, levelGlideFraction()))
    {
        std::fill_n (run.level, numSamples, levelCurrent);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            glideLevel();
            run.level[i] = levelCurrent;
        }
    }

    return limitsHeld;
}

// advanceOscillators over the run, writing each sample's sine argument (phase offset plus phase,
// read before the step). Returns whether the right oscillator equalled the left one throughout.
bool CombVoice::runOscillators (int numSamples) noexcept
{
    if (resyncing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto offset = (double) run.phaseOffset[i];
            run.phaseSumLeft[i] = offset + phaseLeft;
            run.phaseSumRight[i] = offset + phaseRight;
            advanceOscillators();
        }
        return false;
    }

    // Oscillators that start the run at the same phase and rate, with no glide to move them
    // apart, go through identical steps and stay equal to the last bit.
    const bool inStep = phaseLeft == phaseRight && incrementLeft == incrementRight;

    phaseLeft = runPhase (phaseLeft, incrementLeft, run.phaseOffset, run.phaseSumLeft, numSamples);
    phaseRight = inStep
                     ? phaseLeft
                     : runPhase (phaseRight, incrementRight, run.phaseOffset, run.phaseSumRight, numSamples);
    return inStep;
}

// Writes the sums of the phase offset and the phase before each step and returns the phase after
// the last one: advancePhase over the run. Where the sums are exact (see addsExactly) they are
// formed independently per sample, which vectorises; otherwise one step after the other.
double CombVoice::runPhase (double phase,
                            float increment,
                            const float* offsets,
                            double* sums,
                            int numSamples) noexcept
{
    if (!addsExactly (phase, (double) increment, numSamples))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            sums[i] = (double) offsets[i] + phase;
            phase = advancePhase (phase, increment);
        }
        return phase;
    }

    // The grid condition keeps every value below 8, so at most one wrap occurs. (The products
    // i * step have at most 33 significant bits and are exact too.)
    const auto step = (double) increment;
    int i = VectorKernels::active().phaseSums (phase, step, phaseWrap, offsets, sums, numSamples);

    for (; i < numSamples; ++i)
    {
        const double unwrapped = phase + (double) i * step;
        sums[i] = (double) offsets[i] + (unwrapped >= phaseWrap ? unwrapped - phaseWrap : unwrapped);
    }

    const double end = phase + (double) numSamples * step;
    return end >= phaseWrap ? end - phaseWrap : end;
}

// The delay is sampleRate / (minimum * ratio^v) = (sampleRate / minimum) * 2^(-v log2 ratio): the
// run's exponents and scales, shared by both channels, or only the first while the limits hold.
void CombVoice::prepareSweep (int numSamples, bool limitsHeld) noexcept
{
    const int count = limitsHeld ? 1 : numSamples;
    int i = VectorKernels::active().sweepFactors (
        run.minimum, run.ratio, sampleRate, run.sweepExponent, run.sweepScale, count);

    for (; i < count; ++i)
    {
        run.sweepExponent[i] = -std::log2 ((double) run.ratio[i]);
        run.sweepScale[i] = sampleRate / (double) run.minimum[i];
    }
}

// delayForOscillator of each value, from the sweep in vector registers in double precision. The
// scalar formula rounds four times in single precision and the vector one is within 1e-8 of the
// exact value, so the two agree to within 3e-7 relative; wherever a whole number of samples (or
// the cap) lies within a margin of three times that, the lane takes the scalar formula instead.
// The delays are therefore exactly delayForOscillator's, at a fraction of the cost of a power per
// sample.
void CombVoice::delaysOfOscillator (const float* oscillatorValues,
                                    int* delays,
                                    int numSamples,
                                    bool limitsHeld) const noexcept
{
    bool someUndecided = false;
    const int done = VectorKernels::active().delays (oscillatorValues,
                                                     delays,
                                                     numSamples,
                                                     run.sweepExponent,
                                                     run.sweepScale,
                                                     limitsHeld,
                                                     (double) (delayLength - 1),
                                                     delayMargin,
                                                     someUndecided);
    std::fill (delays + done, delays + numSamples, -1);

    for (int i = 0; (someUndecided || done < numSamples) && i < numSamples; ++i)
        if (delays[i] < 0)
            delays[i] = delayForOscillator (oscillatorValues[i], run.ratio[i], run.minimum[i]);
}

// A silent run: the output is the input; only the line and the display value move on.
void CombVoice::passThrough (float* left, float* right, int numSamples) noexcept
{
    if (hostPlaying)
        lfoValue.store (oscillatorValue (0.0f, run.phaseSumLeft[numSamples - 1]), std::memory_order_relaxed);

    writeIntoLine (delayBuffer.getWritePointer (0), delayLength, writeIndex, left, numSamples);
    if (right != nullptr)
        writeIntoLine (delayBuffer.getWritePointer (1), delayLength, writeIndex, right, numSamples);

    writeIndex = (int) (((long long) writeIndex + numSamples) % delayLength);
}

// processPlain's feedback step for one channel over the run.
void CombVoice::runFeedbackLoop (float* left, int numSamples) noexcept
{
    float* line = delayBuffer.getWritePointer (0);

    // Local copies keep the filter states in registers through the loop.
    auto low = lowShelfLeft, high = highShelfLeft;
    int w = writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        const float level = run.level[i];

        if (level <= silenceLevel)
            line[w] = left[i];
        else
            left[i] =
                combSample (line, delayLength, w, run.delayLeft[i], left[i], low, high, run.feed[i], level);

        if (++w == delayLength)
            w = 0;
    }

    writeIndex = w;
    lowShelfLeft = low;
    highShelfLeft = high;
}

// combSample for both channels at once, left in lane 0 and right in lane 1 of each register: the
// same operations in the same order per lane, with both channels' shelves held in registers.
void CombVoice::runFeedbackLoops (float* left, float* right, const int* delaysRight, int numSamples) noexcept
{
    float* lineLeft = delayBuffer.getWritePointer (0);
    float* lineRight = delayBuffer.getWritePointer (1);
    ShelfFilter::Pair low (lowShelfLeft, lowShelfRight);
    ShelfFilter::Pair high (highShelfLeft, highShelfRight);
    const auto one = _mm_set1_ps (1.0f);
    int w = writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        const float level = run.level[i];

        if (level <= silenceLevel)
        {
            lineLeft[w] = left[i];
            lineRight[w] = right[i];
        }
        else
        {
            int readLeft = w - run.delayLeft[i];
            if (readLeft < 0)
                readLeft += delayLength;
            int readRight = w - delaysRight[i];
            if (readRight < 0)
                readRight += delayLength;

            const auto r = _mm_setr_ps (lineLeft[readLeft], lineRight[readRight], 0.0f, 0.0f);
            const auto x = _mm_setr_ps (left[i], right[i], 0.0f, 0.0f);
            const auto l = _mm_set1_ps (level);
            const auto y = high.processSample (low.processSample (r));
            const auto fed = y * _mm_set1_ps (run.feed[i]) * l + x;
            const auto out = (x + r) * l + (one - l) * x;

            lineLeft[w] = fed[0];
            lineRight[w] = fed[1];
            left[i] = out[0];
            right[i] = out[1];
        }

        if (++w == delayLength)
            w = 0;
    }

    writeIndex = w;
    low.storeStates (lowShelfLeft, lowShelfRight);
    high.storeStates (highShelfLeft, highShelfRight);
}
