#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Turns the block a host hands back for a restore ("VC2!", the text length as a 32-bit
// little-endian number, the UTF-8 XML text, a zero byte) into its root XML element.
//
// A host restores whatever its session file holds, damaged or hand-edited, and the framework's XML
// reader is not safe on arbitrary text: it can loop for ever on markup where an attribute belongs,
// read past the end of an incomplete UTF-8 sequence, and recurses once per nesting level. So the
// text is first checked by a small iterative scanner, in one pass over at most maxTextBytes bytes,
// and only text that passes reaches the reader. The scanner accepts well-formed XML of the shape a
// saved state has, and nothing the reader handles badly:
// - the length field must fit inside the block, and the text must be valid UTF-8 made of XML
//   characters only (so no zero byte inside it);
// - an optional XML declaration at the very start, one root element, comments and white space
//   between elements; no document type declaration (entity definitions), no other processing
//   instruction, no character data and no CDATA (a state keeps everything in attributes, and the
//   reader mishandles instructions between text);
// - ASCII names, matching end tags, unique attribute names per element, quoted attribute values
//   without '<' and with only the five predefined entities and character references;
// - no attribute name beginning with "base64:": the framework's tree conversion takes such a value
//   as binary data of whatever size its text announces (gigabytes, or a negative size that throws);
// - elements nested at most maxDepth deep.
//
// maxTextBytes bounds the text a restore reads and, through the state manager, every text a save
// writes: a restore takes a state only if its longest possible save fits (see StateManager::setState).
class StateBlockDecoder
{
public:
    // A real state is under 2 KB and three elements deep. The limit is 64 KB of text plus the most
    // that later changes of a restored state can add to its save: each of the 14 parameter values
    // going from its shortest text ("0.0") to its longest (23 characters), and the modified flag
    // (' PRESET_MODIFIED="1"'). So every state saved within 64 KB still restores.
    static constexpr std::size_t saveGrowthBytes = 14 * (23 - 3) + 20;
    static constexpr std::size_t maxTextBytes = 64 * 1024 + saveGrowthBytes;
    static constexpr int maxDepth = 8;

    // The root element of the block's text, or null if the block or its text is refused.
    static std::unique_ptr<juce::XmlElement> decode (const void* data, int sizeInBytes);

    // Whether these bytes may be handed to the framework's XML reader.
    static bool isAcceptedText (const char* text, std::size_t numBytes);
};
