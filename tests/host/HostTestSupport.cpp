/*
 * Helpers shared by the host tests: the expected parameter table, finding and loading the built
 * bundle, and taking the plug-in's saved state apart. readStateBlock splits a block into its
 * header fields, its text and the parsed XML. paramValues turns that XML into an id-to-value map.
 * savedValue chains getPluginState, readStateBlock and paramValues to read one parameter, and
 * gives NaN when a step finds nothing. makeStateBlock builds blocks in the same layout so that
 * tests can hand crafted states back to the plug-in.
 */
#include "HostTestSupport.h"

namespace hosttest
{
// A default text ends in a space when no unit follows the number, as in "2.00 " for VULMS.
const ExpectedParameter parameterTable[numParameters] = {
    { "VULMS", "vulms", "2.00 ", 2.0 },
    { "FEED", "feed", "0.00 ", 0.0 },
    { "RATE", "rate", "0.10 hz", 0.1 },
    { "SPREAD", "variation", "0.04 hz", 0.04 },
    { "STEREO", "stereo", "ON ", 1.0 },
    { "VULMAGE", "vulmifier", "0.00 hz", 0.0 },
    { "DRYWET", "dry/wet", "100.00 %", 100.0 },
    { "SYNC", "sync", "sync ", 0.0 },
    { "RATE_SYNC", "rate (sync)", "16 ", 0.0 },
    { "SPREAD_SYNC", "variation (sync)", "16 ", 0.0 },
    { "VULMAGE_SYNC", "vulmifier (sync)", "0 ", 15.0 },
    { "MIN", "min", "20.00 hz", 20.0 },
    { "MAX", "max", "20000.00 hz", 20000.0 },
    { "PHASE", "phase", "0.00 degrees", 0.0 },
};

juce::File bundlePath()
{
    // With an empty fallback, an unset variable reads as an empty string, and the path compiled in
    // as VULMER_VST3_BUNDLE is used instead.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("VULMER_VST3", {});
    return juce::File (fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (VULMER_VST3_BUNDLE));
}

std::unique_ptr<PluginHost> loadPlugin (juce::String& error, double sampleRate, int blockSize)
{
    return PluginHost::load (bundlePath(), sampleRate, blockSize, error);
}

StateBlock readStateBlock (const juce::MemoryBlock& block)
{
    StateBlock result;
    const auto size = block.getSize();
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // Nine bytes is the smallest block that holds the four magic bytes, the four-byte length and
    // the closing zero. A shorter block returns every field at its default, with xml null.
    if (size < 9)
        return result;

    result.hasMagic = std::memcmp (bytes, "VC2!", 4) == 0;
    // The length field is read even when the magic does not match, so a test can compare it with
    // the text's byte count for any block.
    result.lengthField = juce::ByteOrder::littleEndianInt (bytes + 4);
    result.endsWithZero = bytes[size - 1] == 0;
    // The text is taken from the bytes between the header and the last byte, not from lengthField,
    // so a wrong length field still leaves the text readable. For example, a 20-byte block gives
    // 11 bytes of text.
    result.text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) size - 9);
    // parseXML returns null for text that is not well-formed XML, and savedValue then answers NaN.
    result.xml = juce::parseXML (result.text);
    return result;
}

juce::MemoryBlock makeStateBlock (const juce::String& text, juce::int32 lengthField, const char* magic)
{
    juce::MemoryOutputStream out;
    out.write (magic, 4);
    out.writeInt (lengthField); // little-endian
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // The trailing zero matches readStateBlock's endsWithZero check. The explicit lengthField may
    // disagree with the text, so tests can build blocks with a bad header.
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock makeStateBlock (const juce::String& text)
{
    // Here the length field is the UTF-8 byte count, so a two-byte character such as "é" counts as
    // 2.
    return makeStateBlock (text, (juce::int32) text.getNumBytesAsUTF8());
}

std::map<juce::String, juce::String> paramValues (const juce::XmlElement& state)
{
    std::map<juce::String, juce::String> values;

    // A state without a PARAMETERS child gives an empty map. If an id appears twice, the value of
    // the later PARAM wins.
    if (const auto* parameters = state.getChildByName ("PARAMETERS"))
        for (const auto* param : parameters->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");

    return values;
}

double savedValue (PluginHost& host, const juce::String& parameterId)
{
    const auto block = readStateBlock (host.getPluginState());

    if (block.xml == nullptr)
        return std::numeric_limits<double>::quiet_NaN();

    const auto values = paramValues (*block.xml);
    const auto it = values.find (parameterId);
    // A missing id gives NaN, which compares unequal to every value, so it can never match an
    // expected default of 0.
    return it != values.end() ? it->second.getDoubleValue() : std::numeric_limits<double>::quiet_NaN();
}
} // namespace hosttest
