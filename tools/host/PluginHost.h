#pragma once

#include "host/HostPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

// A minimal VST3 host around one plug-in instance, built on JUCE's own VST3 hosting so that the
// plug-in is seen exactly as a JUCE-based host sees it: through the VST3 interfaces of a built
// bundle, never through the plug-in's code. It describes the plug-in, sets parameters by ID,
// name or text, processes audio with a transport, and reads and writes state.
//
// All calls belong on the JUCE message thread (the thread that created the JUCE initialiser);
// processing also runs on it, which JUCE's hosting allows for offline work.
class PluginHost
{
public:
    struct ParameterInfo
    {
        int index = 0;
        juce::String vst3Id; // the VST3 parameter ID as decimal text
        juce::String name;
        juce::String label;
        float defaultValue = 0.0f; // normalised
        juce::String defaultText;
        int numSteps = 0;
        bool automatable = false;
        bool isBypass = false;
    };

    struct BusInfo
    {
        bool isInput = false;
        juce::String name;
        juce::String layout;
        int numChannels = 0;
        bool enabled = false;
    };

    struct LayoutCheck
    {
        juce::String description;
        bool supported = false;
    };

    struct Summary
    {
        juce::PluginDescription description;
        bool acceptsMidi = false;
        bool producesMidi = false;
        bool isMidiEffect = false;
        double tailSeconds = 0.0;
        int latencySamples = 0;
        int numPrograms = 0;
        bool hasEditor = false;
        std::vector<BusInfo> buses;
        std::vector<ParameterInfo> parameters;
        std::vector<LayoutCheck> layouts;
    };

    // Loads the first plug-in found in the bundle. On failure returns null and fills error.
    static std::unique_ptr<PluginHost>
    load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

    ~PluginHost();

    juce::AudioPluginInstance& getInstance() { return *instance; }
    const juce::PluginDescription& getDescription() const { return description; }
    HostPlayHead& getPlayHead() { return playHead; }

    Summary describe();
    static juce::String formatSummary (const Summary& summary);

    // Asks the plug-in whether it accepts one main input and one main output of these channel
    // sets. A prepared instance is released for the question and prepared again afterwards.
    bool supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

    // The VST3 parameter ID that JUCE's VST3 client derives from a string parameter ID.
    static juce::String vst3IdForParameterId (const juce::String& parameterId);

    // Finds a parameter by VST3 ID, by the string ID it was derived from, or by name (case
    // insensitive). Returns null when nothing matches.
    juce::AudioProcessorParameter* findParameter (const juce::String& key) const;

    std::vector<juce::AudioProcessorParameter*> getParameters() const;

    bool setNormalised (const juce::String& key, float normalisedValue);

    // Sets the parameter to whatever the plug-in makes of the text (its text-to-value function).
    bool setFromText (const juce::String& key, const juce::String& text);

    std::optional<float> getNormalised (const juce::String& key) const;
    std::optional<juce::String> getText (const juce::String& key) const;

    // The whole state blob as JUCE's hosting stores it for a host session.
    juce::MemoryBlock getHostState();
    void setHostState (const juce::MemoryBlock& hostState);

    // The plug-in's own state block, without the hosting's wrapper and the client's trailer.
    juce::MemoryBlock getPluginState();

    // Hands the plug-in exactly these bytes as its own state block, with the client's trailer
    // (bypass state) taken from the current state so that only the plug-in's part changes.
    void setPluginState (const juce::MemoryBlock& pluginBlock);

    // Prepares the instance for processing with a stereo output and the given input layout
    // (stereo unless a test asks for another, such as a disabled input bus). Called by load; call
    // again to change the sample rate, block size or input.
    void prepare (double sampleRate,
                  int blockSize,
                  const juce::AudioChannelSet& input = juce::AudioChannelSet::stereo());
    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }

    // Processes one block in place (any length up to the prepared block size, including zero)
    // and moves the transport on.
    void processBlock (juce::AudioBuffer<float>& buffer);

    // Renders a whole signal through the plug-in in blocks of the prepared size.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input);

    // Lets queued messages (parameter updates to the edit controller, timers) run.
    static void pumpMessages (int milliseconds);

private:
    PluginHost (std::unique_ptr<juce::AudioPluginInstance>, const juce::PluginDescription&);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    HostPlayHead playHead;
    juce::MidiBuffer midi;
    double sampleRate = 0.0;
    int blockSize = 0;
    juce::AudioChannelSet inputLayout = juce::AudioChannelSet::stereo();
    bool prepared = false;
};
