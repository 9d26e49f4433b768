#pragma once

#include "core/PluginProcessorBase.h"
#include "core/StateManager.h"
#include "dsp/CombVoice.h"
#include "dsp/DryWetMixer.h"
#include "dsp/FrequencyShifter.h"
#include "dsp/Limiter.h"

#include <array>
#include <atomic>
#include <memory>

// The concrete processor: owns the state manager and the audio engine (five comb voices in series,
// two gain-compensation stages, a limiter, a frequency shifter, saturation and the dry/wet mix), saves
// and restores the host state, creates the editor and offers the visualiser its live values.
class PluginProcessor : public PluginProcessorBase
{
public:
    static constexpr int numVoices = 5;

    PluginProcessor();
    ~PluginProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Reads the parameters (and, with sync on, the tempo) into the parameter cache.
    void updateParameters();

    // Display values for the visualiser; lock-free and allocation-free, callable from any thread.
    float getLfoValue (int voiceIndex) const noexcept;
    float getVulmagePhase() const noexcept;

    // Read-only views of the engine for tests and the display, callable from any thread: each gives
    // some recent value of what the audio thread writes.
    float getBpm() const noexcept { return bpm.load (std::memory_order_relaxed); }
    bool isHostPlaying() const noexcept { return hostIsPlaying.load (std::memory_order_relaxed); }
    float getVulmageHz() const noexcept { return vulmageHz.load (std::memory_order_relaxed); }
    float getVoiceRateHz (int voiceIndex) const noexcept
    {
        return rateHz.load (std::memory_order_relaxed)
               + (float) voiceIndex * spreadHz.load (std::memory_order_relaxed);
    }
    float getVulmsGain() const noexcept { return vulmsGain.load (std::memory_order_relaxed); }
    float getLowMaxGain() const noexcept { return lowMaxGain.load (std::memory_order_relaxed); }

    std::unique_ptr<StateManager> stateManager;

private:
    void processChunk (juce::AudioBuffer<float>& buffer);
    void readPlayHead();
    void applyVulmsGain (juce::AudioBuffer<float>& buffer);
    void applyLowMaxGain (juce::AudioBuffer<float>& buffer);

    juce::AudioBuffer<float> dryBuffer;
    std::atomic<float> bpm{ 120.0f };
    float gainSmoothCoeff = 0.0f;
    CombVoice voice0, voice1, voice2, voice3, voice4;
    FrequencyShifter frequencyShifter;
    Limiter limiter;
    DryWetMixer mixer;

    // Parameter cache: written only by updateParameters.
    float vulms = 0.0f;
    float feed = 0.0f;
    std::atomic<float> rateHz{ 0.0f };
    std::atomic<float> spreadHz{ 0.0f };
    float minHz = 0.0f;
    float maxHz = 0.0f;
    std::atomic<float> vulmageHz{ 0.0f };
    float dryWet = 0.0f;
    float phaseDegrees = 0.0f;
    bool stereo = false;
    bool sync = false;

    std::atomic<float> vulmsGain{ 1.0f };
    std::atomic<float> lowMaxGain{ 1.0f };
    std::array<CombVoice*, numVoices> voices{ &voice0, &voice1, &voice2, &voice3, &voice4 };
    std::atomic<bool> hostIsPlaying{ false };

    // Bars per cycle for the synced rates and the signed synced shift, in choice-list order.
    static constexpr std::array<float, 15> divisions15{ 16.0f,       12.0f,        8.0f,        6.0f,
                                                        4.0f,        3.0f,         2.0f,        1.0f,
                                                        1.0f / 2.0f, 1.0f / 3.0f,  1.0f / 4.0f, 1.0f / 6.0f,
                                                        1.0f / 8.0f, 1.0f / 12.0f, 1.0f / 16.0f };
    static constexpr std::array<float, 31> divisions31{
        -1.0f / 16.0f, -1.0f / 12.0f, -1.0f / 8.0f, -1.0f / 6.0f, -1.0f / 4.0f, -1.0f / 3.0f, -1.0f / 2.0f,
        -1.0f,         -2.0f,         -3.0f,        -4.0f,        -6.0f,        -8.0f,        -12.0f,
        -16.0f,        0.0f,          16.0f,        12.0f,        8.0f,         6.0f,         4.0f,
        3.0f,          2.0f,          1.0f,         1.0f / 2.0f,  1.0f / 3.0f,  1.0f / 4.0f,  1.0f / 6.0f,
        1.0f / 8.0f,   1.0f / 12.0f,  1.0f / 16.0f
    };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
