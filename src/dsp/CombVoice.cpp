#include "dsp/CombVoice.h"

#include "dsp/SimdMath.h"
#include "dsp/VectorKernels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float piF = 3.1415927f;
constexpr float twoPiF = 6.2831855f;
// The phases are double, but they wrap at the single-precision 2 pi so that they stay in step
// with the float resync arithmetic.
constexpr double phaseWrap = (double) twoPiF;
constexpr float degreesToRadians = 0.017453292f;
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

void smoothTowards (float& current, float target, float coefficient) noexcept
{
    current += (target - current) * coefficient;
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
    phaseOffsetTarget = phaseDegrees * degreesToRadians;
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

        for (int step = 0; d > piF && step < maxWrapSteps; ++step)
            d -= twoPiF;
        for (int step = 0; d < -piF && step < maxWrapSteps; ++step)
            d += twoPiF;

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

// The delay is sampleRate / (minimum * ratio^v) = (sampleRate / minimum) * 2^(-v log2 ratio),
// evaluated in vector registers in double precision from the sweep factors of each sample (or,
// while the limits hold still, of the chunk's first). The scalar formula rounds four times in
// single precision and the vector one is within 1e-8 of the exact value, so the two agree to
// within 3e-7 relative; wherever a whole number of samples (or the cap) lies within a margin of
// three times that, the lane takes the scalar formula instead. The delays are therefore exactly
// those of delayForOscillator, at a fraction of the cost of a power per sample.
void CombVoice::computeDelays (const float* oscillatorValues,
                               int* delays,
                               int numSamples,
                               bool rangeIsConstant) const noexcept
{
    bool someUndecided = false;
    const int done = VectorKernels::active().delays (oscillatorValues,
                                                     delays,
                                                     numSamples,
                                                     chunk.sweepExponent,
                                                     chunk.sweepScale,
                                                     rangeIsConstant,
                                                     (double) (delayLength - 1),
                                                     delayMargin,
                                                     someUndecided);
    std::fill (delays + done, delays + numSamples, -1);
    someUndecided = someUndecided || done < numSamples;

    for (int i = 0; someUndecided && i < numSamples; ++i)
        if (delays[i] < 0)
            delays[i] = delayForOscillator (oscillatorValues[i], chunk.ratio[i], chunk.minimum[i]);
}

namespace
{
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

// Writes the sums of the phase offset and the phase before each step and returns the phase after
// the last one. Where the sums are exact (see addsExactly) they are formed independently per
// sample, which vectorises; otherwise one step after the other.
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

CombVoice::ChunkFacts CombVoice::advanceControls (int numSamples) noexcept
{
    const float k = smoothingCoefficient;

    // A smoothed value whose next step leaves it unchanged has reached its fixed point and keeps it
    // for as long as the target stays; such values are written out without the per-sample loop.
    const auto settled = [k] (float current, float target)
    { return current + (target - current) * k == current; };
    const bool rangeSettled = settled (minCurrent, minTarget) && settled (maxCurrent, maxTarget);

    if (rangeSettled && settled (feedCurrent, feedTarget) && settled (phaseOffsetCurrent, phaseOffsetTarget))
    {
        std::fill_n (chunk.minimum, numSamples, minCurrent);
        std::fill_n (chunk.ratio, numSamples, maxCurrent / minCurrent);
        std::fill_n (chunk.feed, numSamples, feedCurrent);
        std::fill_n (chunk.phaseOffset, numSamples, phaseOffsetCurrent);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            smoothTowards (minCurrent, minTarget, k);
            smoothTowards (maxCurrent, maxTarget, k);
            smoothTowards (feedCurrent, feedTarget, k);
            smoothTowards (phaseOffsetCurrent, phaseOffsetTarget, k);
            chunk.minimum[i] = minCurrent;
            chunk.ratio[i] = maxCurrent / minCurrent;
            chunk.feed[i] = feedCurrent;
            chunk.phaseOffset[i] = phaseOffsetCurrent;
        }
    }

    // Big level jumps start at half speed so that a voice switched on or off eases in.
    const auto levelStep = [k] (float diff) { return std::abs (diff) > halfSpeedDistance ? k * 0.5f : k; };
    const float levelDiff = levelTarget - levelCurrent;

    if (levelCurrent + levelDiff * levelStep (levelDiff) == levelCurrent)
    {
        std::fill_n (chunk.level, numSamples, levelCurrent);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float diff = levelTarget - levelCurrent;
            levelCurrent += diff * levelStep (diff);
            chunk.level[i] = levelCurrent;
        }
    }

    // Oscillators that start the chunk at the same phase and rate, with no glide to move them
    // apart, go through identical steps and stay equal to the last bit.
    const bool oscillatorsInStep =
        phaseLeft == phaseRight && incrementLeft == incrementRight && !(resyncActive && resyncRemaining > 0);

    if (oscillatorsInStep)
    {
        phaseLeft = runPhase (phaseLeft, incrementLeft, chunk.phaseOffset, chunk.phaseSumLeft, numSamples);
        phaseRight = phaseLeft;
        return { rangeSettled, oscillatorsInStep };
    }

    if (!(resyncActive && resyncRemaining > 0))
    {
        phaseLeft = runPhase (phaseLeft, incrementLeft, chunk.phaseOffset, chunk.phaseSumLeft, numSamples);
        phaseRight =
            runPhase (phaseRight, incrementRight, chunk.phaseOffset, chunk.phaseSumRight, numSamples);
        return { rangeSettled, oscillatorsInStep };
    }

    // Each oscillator reads its phase before the step; the glide then places the right phase
    // relative to the advanced left one.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto offset = (double) chunk.phaseOffset[i];
        chunk.phaseSumLeft[i] = offset + phaseLeft;
        phaseLeft = advancePhase (phaseLeft, incrementLeft);
        chunk.phaseSumRight[i] = offset + phaseRight;
        phaseRight = advancePhase (phaseRight, incrementRight);

        if (resyncActive && resyncRemaining > 0)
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

    return { rangeSettled, oscillatorsInStep };
}

namespace
{
// The shelves act only on what is fed back; the output adds the unfiltered delayed sample, and the
// level crossfades between the comb and the dry input.
inline float combSample (float* line,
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
        const int run = std::min (numSamples, length - writeIndex);
        std::copy_n (samples, run, line + writeIndex);
        samples += run;
        numSamples -= run;
        writeIndex = 0;
    }
}
} // namespace

void CombVoice::processChunk (float* left, float* right, int numSamples) noexcept
{
    const auto facts = advanceControls (numSamples);
    float* lineLeft = delayBuffer.getWritePointer (0);
    float* lineRight = right != nullptr ? delayBuffer.getWritePointer (1) : nullptr;

    const bool silent = std::all_of (
        chunk.level, chunk.level + numSamples, [] (float level) { return level <= silenceLevel; });

    if (silent)
    {
        // The output is the input; only the line and the display value move on.
        if (hostPlaying)
            lfoValue.store (oscillatorValue (0.0f, chunk.phaseSumLeft[numSamples - 1]),
                            std::memory_order_relaxed);

        writeIntoLine (lineLeft, delayLength, writeIndex, left, numSamples);
        if (right != nullptr)
            writeIntoLine (lineRight, delayLength, writeIndex, right, numSamples);

        writeIndex = (int) (((long long) writeIndex + numSamples) % delayLength);
        return;
    }

    // Both channels' delays follow the same limits, so their sweep is worked out once.
    const int sweepLength = facts.rangeIsConstant ? 1 : numSamples;
    const int done = VectorKernels::active().sweepFactors (
        chunk.minimum, chunk.ratio, sampleRate, chunk.sweepExponent, chunk.sweepScale, sweepLength);
    for (int i = done; i < sweepLength; ++i)
    {
        chunk.sweepExponent[i] = -std::log2 ((double) chunk.ratio[i]);
        chunk.sweepScale[i] = sampleRate / (double) chunk.minimum[i];
    }

    SimdMath::sineLevels (chunk.phaseSumLeft, chunk.lfoLeft, numSamples);
    if (hostPlaying)
        lfoValue.store (chunk.lfoLeft[numSamples - 1], std::memory_order_relaxed);
    computeDelays (chunk.lfoLeft, chunk.delayLeft, numSamples, facts.rangeIsConstant);

    // Without detune the right oscillator usually equals the left one, and so do its delays.
    const int* delaysRight = chunk.delayLeft;
    if (right != nullptr && !facts.oscillatorsInStep)
    {
        SimdMath::sineLevels (chunk.phaseSumRight, chunk.lfoRight, numSamples);
        computeDelays (chunk.lfoRight, chunk.delayRight, numSamples, facts.rangeIsConstant);
        delaysRight = chunk.delayRight;
    }

    if (right != nullptr)
    {
        runFeedbackLoopPaired (left, right, delaysRight, numSamples);
        return;
    }

    // Local copies keep the filter states in registers through the loop.
    auto lowLeft = lowShelfLeft, highLeft = highShelfLeft, lowRight = lowShelfRight,
         highRight = highShelfRight;
    int w = writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        const float level = chunk.level[i];

        if (level <= silenceLevel)
        {
            lineLeft[w] = left[i];
            if (right != nullptr)
                lineRight[w] = right[i];
        }
        else
        {
            const float feedNow = chunk.feed[i];
            left[i] = combSample (
                lineLeft, delayLength, w, chunk.delayLeft[i], left[i], lowLeft, highLeft, feedNow, level);
            if (right != nullptr)
                right[i] = combSample (
                    lineRight, delayLength, w, delaysRight[i], right[i], lowRight, highRight, feedNow, level);
        }

        if (++w == delayLength)
            w = 0;
    }

    writeIndex = w;
    lowShelfLeft = lowLeft;
    highShelfLeft = highLeft;
    lowShelfRight = lowRight;
    highShelfRight = highRight;
}

// combSample for both channels at once, left in lane 0 and right in lane 1 of each register: the
// same operations in the same order per lane, with both channels' shelves held in registers.
void CombVoice::runFeedbackLoopPaired (float* left,
                                       float* right,
                                       const int* delaysRight,
                                       int numSamples) noexcept
{
    float* lineLeft = delayBuffer.getWritePointer (0);
    float* lineRight = delayBuffer.getWritePointer (1);
    ShelfFilter::Pair low (lowShelfLeft, lowShelfRight);
    ShelfFilter::Pair high (highShelfLeft, highShelfRight);
    const auto one = _mm_set1_ps (1.0f);
    int w = writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        const float level = chunk.level[i];

        if (level <= silenceLevel)
        {
            lineLeft[w] = left[i];
            lineRight[w] = right[i];
        }
        else
        {
            int readLeft = w - chunk.delayLeft[i];
            if (readLeft < 0)
                readLeft += delayLength;
            int readRight = w - delaysRight[i];
            if (readRight < 0)
                readRight += delayLength;

            const auto r = _mm_setr_ps (lineLeft[readLeft], lineRight[readRight], 0.0f, 0.0f);
            const auto x = _mm_setr_ps (left[i], right[i], 0.0f, 0.0f);
            const auto l = _mm_set1_ps (level);
            const auto y = high.processSample (low.processSample (r));
            const auto fed = y * _mm_set1_ps (chunk.feed[i]) * l + x;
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

void CombVoice::process (juce::AudioBuffer<float>& buffer) noexcept
{
    jassert (delayLength >= 1 && buffer.getNumChannels() >= numChannels);

    const int numSamples = buffer.getNumSamples();

    incrementLeft = (float) (juce::MathConstants<double>::twoPi * lfoRateLeft / sampleRate);
    incrementRight = (float) (juce::MathConstants<double>::twoPi * lfoRateRight / sampleRate);

    float* left = buffer.getWritePointer (0);
    float* right = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int length = std::min (chunkSize, numSamples - start);
        processChunk (left + start, right != nullptr ? right + start : nullptr, length);
    }
}
