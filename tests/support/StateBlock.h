#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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

// The largest size of a state that a restore still takes, by bisection: takes (size) restores a state
// of that size and says whether it was taken, which holds for taken and not for refused.
inline int largestTakenSize (const std::function<bool (int)>& takes, int taken, int refused)
{
    while (refused - taken > 1)
    {
        const auto middle = (taken + refused) / 2;
        (takes (middle) ? taken : refused) = middle;
    }

    return taken;
}
