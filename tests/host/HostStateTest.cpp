/*
 * Exercises saving and restoring the plug-in's state through a loaded host. Helpers set every
 * parameter to a non-default value, read the saved XML back, edit it and hand it in again through
 * makeStateBlock. The tests check the saved block's layout, how the component state splits into
 * the plug-in block and the client trailer, round trips of the whole host state into fresh
 * instances, and tolerant reading of a lower-case root, a missing value or an unknown ID. They
 * also check the bound on state text and a set of malformed blocks that must leave the state
 * untouched.
 */
#include "HostTestSupport.h"

#include "host/Vst3StateLayout.h"

#include <gtest/gtest.h>

// Saving and restoring through the host. The plug-in's own block is reached by peeling JUCE's
// hosting wrapper and the VST3 client's trailer (Vst3StateLayout); crafted blocks are handed back
// through the same layers, so the plug-in sees exactly the bytes each test builds.

namespace
{
// A non-default setting for every parameter: what the host types (or, for SYNC, whose two
// texts are equal, the normalised value) and the plain value the plug-in then keeps.
struct Setting
{
    const char* id;
    // Null for SYNC, which applyAll then sets through its normalised value of 1.0 instead of
    // through text.
    const char* typed;
    // The plain value that the saved state must hold once the setting is applied; it is compared
    // with nearlyEqual.
    double value;
};

// Sized by numParameters, so a longer list fails to compile; RestoresIntoAFreshInstance looks up
// each entry's id in the saved values with at(), so every id must be one that the plug-in saves.
const Setting allChanged[hosttest::numParameters] = {
    { "VULMS", "4", 4.0 },       { "FEED", "0.5", 0.5 },          { "RATE", "0.25", 0.25 },
    { "SPREAD", "0.1", 0.1 },    { "STEREO", "OFF", 0.0 },        { "VULMAGE", "-3.5", -3.5 },
    { "DRYWET", "60", 60.0 },    { "SYNC", nullptr, 1.0 },        { "RATE_SYNC", "1/4", 10.0 },
    { "SPREAD_SYNC", "2", 6.0 }, { "VULMAGE_SYNC", "1/8", 28.0 }, { "MIN", "100", 100.0 },
    { "MAX", "5000", 5000.0 },   { "PHASE", "-90", -90.0 },
};

void applyAll (PluginHost& host)
{
    for (const auto& s : allChanged)
    {
        // A null text means the top of the normalised range.
        if (s.typed != nullptr)
            host.setFromText (s.id, s.typed);
        else
            host.setNormalised (s.id, 1.0f);
    }
}

// Null when the saved block's text does not parse as XML, so callers assert before they use it.
std::unique_ptr<juce::XmlElement> currentState (PluginHost& host)
{
    return hosttest::readStateBlock (host.getPluginState()).xml;
}

// Null when the state has no PARAMETERS child or no PARAM with this id; the callers dereference
// the result directly, so pass only ids the state holds.
juce::XmlElement* findParam (juce::XmlElement& state, const juce::String& id)
{
    if (auto* parameters = state.getChildByName ("PARAMETERS"))
        return parameters->getChildByAttribute ("id", id);

    return nullptr;
}

juce::String toText (const juce::XmlElement& xml)
{
    // Single-line text, the form that FreshInstanceSavesTheXmlBlockForm expects the plug-in itself
    // to save.
    return xml.toString (juce::XmlElement::TextFormat().singleLine());
}

// Replaces the PRESET properties by restoring the current state with a different PRESET.
void restoreWithPreset (PluginHost& host, const juce::String& name, bool modified)
{
    // Starts from the current save, so every parameter keeps its value and only PRESET is
    // replaced; a fatal ASSERT here returns only from this helper, not from the calling test.
    auto state = currentState (host);
    ASSERT_NE (state, nullptr);
    auto* preset = state->getChildByName ("PRESET");
    ASSERT_NE (preset, nullptr);
    // Clearing first drops a PRESET_MODIFIED flag left by an earlier call when the new preset is
    // not marked modified.
    preset->removeAllAttributes();
    preset->setAttribute ("PRESET_NAME", name);

    if (modified)
        preset->setAttribute ("PRESET_MODIFIED", 1);

    host.setPluginState (hosttest::makeStateBlock (toText (*state)));
}

// Relative tolerance with an absolute floor: for b = 5000 the values may differ by 0.005, while
// for b = 0.25 they may differ by 1e-6.
bool nearlyEqual (double a, double b) { return std::abs (a - b) <= 1e-6 * std::max (1.0, std::abs (b)); }
} // namespace

TEST (HostState, FreshInstanceSavesTheXmlBlockForm)
{
    LOAD_PLUGIN_OR_FAIL (host);

    const auto block = host->getPluginState();
    const auto state = hosttest::readStateBlock (block);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // The block is 4 bytes of magic, a 4-byte length and the text with a trailing zero, so
    // anything over 9 bytes holds at least one byte of text.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length field counts the text alone; a 400-byte block, for example, must carry 391.
    EXPECT_EQ ((size_t) state.lengthField, block.getSize() - 9);
    EXPECT_TRUE (state.endsWithZero);
    // The declaration and the root sit on one line, separated by a single space.
    EXPECT_TRUE (state.text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <STATE>")) << state.text;
    EXPECT_FALSE (state.text.containsAnyOf ("\r\n"));

    ASSERT_NE (state.xml, nullptr);
    ASSERT_TRUE (state.xml->hasTagName ("STATE"));
    EXPECT_EQ (state.xml->getNumAttributes(), 0);
    ASSERT_EQ (state.xml->getNumChildElements(), 3);

    const auto* parameters = state.xml->getChildElement (0);
    const auto* properties = state.xml->getChildElement (1);
    const auto* preset = state.xml->getChildElement (2);
    EXPECT_TRUE (parameters->hasTagName ("PARAMETERS"));
    EXPECT_TRUE (properties->hasTagName ("PROPERTIES"));
    EXPECT_TRUE (preset->hasTagName ("PRESET"));

    // The PARAM children come in ascending order of ID, each with id then value.
    juce::StringArray expectedIds;

    for (const auto& p : hosttest::parameterTable)
        expectedIds.add (p.id);

    // A case-sensitive ascending sort, the order in which the PARAM children must appear.
    expectedIds.sort (false);
    ASSERT_EQ (parameters->getNumChildElements(), hosttest::numParameters);

    for (int i = 0; i < hosttest::numParameters; ++i)
    {
        const auto* param = parameters->getChildElement (i);
        EXPECT_TRUE (param->hasTagName ("PARAM"));
        EXPECT_EQ (param->getAttributeName (0), "id");
        EXPECT_EQ (param->getAttributeName (1), "value");
        EXPECT_EQ (param->getStringAttribute ("id"), expectedIds[i]);
    }

    // Each default is read back through paramValues, which maps an id to its saved text.
    for (const auto& p : hosttest::parameterTable)
        EXPECT_TRUE (nearlyEqual (hosttest::paramValues (*state.xml)[p.id].getDoubleValue(), p.defaultValue))
            << p.id;

    EXPECT_EQ (properties->getNumAttributes(), 0);
    EXPECT_EQ (properties->getNumChildElements(), 0);
    // A fresh instance saves only the name, with no modified flag.
    EXPECT_EQ (preset->getNumAttributes(), 1);
    EXPECT_EQ (preset->getStringAttribute ("PRESET_NAME"), "INIT");
}

TEST (HostState, ComponentStateIsThePluginBlockThenTheClientTrailer)
{
    LOAD_PLUGIN_OR_FAIL (host);

    // Empty when the component state cannot be found inside the host's blob.
    const auto component = Vst3StateLayout::componentStateFromHostState (host->getHostState());
    ASSERT_TRUE (component.has_value());

    const auto parts = Vst3StateLayout::splitComponentState (*component);
    const juce::String marker (Vst3StateLayout::privateDataMarker);
    ASSERT_GT (parts.trailer.getSize(), (size_t) marker.length());
    const auto* trailer = static_cast<const char*> (parts.trailer.getData());
    // The trailer must begin with eight zero bytes and end with the marker text.
    EXPECT_TRUE (std::all_of (trailer, trailer + 8, [] (char c) { return c == 0; }));
    EXPECT_EQ (juce::String::fromUTF8 (trailer + parts.trailer.getSize() - (size_t) marker.length(),
                                       marker.length()),
               marker);
    // The plug-in block and the trailer must cover the whole component state, with nothing left
    // over between them.
    EXPECT_EQ (parts.pluginBlock.getSize() + parts.trailer.getSize(), component->getSize());
    EXPECT_EQ ((size_t) hosttest::readStateBlock (parts.pluginBlock).lengthField,
               parts.pluginBlock.getSize() - 9);
}

TEST (HostState, RestoresIntoAFreshInstance)
{
    LOAD_PLUGIN_OR_FAIL (source);
    // The preset restore comes first, since it rewrites the whole state; applyAll then changes
    // every parameter on top of it.
    restoreWithPreset (*source, "Hall", true);
    applyAll (*source);
    const auto savedBlock = source->getPluginState();
    const auto saved = hosttest::readStateBlock (savedBlock);
    ASSERT_NE (saved.xml, nullptr);

    // The way a host session does it: the whole blob from one instance into a new one.
    LOAD_PLUGIN_OR_FAIL (restored);
    // The whole host blob is passed on, including the wrapper and the trailer, not only the
    // plug-in's own block.
    restored->setHostState (source->getHostState());

    const auto again = hosttest::readStateBlock (restored->getPluginState());
    ASSERT_NE (again.xml, nullptr);
    // Passing false means attribute order counts, so the reloaded save must match element for
    // element and attribute for attribute.
    EXPECT_TRUE (again.xml->isEquivalentTo (saved.xml.get(), false)) << again.text << "\n" << saved.text;

    const auto values = hosttest::paramValues (*again.xml);

    for (const auto& s : allChanged)
    {
        EXPECT_TRUE (nearlyEqual (values.at (s.id).getDoubleValue(), s.value))
            << s.id << " " << values.at (s.id);
        // The displayed texts must agree as well as the stored values.
        EXPECT_EQ (*restored->getText (s.id), *source->getText (s.id)) << s.id;
    }

    const auto* preset = again.xml->getChildByName ("PRESET");
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getStringAttribute ("PRESET_NAME"), "Hall");
    EXPECT_EQ (preset->getStringAttribute ("PRESET_MODIFIED"), "1");
}

TEST (HostState, PresetWithoutModifiedFlagRemovesIt)
{
    LOAD_PLUGIN_OR_FAIL (host);
    restoreWithPreset (*host, "Hall", true);
    // The second restore carries no flag, so the flag set by the first must not survive it.
    restoreWithPreset (*host, "Room", false);

    const auto state = currentState (*host);
    ASSERT_NE (state, nullptr);
    const auto* preset = state->getChildByName ("PRESET");
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getStringAttribute ("PRESET_NAME"), "Room");
    EXPECT_FALSE (preset->hasAttribute ("PRESET_MODIFIED"));
}

TEST (HostState, AcceptsLowerCaseRoot)
{
    LOAD_PLUGIN_OR_FAIL (host);
    auto state = currentState (*host);
    ASSERT_NE (state, nullptr);
    state->setTagName ("state");
    // FEED is always present in a fresh save, so the lookup result is used without a check.
    findParam (*state, "FEED")->setAttribute ("value", 0.9);

    host->setPluginState (hosttest::makeStateBlock (toText (*state)));

    EXPECT_NEAR (hosttest::savedValue (*host, "FEED"), 0.9, 1e-6);
    // The plug-in's text for FEED ends in a space.
    EXPECT_EQ (*host->getText ("FEED"), "0.90 ");
    // Whatever case the restored root had, the plug-in saves it in upper case.
    EXPECT_TRUE (currentState (*host)->hasTagName ("STATE"));
}

TEST (HostState, ParamWithoutValueTakesDefaultAndUnknownIdIsKept)
{
    LOAD_PLUGIN_OR_FAIL (host);
    applyAll (*host);
    auto state = currentState (*host);
    ASSERT_NE (state, nullptr);

    // FEED loses its value attribute, while VULMS keeps its changed value of 4, which shows that
    // only the bare PARAM falls back to its default.
    findParam (*state, "FEED")->removeAttribute ("value");
    auto* unknown = state->getChildByName ("PARAMETERS")->createNewChildElement ("PARAM");
    unknown->setAttribute ("id", "NOT_A_PARAMETER");
    unknown->setAttribute ("value", 3);

    host->setPluginState (hosttest::makeStateBlock (toText (*state)));

    const auto saved = currentState (*host);
    ASSERT_NE (saved, nullptr);
    const auto values = hosttest::paramValues (*saved);

    EXPECT_NEAR (values.at ("FEED").getDoubleValue(), 0.0, 1e-9);
    EXPECT_EQ (*host->getText ("FEED"), "0.00 ");
    EXPECT_NEAR (values.at ("VULMS").getDoubleValue(), 4.0, 1e-9);
    // An unknown PARAM survives the restore and is saved again with its own text.
    ASSERT_EQ (values.count ("NOT_A_PARAMETER"), 1u);
    EXPECT_EQ (values.at ("NOT_A_PARAMETER"), "3");

    for (const auto& p : hosttest::parameterTable)
        EXPECT_EQ (values.count (p.id), 1u) << p.id;
}

namespace
{
// The most XML text a restore reads; a state whose save would be longer is refused.
constexpr juce::uint32 largestStateText = 64 * 1024;

// The PROPERTIES attribute holds entity references and non-ASCII bytes, so even the base save
// already carries escaped text; the name is appended inside PRESET_NAME.
juce::MemoryBlock stateWithName (const juce::String& name)
{
    return hosttest::makeStateBlock (
        juce::String::fromUTF8 (R"(<STATE><PARAMETERS><PARAM id="FEED" value="0.5"/></PARAMETERS>)"
                                R"(<PROPERTIES note="&gt;&amp;&#x1F3B9;)"
                                "\xE4\xB8\xAD"
                                R"("/><PRESET PRESET_NAME=")")
        + name + "\"/></STATE>");
}

// Repeats a two-byte UTF-8 character, so the input grows by two bytes per repeat while the save
// grows by more.
juce::String latinName (int length)
{
    return juce::String::repeatedString (juce::String::fromUTF8 ("\xC3\xA9"), length);
}
} // namespace

// The writer escapes characters that a restore reads plainly ("é" is saved as "&#233;"), so a save
// can be three times as long as the block it came from.
TEST (HostState, ALongNonAsciiNameSavesIntoABlockThatLoadsAgain)
{
    LOAD_PLUGIN_OR_FAIL (source);

    // As many characters as the save has room for.
    source->setPluginState (stateWithName ({}));
    // The save length with an empty name, the fixed part of every later save.
    const auto base = hosttest::readStateBlock (source->getPluginState()).lengthField;
    source->setPluginState (stateWithName (latinName (1)));
    // How much one more character adds to the save; the assertion requires more than the two bytes
    // it takes in the input.
    const auto perCharacter = hosttest::readStateBlock (source->getPluginState()).lengthField - base;
    ASSERT_GT (perCharacter, 2u);
    // The most characters that fit within the bound: with a base of 300 and 6 bytes per character,
    // this gives (65536 − 300) / 6 = 10872.
    const auto length = (int) ((largestStateText - base) / perCharacter);

    source->setPluginState (stateWithName (latinName (length)));
    const auto saved = hosttest::readStateBlock (source->getPluginState());
    ASSERT_NE (saved.xml, nullptr);
    // A save built this close to the bound must still not exceed it.
    EXPECT_LE (saved.lengthField, largestStateText);
    EXPECT_EQ (saved.xml->getChildByName ("PRESET")->getStringAttribute ("PRESET_NAME"), latinName (length));
    EXPECT_EQ (*source->getText ("FEED"), "0.50 ");

    // The way a host session does it: the whole blob from one instance into a new one.
    LOAD_PLUGIN_OR_FAIL (restored);
    restored->setHostState (source->getHostState());
    const auto again = hosttest::readStateBlock (restored->getPluginState());
    EXPECT_EQ (again.text, saved.text);
    EXPECT_EQ (*restored->getText ("FEED"), "0.50 ");

    // A name whose save would not load again (20,000 characters, about 120 KB once escaped) is
    // refused as a whole rather than played and then lost at the next load.
    const auto before = restored->getPluginState();
    restored->setPluginState (stateWithName (latinName (20000)));
    // A refused restore leaves the saved block byte for byte as it was.
    EXPECT_EQ (restored->getPluginState(), before);
    EXPECT_EQ (*restored->getText ("FEED"), "0.50 ");
}

// Blocks the plug-in must ignore. Each carries a state that would change FEED and the preset name
// if it were read, so "nothing changed" is a real check.
struct RejectedBlock
{
    const char* name;
    // Builds the bad block from the text of a valid but changed state, so a block that was read
    // anyway would show the change.
    juce::MemoryBlock (*make) (const juce::String& validText);
};

void PrintTo (const RejectedBlock& block, std::ostream* os) { *os << block.name; }

class HostRejectedState : public ::testing::TestWithParam<RejectedBlock>
{
};

TEST_P (HostRejectedState, ChangesNothing)
{
    LOAD_PLUGIN_OR_FAIL (host);
    // Non-default values and a modified preset mean that a rejection cannot be mistaken for a
    // reset to defaults.
    host->setFromText ("FEED", "0.5");
    host->setFromText ("VULMS", "4");
    restoreWithPreset (*host, "Kept", true);
    const auto before = host->getPluginState();

    auto changed = hosttest::readStateBlock (before).xml;
    ASSERT_NE (changed, nullptr);
    // Both FEED and the preset name change, so reading either part of the block would show in the
    // save.
    findParam (*changed, "FEED")->setAttribute ("value", -0.7);
    changed->getChildByName ("PRESET")->setAttribute ("PRESET_NAME", "Changed");

    host->setPluginState (GetParam().make (toText (*changed)));

    // Both the whole saved block and FEED's displayed text must be unchanged.
    EXPECT_EQ (host->getPluginState(), before);
    EXPECT_EQ (*host->getText ("FEED"), "0.50 ");
}

INSTANTIATE_TEST_SUITE_P (
    Blocks,
    HostRejectedState,
    ::testing::Values (
        RejectedBlock{ "FourBytes", [] (const juce::String&) { return juce::MemoryBlock ("VC2!", 4); } },
        RejectedBlock{ "HeaderOnly",
                       [] (const juce::String& text)
                       {
                           auto block = hosttest::makeStateBlock (text);
                           // Keeps only the magic and the length field, with none of the text the
                           // length promises.
                           block.setSize (8);
                           return block;
                       } },
        RejectedBlock{ "WrongMagic",
                       [] (const juce::String& text) {
                           // The length matches the text, but the 4-byte magic differs.
                           return hosttest::makeStateBlock (
                               text, (juce::int32) text.getNumBytesAsUTF8(), "VC2?");
                       } },
        RejectedBlock{ "ZeroLength",
                       [] (const juce::String& text) { return hosttest::makeStateBlock (text, 0); } },
        RejectedBlock{ "NegativeLength",
                       [] (const juce::String& text) { return hosttest::makeStateBlock (text, -1); } },
        RejectedBlock{ "NotXml",
                       [] (const juce::String&)
                       { return hosttest::makeStateBlock ("FEED=-0.7 PRESET_NAME=Changed"); } },
        RejectedBlock{ "TruncatedXml",
                       [] (const juce::String& text) {
                           // The closing root tag is cut off, so the text no longer parses.
                           return hosttest::makeStateBlock (
                               text.upToLastOccurrenceOf ("</STATE>", false, false));
                       } },
        RejectedBlock{ "OtherRoot",
                       [] (const juce::String& text)
                       { return hosttest::makeStateBlock (text.replace ("STATE>", "OTHER>")); } }),
    [] (const auto& info) { return std::string (info.param.name); });
