#include "dsp/CombVoice.h"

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
int CombVoice::delayForOscillator (float oscillatorValue, float ratio) const noexcept
{
    const float frequency = minCurrent * std::pow (ratio, oscillatorValue);
    const double samples = sampleRate * (double) (1.0f / frequency);
    const int maxDelay = delayLength - 1;

    if (!(samples > 0.0))
        return 0;
    return samples < (double) maxDelay ? (int) samples : maxDelay;
}

// The shelves act only on what is fed back; the output adds the unfiltered delayed sample, and the
// level crossfades between the comb and the dry input.
float CombVoice::combSample (float* line,
                             int delay,
                             float x,
                             ShelfFilter& lowShelf,
                             ShelfFilter& highShelf) noexcept
{
    int readIndex = writeIndex - delay;
    if (readIndex < 0)
        readIndex += delayLength;

    const float r = line[readIndex];
    const float y = highShelf.processSample (lowShelf.processSample (r));
    line[writeIndex] = y * feedCurrent * levelCurrent + x;
    return (x + r) * levelCurrent + (1.0f - levelCurrent) * x;
}

void CombVoice::process (juce::AudioBuffer<float>& buffer) noexcept
{
    jassert (delayLength >= 1 && buffer.getNumChannels() >= numChannels);

    const int numSamples = buffer.getNumSamples();
    const bool hasRight = numChannels >= 2;

    const auto incLeft = (float) (juce::MathConstants<double>::twoPi * lfoRateLeft / sampleRate);
    const auto incRight = (float) (juce::MathConstants<double>::twoPi * lfoRateRight / sampleRate);

    float* left = buffer.getWritePointer (0);
    float* right = hasRight ? buffer.getWritePointer (1) : nullptr;
    float* lineLeft = delayBuffer.getWritePointer (0);
    float* lineRight = hasRight ? delayBuffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        smoothTowards (minCurrent, minTarget, smoothingCoefficient);
        smoothTowards (maxCurrent, maxTarget, smoothingCoefficient);
        smoothTowards (feedCurrent, feedTarget, smoothingCoefficient);
        smoothTowards (phaseOffsetCurrent, phaseOffsetTarget, smoothingCoefficient);

        const float lfoLeft = oscillatorValue (phaseOffsetCurrent, phaseLeft);
        if (hostPlaying)
            lfoValue.store (lfoLeft, std::memory_order_relaxed);
        phaseLeft = advancePhase (phaseLeft, incLeft);

        const float lfoRight = oscillatorValue (phaseOffsetCurrent, phaseRight);
        phaseRight = advancePhase (phaseRight, incRight);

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

        const float ratio = maxCurrent / minCurrent;
        const int delayLeft = delayForOscillator (lfoLeft, ratio);
        const int delayRight = delayForOscillator (lfoRight, ratio);

        // Big level jumps start at half speed so that a voice switched on or off eases in.
        const float levelDiff = levelTarget - levelCurrent;
        const float levelStep =
            std::abs (levelDiff) > halfSpeedDistance ? smoothingCoefficient * 0.5f : smoothingCoefficient;
        levelCurrent += levelDiff * levelStep;

        if (levelCurrent <= silenceLevel)
        {
            lineLeft[writeIndex] = left[i];
            if (hasRight)
                lineRight[writeIndex] = right[i];
        }
        else
        {
            left[i] = combSample (lineLeft, delayLeft, left[i], lowShelfLeft, highShelfLeft);
            if (hasRight)
                right[i] = combSample (lineRight, delayRight, right[i], lowShelfRight, highShelfRight);
        }

        writeIndex = (writeIndex + 1) % delayLength;
    }
}
