#pragma once

#include <juce_core/juce_core.h>

// The framework's state block around any text, byte for byte: "VC2!", the text's length in bytes as a
// 32-bit little-endian number, the UTF-8 text and a zero byte. Hosts hand such blocks back for a
// restore, also with text that the plug-in's own writer never produces (characters unescaped, single
// quotes), so the text goes in as it is rather than through an XML element.
inline juce::MemoryBlock stateBlockOf (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}
