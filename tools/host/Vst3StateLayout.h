#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// How a JUCE-built VST3 plug-in's own state block travels through JUCE's VST3 hosting.
//
// The host instance's getStateInformation returns neither the plug-in's block nor the VST3
// component state, but an XML wrapper in JUCE's binary form ("VC2!", length, text, zero byte):
// <VST3PluginState><IComponent>base64</IComponent>[<IEditController>base64</IEditController>]
// </VST3PluginState>. The IComponent stream is what the plug-in's VST3 client wrote: the
// plug-in's own block followed by the client's private trailer (8 zero bytes, a serialised
// "JUCEPrivateData" value tree holding the bypass flag, its size as a 64-bit little-endian
// number, and the text "JUCEPrivateData"). These helpers peel and re-wrap those layers so that
// tests and tools can read and write exactly the bytes the plug-in itself produces and accepts.
class Vst3StateLayout
{
public:
    // The IComponent stream inside a host state blob, or nothing if the blob has none.
    static std::optional<juce::MemoryBlock> componentStateFromHostState (const juce::MemoryBlock& hostState);

    // A host state blob carrying the given IComponent stream (and no edit-controller state).
    static juce::MemoryBlock hostStateFromComponentState (const juce::MemoryBlock& componentState);

    struct ComponentParts
    {
        juce::MemoryBlock pluginBlock; // what the plug-in's getStateInformation wrote
        juce::MemoryBlock trailer;     // the client's private data; empty if absent
    };

    // Splits an IComponent stream the way the VST3 client does before it restores.
    static ComponentParts splitComponentState (const juce::MemoryBlock& componentState);

    static juce::MemoryBlock joinComponentState (const ComponentParts& parts);

    // True if the data starts with JUCE's "VC2!" XML wrapper.
    static bool hasXmlBinaryMagic (const juce::MemoryBlock& data);

    static const char* const privateDataMarker;
};
