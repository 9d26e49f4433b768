/*
 * Checks a saved-state block before any XML parser sees it. The block is an eight-byte header (a
 * fixed magic number, then a little-endian text length) followed by that many bytes of XML text.
 * decode checks the header against the block size. isAcceptedText then applies a strict UTF-8 and
 * XML-character check, followed by one non-recursive MarkupScanner pass. Only text that passes
 * both reaches juce::parseXML; any failure gives null.
 */
#include "core/StateBlockDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
constexpr std::uint32_t blockMagic = 0x21324356; // "VC2!" read as a little-endian number
// The header is four magic bytes followed by four length bytes.
constexpr std::size_t headerBytes = 8;
// readAttribute refuses any attribute name that starts with this text.
constexpr std::string_view base64Prefix = "base64:";

bool isXmlChar (std::uint32_t c)
{
    // Allows tab, newline and carriage return, and excludes the other control characters, the
    // surrogate range and U+FFFE/U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut short;
// every code point must also be a character XML allows.
bool isXmlCharactersInUtf8 (const unsigned char* text, std::size_t numBytes)
{
    std::size_t i = 0;

    while (i < numBytes)
    {
        const std::uint32_t lead = text[i];
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t minimum = 0;

        // Example: C3 A9 builds (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so it passes.
        // C0 and C1 are refused outright because they could only start overlong forms. The minimum
        // rejects overlong E0/F0 forms. isXmlChar rejects decoded surrogates and anything F4
        // produces above U+10FFFF.
        if (lead < 0x80)
        {
            length = 1;
            codePoint = lead;
        }
        else if (lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
            codePoint = lead & 0x1F;
            minimum = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            codePoint = lead & 0x0F;
            minimum = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            codePoint = lead & 0x07;
            minimum = 0x10000;
        }
        else
        {
            return false;
        }

        // Written as a subtraction so i + length cannot overflow; i < numBytes keeps the
        // subtraction from wrapping.
        if (length > numBytes - i)
            return false;

        for (std::size_t k = 1; k < length; ++k)
        {
            const std::uint32_t continuation = text[i + k];

            if ((continuation & 0xC0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (continuation & 0x3F);
        }

        if (codePoint < minimum || !isXmlChar (codePoint))
            return false;

        i += length;
    }

    return true;
}

// The markup check. All markup is ASCII; other bytes (already checked as UTF-8) may appear only
// inside attribute values and comments. Elements are tracked on a stack of at most maxDepth
// names, so nothing here recurses.
class MarkupScanner
{
public:
    MarkupScanner (const char* textToScan, std::size_t numBytes)
        : text (textToScan, numBytes)
    {
    }

    // Order: an optional declaration, misc, exactly one root element, then elements until every
    // open one is closed, then trailing misc and the end of the text.
    bool scan()
    {
        // The declaration needs white space after "<?xml". Any other "<?" falls through to
        // readStartTag, which fails on the '?'.
        if (startsWith ("<?xml") && isSpace (peek (5)) && !skipDeclaration())
            return false;

        if (!skipMisc() || !startsWith ("<"))
            return false;

        ++pos;
        if (!readStartTag())
            return false;

        // depth counts the open elements. A self-closing root leaves it at zero, so the loop is
        // skipped.
        while (depth > 0)
        {
            if (!skipMisc())
                return false;

            if (startsWith ("</"))
            {
                pos += 2;
                if (!readEndTag())
                    return false;
            }
            else if (startsWith ("<") && isNameStart (peek (1)))
            {
                ++pos;
                if (!readStartTag())
                    return false;
            }
            else
            {
                // Character data, CDATA, instructions and declarations have no place in a state.
                return false;
            }
        }

        // After the root, only white space and comments may follow.
        return skipMisc() && pos == text.size();
    }

private:
    std::string_view text;
    std::size_t pos = 0;
    int depth = 0;
    // Views into the scanned text, holding the open element names innermost last; they are valid
    // only while that text lives.
    std::array<std::string_view, StateBlockDecoder::maxDepth> openNames{};
    std::vector<std::string_view> attributeNames;

    // Past the end this returns '\0'. No check expects that character, so scanning fails instead
    // of reading out of range.
    char peek (std::size_t offset) const { return pos + offset < text.size() ? text[pos + offset] : '\0'; }
    bool startsWith (std::string_view s) const { return text.substr (pos, s.size()) == s; }

    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    static bool isNameStart (char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
    }

    static bool isNameChar (char c)
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    static bool isDecimalDigit (char c) { return c >= '0' && c <= '9'; }

    static int hexDigitValue (char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool skipSpace()
    {
        const auto start = pos;
        while (pos < text.size() && isSpace (text[pos]))
            ++pos;
        return pos > start;
    }

    // Returns an empty view without moving pos when no name starts here. Names are ASCII only.
    std::string_view readName()
    {
        const auto start = pos;
        if (!isNameStart (peek (0)))
            return {};

        while (pos < text.size() && isNameChar (text[pos]))
            ++pos;

        return text.substr (start, pos - start);
    }

    // "<?xml" followed by white space, up to the first "?>"; no markup inside.
    bool skipDeclaration()
    {
        const auto end = text.find ("?>", pos + 5);
        if (end == std::string_view::npos)
            return false;

        const auto body = text.substr (pos + 5, end - pos - 5);
        if (body.find_first_of ("<>&") != std::string_view::npos)
            return false;

        pos = end + 2;
        return true;
    }

    // White space and comments. A comment may not hold "--" before its end.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();

            if (!startsWith ("<!--"))
                return true;

            // The first "--" after the opener must be followed by '>'. For example "<!-- a -- b
            // -->" is refused.
            const auto dashes = text.find ("--", pos + 4);
            if (dashes == std::string_view::npos || peek (dashes + 2 - pos) != '>')
                return false;

            pos = dashes + 3;
        }
    }

    bool readStartTag()
    {
        // Checked before the push, so openNames[depth] stays inside the array.
        if (depth >= StateBlockDecoder::maxDepth)
            return false;

        const auto name = readName();
        if (name.empty())
            return false;

        // Duplicate attribute names are checked per element, so the list restarts for each tag.
        attributeNames.clear();

        for (;;)
        {
            const auto spaced = skipSpace();

            if (startsWith ("/>"))
            {
                pos += 2;
                return hasUniqueAttributeNames();
            }

            if (startsWith (">"))
            {
                ++pos;
                openNames[(std::size_t) depth++] = name;
                return hasUniqueAttributeNames();
            }

            // Each attribute must be preceded by white space, so <a b="1"c="2"> is refused.
            if (!spaced || !readAttribute())
                return false;
        }
    }

    bool readAttribute()
    {
        const auto name = readName();
        if (name.empty() || name.substr (0, base64Prefix.size()) == base64Prefix)
            return false;

        attributeNames.push_back (name);
        skipSpace();

        if (peek (0) != '=')
            return false;

        ++pos;
        skipSpace();

        const auto quote = peek (0);
        if (quote != '"' && quote != '\'')
            return false;

        ++pos;

        // '<' is refused in values and '&' must start a valid reference. Any other byte, including
        // '>' and the other quote, passes.
        while (pos < text.size() && text[pos] != quote)
        {
            if (text[pos] == '<')
                return false;

            if (text[pos] == '&')
            {
                if (!readReference())
                    return false;
            }
            else
            {
                ++pos;
            }
        }

        if (pos == text.size())
            return false;

        ++pos;
        return true;
    }

    // One of the five predefined entities or a character reference to a character XML allows.
    // Longer digit strings than any character needs are refused, as the framework's reader
    // refuses them too.
    bool readReference()
    {
        ++pos;

        for (const auto entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (entity))
            {
                pos += std::strlen (entity);
                return true;
            }
        }

        if (peek (0) != '#')
            return false;

        ++pos;
        const auto hex = peek (0) == 'x';
        if (hex)
            ++pos;

        // Six hex or seven decimal digits are enough for U+10FFFF (1114111). The cap also keeps
        // codePoint far below the uint32 limit. Only a lowercase 'x' marks hex.
        const std::size_t maxDigits = hex ? 6 : 7;
        std::uint32_t codePoint = 0;
        std::size_t digits = 0;

        while (pos < text.size() && text[pos] != ';')
        {
            const auto c = text[pos];
            const auto value = hex ? hexDigitValue (c) : (isDecimalDigit (c) ? c - '0' : -1);

            if (value < 0 || ++digits > maxDigits)
                return false;

            codePoint = codePoint * (hex ? 16u : 10u) + (std::uint32_t) value;
            ++pos;
        }

        // For example "&#x41;" gives 0x41 and passes, "&#;" fails for having no digits, and "&#0;"
        // fails isXmlChar.
        if (pos == text.size() || digits == 0 || !isXmlChar (codePoint))
            return false;

        ++pos;
        return true;
    }

    bool hasUniqueAttributeNames()
    {
        // Sorting the views compares their contents, so equal names end up adjacent.
        std::sort (attributeNames.begin(), attributeNames.end());
        return std::adjacent_find (attributeNames.begin(), attributeNames.end()) == attributeNames.end();
    }

    bool readEndTag()
    {
        const auto name = readName();
        skipSpace();

        // scan calls this only while depth > 0, so the index is valid. The name must match the
        // innermost open element, and white space before '>' is allowed.
        if (name.empty() || name != openNames[(std::size_t) depth - 1] || peek (0) != '>')
            return false;

        ++pos;
        --depth;
        return true;
    }
};
} // namespace

bool StateBlockDecoder::isAcceptedText (const char* text, std::size_t numBytes)
{
    // The cheap length bounds come first, then the byte-level check, then the markup scan; each
    // runs only if the previous one passed.
    return numBytes > 0 && numBytes <= maxTextBytes
           && isXmlCharactersInUtf8 (reinterpret_cast<const unsigned char*> (text), numBytes)
           && MarkupScanner (text, numBytes).scan();
}

std::unique_ptr<juce::XmlElement> StateBlockDecoder::decode (const void* data, int sizeInBytes)
{
    // At least one text byte must follow the header.
    if (data == nullptr || sizeInBytes <= (int) headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != blockMagic)
        return {};

    // Read as signed, so a length with its top bit set turns negative and is refused below.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    // The text must fit inside the block. Any bytes after it are ignored.
    if (length <= 0 || (std::size_t) length > (std::size_t) sizeInBytes - headerBytes)
        return {};

    const auto* text = bytes + headerBytes;

    if (!isAcceptedText (text, (std::size_t) length))
        return {};

    // Validation passing does not guarantee a tree: parseXML can still return null, which callers
    // must handle.
    return juce::parseXML (juce::String::fromUTF8 (text, length));
}
