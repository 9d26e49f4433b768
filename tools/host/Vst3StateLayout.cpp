/*
 * Converts between a JUCE VST3 host's state blob and the plug-in's own bytes. Typical use:
 * componentStateFromHostState, then splitComponentState, read or change pluginBlock, then
 * joinComponentState and hostStateFromComponentState.
 */
#include "host/Vst3StateLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

const char* const Vst3StateLayout::privateDataMarker = "JUCEPrivateData";

namespace
{
const juce::String wrapperTag{ "VST3PluginState" };
const juce::String componentTag{ "IComponent" };
} // namespace

std::optional<juce::MemoryBlock>
Vst3StateLayout::componentStateFromHostState (const juce::MemoryBlock& hostState)
{
    // Yields null unless the data is in JUCE's binary XML form.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml == nullptr || !xml->hasTagName (wrapperTag))
        return std::nullopt;

    const auto* component = xml->getChildByName (componentTag);

    if (component == nullptr)
        return std::nullopt;

    juce::MemoryBlock stream;

    // getAllSubText joins the element's text; malformed base64 yields nothing.
    if (!stream.fromBase64Encoding (component->getAllSubText()))
        return std::nullopt;

    return stream;
}

juce::MemoryBlock Vst3StateLayout::hostStateFromComponentState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement wrapper (wrapperTag);
    // Only the IComponent child is written.
    wrapper.createNewChildElement (componentTag)->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (wrapper, hostState);
    return hostState;
}

Vst3StateLayout::ComponentParts Vst3StateLayout::splitComponentState (const juce::MemoryBlock& componentState)
{
    // Mirrors the client: the marker at the very end, the private data size in the 8 bytes before
    // it, the private data before that, and 8 bytes of zeros that separate it from the block.
    const auto markerSize = std::strlen (privateDataMarker);
    const auto size = componentState.getSize();
    const auto* bytes = static_cast<const char*> (componentState.getData());

    // The stream must hold the marker and the size field before either is read.
    if (size >= markerSize + sizeof (juce::uint64)
        && std::memcmp (bytes + size - markerSize, privateDataMarker, markerSize) == 0)
    {
        juce::uint64 privateSize = 0;
        std::memcpy (&privateSize, bytes + size - markerSize - sizeof (juce::uint64), sizeof (privateSize));
        // The size is stored little-endian, so it is swapped on big-endian machines.
        privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);

        // Separator, private data, size field and marker; a private size of 100 with the 15-byte
        // marker gives 100 + 15 + 16 = 131 bytes.
        const auto trailerSize = privateSize + markerSize + 2 * sizeof (juce::uint64);

        // A size field claiming more than the stream holds is treated as no trailer.
        if (trailerSize <= size)
        {
            const auto blockSize = (size_t) (size - trailerSize);
            return { juce::MemoryBlock (bytes, blockSize),
                     juce::MemoryBlock (bytes + blockSize, trailerSize) };
        }
    }

    // Without a plausible trailer the whole stream counts as the plug-in's block.
    return { componentState, {} };
}

juce::MemoryBlock Vst3StateLayout::joinComponentState (const ComponentParts& parts)
{
    // Appending the trailer unchanged reproduces the split stream byte for byte.
    auto joined = parts.pluginBlock;
    joined.append (parts.trailer.getData(), parts.trailer.getSize());
    return joined;
}

bool Vst3StateLayout::hasXmlBinaryMagic (const juce::MemoryBlock& data)
{
    // Only the first four bytes are checked, not the length or text that follow.
    return data.getSize() >= 4 && std::memcmp (data.getData(), "VC2!", 4) == 0;
}
