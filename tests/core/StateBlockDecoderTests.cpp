/*
 * Tests StateBlockDecoder on raw state blocks and on their XML text. A block is built from the
 * magic, a little-endian 32-bit length, the text and an optional zero byte. A parameterised suite
 * runs each text both through a full decode and through isAcceptedText, and both must agree with
 * the expected answer. Later tests check that entity and character references are decoded, and
 * that the length field must be nonzero and fit within the bytes given.
 */
#include "core/StateBlockDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The block form around any bytes: magic, little-endian length, the text, a zero byte.
std::string block (const std::string& text, juce::uint32 lengthField, bool zeroByte = true)
{
    std::string result = "VC2!";
    // The lowest byte is written first; a length of 8, for example, gives the bytes 08 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        result += (char) ((lengthField >> shift) & 0xFF);
    result += text;
    if (zeroByte)
        result += '\0';
    return result;
}

// The usual case, where the length field equals the text size exactly.
std::string block (const std::string& text) { return block (text, (juce::uint32) text.size()); }

std::unique_ptr<juce::XmlElement> decode (const std::string& bytes)
{
    return StateBlockDecoder::decode (bytes.data(), (int) bytes.size());
}

std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// A depth of n gives n nested elements; eight levels are accepted and nine are refused.
std::string nested (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); }

// An element of exactly numBytes bytes of text.
std::string stateOfSize (std::size_t numBytes)
{
    const std::string head = "<STATE a=\"", tail = "\"/>";
    // numBytes must be at least the 13 bytes of head and tail. The filler is sized so the whole
    // text is exactly numBytes long.
    return head + std::string (numBytes - head.size() - tail.size(), 'x') + tail;
}

const std::string savedState =
    R"(<?xml version="1.0" encoding="UTF-8"?> <STATE><PARAMETERS><PARAM id="FEED" value="0.5"/>)"
    R"(</PARAMETERS><PROPERTIES/><PRESET PRESET_NAME="INIT" PRESET_MODIFIED="1"/></STATE>)";

struct TextCase
{
    const char* name;
    std::string text;
    bool accepted;
};

// This gives gtest the case name to print, in place of the raw bytes of the parameter.
void PrintTo (const TextCase& c, std::ostream* os) { *os << c.name; }

class StateBlockDecoderText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (StateBlockDecoderText, AcceptsOnlyWellFormedStateShapedXml)
{
    const auto& c = GetParam();
    // A decode succeeds only if the text is accepted, so a non-null result must match the expected
    // answer.
    const auto xml = decode (block (c.text));

    EXPECT_EQ (xml != nullptr, c.accepted);
    EXPECT_EQ (StateBlockDecoder::isAcceptedText (c.text.data(), c.text.size()), c.accepted);
}

// The name lambda turns each case name into a test name, so the names must be valid gtest
// identifiers, which is why they have no spaces. Refused cases cover structure, nesting depth,
// size, attribute syntax, entities and references, UTF-8 validity and control bytes.
INSTANTIATE_TEST_SUITE_P (
    Texts,
    StateBlockDecoderText,
    ::testing::Values (
        TextCase{ "SavedState", savedState, true },
        TextCase{ "WithoutDeclaration", "<STATE/>", true },
        TextCase{ "CommentsAndWhiteSpaceBetweenElements",
                  "<!-- a -->\n<STATE>\r\n\t<PRESET PRESET_NAME='x' />\n<!-- b -->\n</STATE >\n<!-- c -->\n",
                  true },
        TextCase{ "NonAsciiValue",
                  "<STATE><PRESET PRESET_NAME=\"Gr\xC3\xB6\xC3\x9F"
                  "e \xF0\x9F\x8E\xB9\"/></STATE>",
                  true },
        TextCase{ "EightLevels", nested (8), true },
        TextCase{ "LargestText", stateOfSize (StateBlockDecoder::maxTextBytes), true },

        TextCase{ "NineLevels", nested (9), false },
        TextCase{ "ThirtyThousandLevels", nested (30000), false },
        TextCase{ "OneByteTooLong", stateOfSize (StateBlockDecoder::maxTextBytes + 1), false },
        TextCase{ "InstructionInAttributePosition", R"(<STATE><b"<?x?>"/></STATE>)", false },
        TextCase{ "InstructionBeforeText", "<STATE><?x?>text</STATE>", false },
        TextCase{ "InstructionBetweenElements", "<STATE><?x?><PRESET/></STATE>", false },
        TextCase{ "CharacterData", "<STATE>text</STATE>", false },
        TextCase{ "Cdata", "<STATE><![CDATA[x]]></STATE>", false },
        TextCase{ "DocumentType", R"(<!DOCTYPE STATE [<!ENTITY e "<a/>">]><STATE/>)", false },
        TextCase{ "DeclarationNotFirst", R"( <?xml version="1.0"?><STATE/>)", false },
        TextCase{ "DuplicateAttribute", R"(<PARAM id="MAX" value="20000" value="1.5"/>)", false },
        TextCase{ "AttributesWithoutSpace", R"(<STATE a="1"b="2"/>)", false },
        TextCase{ "AttributeWithoutValue", "<STATE a/>", false },
        TextCase{ "UnquotedValue", "<STATE a=1/>", false },
        TextCase{ "UnclosedValue", R"(<STATE a="1/>)", false },
        TextCase{ "LessThanInValue", R"(<STATE a="<"/>)", false },
        TextCase{ "UnknownEntity", R"(<STATE a="&e;"/>)", false },
        TextCase{ "Base64AttributeName", R"(<STATE><PROPERTIES base64:a="-1."/></STATE>)", false },
        TextCase{ "EntityInCapitals", R"(<STATE a="&AMP;"/>)", false },
        TextCase{ "BareAmpersand", R"(<STATE a="a & b"/>)", false },
        TextCase{ "ReferenceToAControlCharacter", R"(<STATE a="&#1;"/>)", false },
        TextCase{ "ReferenceBeyondUnicode", R"(<STATE a="&#x110000;"/>)", false },
        TextCase{ "ReferenceWithoutDigits", R"(<STATE a="&#;"/>)", false },
        TextCase{ "MismatchedEndTag", "<STATE><A></B></STATE>", false },
        TextCase{ "UnclosedElement", "<STATE><PRESET>", false },
        TextCase{ "TwoRoots", "<STATE/><STATE/>", false },
        TextCase{ "SpaceBeforeName", "< STATE/>", false },
        TextCase{ "NonAsciiName", "<ST\xC3\x84TE/>", false },
        TextCase{ "DoubleDashInComment", "<!-- a -- b --><STATE/>", false },
        TextCase{ "ByteOrderMark", "\xEF\xBB\xBF<STATE/>", false },
        TextCase{ "Utf8LeadByteAtTheEnd", "<a>\xF6", false },
        TextCase{ "OverlongUtf8", "<STATE a=\"\xC0\xAF\"/>", false },
        TextCase{ "EncodedSurrogate", "<STATE a=\"\xED\xA0\x80\"/>", false },
        TextCase{ "BeyondUnicode", "<STATE a=\"\xF4\x90\x80\x80\"/>", false },
        TextCase{ "ControlCharacter", "<STATE a=\"\x01\"/>", false },
        TextCase{ "ZeroByteInside", std::string ("<STATE/>\0 ", 10), false }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace

TEST (StateBlockDecoder, ValuesComeThroughDecoded)
{
    // Five named entities, the decimal reference 65 (A) and a hex reference above the 16-bit range
    // must all come through as their characters.
    const auto xml = decode (block (R"(<STATE a="&amp;&lt;&gt;&quot;&apos;&#65;&#x1F3B9;"/>)"));

    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), juce::String::fromUTF8 ("&<>\"'A\xF0\x9F\x8E\xB9"));
}

TEST (StateBlockDecoder, TheLengthFieldMustFitTheBlock)
{
    const std::string text = "<STATE/>";
    const auto length = (juce::uint32) text.size();

    struct Case
    {
        const char* name;
        std::string bytes;
        bool accepted;
    };

    // The zero byte at the end is optional. A length of zero, a length longer than the bytes that
    // follow, the all-ones length, the wrong magic, or a header with no text are all refused.
    const Case cases[] = {
        { "exact", block (text), true },
        { "without the zero byte", block (text, length, false), true },
        { "longer than the block", block (text, length + 1, false), false },
        { "zero", block (text, 0), false },
        { "negative", block (text, 0xFFFFFFFFu), false },
        { "wrong magic", "VC2?" + block (text).substr (4), false },
        { "header only", block ("", length, false), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (decode (c.bytes) != nullptr, c.accepted) << c.name;

    // A null pointer is refused whatever size comes with it.
    EXPECT_EQ (StateBlockDecoder::decode (nullptr, 100), nullptr);
}
