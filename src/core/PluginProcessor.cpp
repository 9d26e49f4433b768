#include "core/PluginProcessor.h"

#include "core/StateBlockDecoder.h"
#include "dsp/OnePole.h"
#include "dsp/SimdMath.h"
#include "gui/AudioPluginAudioProcessorEditor.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace
{
    // One cycle every D bars of 4/4: 60 seconds x 4 beats.
    constexpr float secondsPerBarAtOneBpm = 240.0f;
    constexpr float gainSmoothingSeconds = 0.05f;
    constexpr float limiterThreshold = 1.0f;
    constexpr float limiterAttackSeconds = 0.005f;
    constexpr float limiterReleaseSeconds = 0.05f;

    // Voice set-up before preparing: a 20 Hz minimum makes every voice size its delay line for the
    // longest delay; the first block then passes the real values.
    constexpr std::array<float, PluginProcessor::numVoices> preparedVoiceRates { 0.10f, 0.14f, 0.18f, 0.22f, 0.26f };

    bool voiceFollowsFeedAndStereo (int voiceIndex) { return voiceIndex == 0 || voiceIndex == 3; }

    // A choice parameter's value as an index into a table of that many entries: truncated like the
    // choice texts, and limited to the table whatever the value (also NaN).
    size_t choiceIndex (float value, size_t tableSize)
    {
        const auto last = tableSize - 1;

        if (!(value >= 1.0f))
            return 0;

        return value >= (float) last ? last : (size_t) value;
    }

    // The frequency-shift display phase and its clock are one for the whole module, shared by every
    // instance and open view, so a reopened editor continues where it left off.
    constexpr std::int64_t clockNotStarted = std::numeric_limits<std::int64_t>::min();
    std::atomic<std::int64_t> vulmageLastTimeNs { clockNotStarted };
    std::atomic<float> vulmagePhase { 0.0f };
} // namespace

PluginProcessor::PluginProcessor()
{
    // Last: the state manager registers the host parameters with this processor.
    stateManager = std::make_unique<StateManager> (this);
}

PluginProcessor::~PluginProcessor() = default;

void PluginProcessor::updateParameters()
{
    const auto& sm = *stateManager;

    sync = sm.getParameterValue (SYNC) >= 0.5f;
    vulms = sm.getParameterValue (VULMS);
    feed = sm.getParameterValue (FEED);
    stereo = sm.getParameterValue (STEREO) != 0.0f;
    minHz = sm.getParameterValue (MIN);
    maxHz = sm.getParameterValue (MAX);
    dryWet = sm.getParameterValue (DRYWET) / 100.0f;
    phaseDegrees = sm.getParameterValue (PHASE);

    if (sync)
    {
        const auto tempo = bpm.load (std::memory_order_relaxed);
        const auto divisionRate = [tempo] (float bars) { return tempo / (bars * secondsPerBarAtOneBpm); };
        const auto rateBars = divisions15[choiceIndex (sm.getParameterValue (RATE_SYNC), divisions15.size())];
        const auto spreadBars =
            divisions15[choiceIndex (sm.getParameterValue (SPREAD_SYNC), divisions15.size())];
        const auto shiftBars =
            divisions31[choiceIndex (sm.getParameterValue (VULMAGE_SYNC), divisions31.size())];
        rateHz.store (divisionRate (rateBars), std::memory_order_relaxed);
        spreadHz.store (divisionRate (spreadBars), std::memory_order_relaxed);
        vulmageHz.store (shiftBars == 0.0f ? 0.0f : divisionRate (shiftBars), std::memory_order_relaxed);
    }
    else
    {
        rateHz.store (sm.getParameterValue (RATE), std::memory_order_relaxed);
        spreadHz.store (sm.getParameterValue (SPREAD), std::memory_order_relaxed);
        vulmageHz.store (sm.getParameterValue (VULMAGE), std::memory_order_relaxed);
    }
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto fs = (float) sampleRate;
    const auto numChannels = getTotalNumOutputChannels();

    gainSmoothCoeff = std::exp (-1.0f / (fs * gainSmoothingSeconds));
    dryBuffer.setSize (2, maximumExpectedSamplesPerBlock);
    updateParameters();
    vulmsGain.store (1.0f, std::memory_order_relaxed);
    lowMaxGain.store (1.0f, std::memory_order_relaxed);

    for (int k = 0; k < numVoices; ++k)
    {
        const auto follows = voiceFollowsFeedAndStereo (k);
        voices[(size_t) k]->setParameters (preparedVoiceRates[(size_t) k], 0.0f, follows, 20.0f, 20000.0f, 0.0f);
        voices[(size_t) k]->prepare (sampleRate, numChannels);
    }

    frequencyShifter.prepare (fs, numChannels);

    limiter.setSampleRate (fs);
    limiter.setThreshold (limiterThreshold);
    limiter.setAttack (limiterAttackSeconds);
    limiter.setRelease (limiterReleaseSeconds);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const auto capacity = dryBuffer.getNumSamples();
    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= capacity)
    {
        processChunk (buffer);
    }
    else if (capacity > 0)
    {
        // Longer than the host promised: process in pieces the dry buffer can hold, without growing
        // anything on the audio thread.
        for (int start = 0; start < numSamples; start += capacity)
        {
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(),
                                            buffer.getNumChannels(),
                                            start,
                                            juce::jmin (capacity, numSamples - start));
            processChunk (chunk);
        }
    }

    midiMessages.clear();
}

void PluginProcessor::processChunk (juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();
    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();

    for (int ch = 0; ch < juce::jmin (dryBuffer.getNumChannels(), buffer.getNumChannels()); ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);

    for (int ch = numInputs; ch < numOutputs; ++ch)
        buffer.clear (ch, 0, n);

    readPlayHead();

    const auto playing = hostIsPlaying.load (std::memory_order_relaxed);
    for (auto* voice : voices)
        voice->setHostPlaying (playing);

    updateParameters();

    const auto rate = rateHz.load (std::memory_order_relaxed);
    const auto spread = spreadHz.load (std::memory_order_relaxed);

    for (int k = 0; k < numVoices; ++k)
    {
        const auto follows = voiceFollowsFeedAndStereo (k);
        voices[(size_t) k]->setParameters (
            rate + (float) k * spread, follows ? feed : 0.0f, follows && stereo, minHz, maxHz, phaseDegrees);
    }

    for (int k = 0; k < numVoices; ++k)
    {
        voices[(size_t) k]->setTargetLevel (juce::jlimit (0.0f, 1.0f, vulms - (float) k));
        voices[(size_t) k]->process (buffer);
    }

    applyVulmsGain (buffer);
    applyLowMaxGain (buffer);

    limiter.process (buffer);

    frequencyShifter.setShift (vulmageHz.load (std::memory_order_relaxed));
    frequencyShifter.process (buffer);

    for (int ch = 0; ch < numOutputs; ++ch)
        SimdMath::tanhInPlace (buffer.getWritePointer (ch), n);

    mixer.setWet (dryWet);
    mixer.process (dryBuffer, buffer);
}

void PluginProcessor::readPlayHead()
{
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;

    const auto tempo = position->getBpm().orFallback (120.0);
    if (tempo > 20.0 && tempo < 400.0)
        bpm.store ((float) tempo, std::memory_order_relaxed);

    hostIsPlaying.store (position->getIsPlaying(), std::memory_order_relaxed);
}

// Compensates for the level build-up of the active combs; the target moves per block, the gain per
// sample, with one smoothing state running through the channels in turn.
void PluginProcessor::applyVulmsGain (juce::AudioBuffer<float>& buffer)
{
    const auto combFactor = juce::jmax (1.0f - 0.15f * vulms, 0.0f);
    auto feedFactor = 1.0f;

    if (vulms < 0.5f)
    {
        const auto t = juce::jlimit (0.0f, 1.0f, vulms / 5.0f);
        const auto s = t * t * t;
        const auto a = 0.3f * (1.0f - s) + 0.05f * s;
        const auto b = 0.2f * (1.0f - s) + 0.05f * s;
        feedFactor = feed > 0.0f ? std::pow (a, feed / 0.95f) : std::pow (b, -feed / 0.95f);
    }

    const auto target = feedFactor * combFactor;
    const auto step = 1.0f - gainSmoothCoeff;
    auto g = vulmsGain.load (std::memory_order_relaxed);

    // A gain at its fixed point stays there for the whole block, which then needs no per-sample
    // recurrence.
    if (std::isfinite (g) && OnePole::isSettled (g, target, step))
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), g, buffer.getNumSamples());
        return;
    }

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            g = OnePole::next (g, target, step);
            if (! std::isfinite (g))
                g = 1.0f;
            samples[i] *= g;
        }
    }

    vulmsGain.store (g, std::memory_order_relaxed);
}

// Tames strong positive feedback when the sweep's upper limit sits at the very bottom of the range.
// Deliberately smoothed once per block with the coefficient itself, which closes almost all of the
// distance every block.
void PluginProcessor::applyLowMaxGain (juce::AudioBuffer<float>& buffer)
{
    auto target = 1.0f;

    if (maxHz < 21.0f && feed > 0.0f)
    {
        const auto t = juce::jlimit (0.0f, 1.0f, maxHz - 20.0f);
        const auto dB = feed <= 0.5f    ? -10.0f
                        : feed >= 0.95f ? -24.0f
                                        : -10.0f - (feed - 0.5f) / 0.45f * 14.0f;
        target = std::pow (10.0f, (1.0f - t) * (vulms / 5.0f * dB) / 20.0f);
    }

    const auto gain = OnePole::next (lowMaxGain.load (std::memory_order_relaxed), target, gainSmoothCoeff);
    lowMaxGain.store (gain, std::memory_order_relaxed);
    buffer.applyGain (gain);
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new AudioPluginAudioProcessorEditor (*this);
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = stateManager->getState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = StateBlockDecoder::decode (data, sizeInBytes);

    if (xml != nullptr && xml->getTagName().equalsIgnoreCase (StateIds::STATE.toString()))
        stateManager->setState (xml.get());

    // The audio thread refreshes the same cache at the start of every block under the framework's
    // callback lock; holding it here keeps the two from writing the cache at once.
    const juce::ScopedLock lock (getCallbackLock());
    updateParameters();
}

float PluginProcessor::getLfoValue (int voiceIndex) const noexcept
{
    if (voiceIndex < 0 || voiceIndex >= numVoices)
        return 0.0f;

    return voices[(size_t) voiceIndex]->getLfoValue();
}

float PluginProcessor::getVulmagePhase() const noexcept
{
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();

    // Each caller claims the interval since the previous call, whichever instance or thread made it;
    // the first call ever only starts the clock.
    auto previous = vulmageLastTimeNs.exchange (now, std::memory_order_relaxed);
    if (previous == clockNotStarted)
        previous = now;

    if (! hostIsPlaying.load (std::memory_order_relaxed))
        return vulmagePhase.load (std::memory_order_relaxed);

    const auto dt = (float) (now - previous) / 1.0e9f;
    const auto advance = dt * vulmageHz.load (std::memory_order_relaxed);

    auto current = vulmagePhase.load (std::memory_order_relaxed);
    float next;
    do
    {
        next = std::fmod (current + advance, 1.0f);
        if (next < 0.0f)
            next += 1.0f;
    } while (! vulmagePhase.compare_exchange_weak (current, next, std::memory_order_relaxed));

    return next;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
