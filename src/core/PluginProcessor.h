#pragma once

#include "core/PluginProcessorBase.h"
#include "core/StateManager.h"

#include <memory>

// The concrete processor: owns the state manager and the audio engine, saves and restores the host
// state and creates the editor.
class PluginProcessor : public PluginProcessorBase
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Reads the parameters into the engine's cache.
    void updateParameters();

    std::unique_ptr<StateManager> stateManager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
