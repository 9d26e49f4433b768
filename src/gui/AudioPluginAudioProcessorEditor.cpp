#include "gui/AudioPluginAudioProcessorEditor.h"

#include "core/PluginProcessor.h"

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (PluginProcessor& processor)
    : juce::AudioProcessorEditor (processor)
    , processorRef (processor)
{
    setResizable (false, false);
    setSize (editorWidth, editorHeight);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor() = default;

void AudioPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c2b1f));
}
