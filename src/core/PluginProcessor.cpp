#include "core/PluginProcessor.h"

#include "gui/AudioPluginAudioProcessorEditor.h"

PluginProcessor::PluginProcessor()
{
    // Last: the state manager registers the host parameters with this processor.
    stateManager = std::make_unique<StateManager> (this);
}

PluginProcessor::~PluginProcessor() = default;

void PluginProcessor::prepareToPlay (double, int)
{
    updateParameters();
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    updateParameters();
    midiMessages.clear();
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
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && xml->getTagName().equalsIgnoreCase (StateIds::STATE.toString()))
        stateManager->setState (xml.get());

    updateParameters();
}

void PluginProcessor::updateParameters() {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
