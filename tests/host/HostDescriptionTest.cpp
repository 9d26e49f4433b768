/*
 * Checks what a VST3 host learns from the built bundle before playing. One test scans the bundle
 * file for its description; the others load an instance and check buses, MIDI flags and tail
 * length, the accepted bus layouts, the order, ids and default texts of the parameters followed by
 * bypass, text truncation, typed-text entry, the frequency mapping and the program list. Program
 * lists are read through the component's unit interface by a visitor passed to the instance's
 * extensions, with one name list per program list.
 */
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

// What a VST3 host sees of the built bundle before it plays anything: identity, buses, accepted
// layouts, the parameter list with its default texts, text entry and the program list.

TEST (HostDescription, ListsOneStereoEffectByKestro)
{
    // Scans the bundle file for the plug-in types it declares without loading an instance; exactly
    // one is expected.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, hosttest::bundlePath().getFullPathName());

    ASSERT_EQ (types.size(), 1);
    const auto& type = *types[0];
    EXPECT_EQ (type.name, "vulmer");
    EXPECT_EQ (type.manufacturerName, "kestro");
    EXPECT_EQ (type.version, "1.0.0");
    // Checked with contains because the category text may list several categories.
    EXPECT_TRUE (type.category.contains ("Fx")) << type.category;
    EXPECT_EQ (type.pluginFormatName, "VST3");
    EXPECT_FALSE (type.isInstrument);
    EXPECT_EQ (type.numInputChannels, 2);
    EXPECT_EQ (type.numOutputChannels, 2);
}

TEST (HostDescription, HasStereoBusesNoMidiAndTenSecondTail)
{
    LOAD_PLUGIN_OR_FAIL (host);
    auto& plugin = host->getInstance();

    EXPECT_FALSE (plugin.acceptsMidi());
    EXPECT_FALSE (plugin.producesMidi());
    EXPECT_FALSE (plugin.isMidiEffect());
    EXPECT_DOUBLE_EQ (plugin.getTailLengthSeconds(), 10.0);

    ASSERT_EQ (plugin.getBusCount (true), 1);
    ASSERT_EQ (plugin.getBusCount (false), 1);
    EXPECT_EQ (plugin.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (HostDescription, AcceptsOnlyStereoInAndOut)
{
    LOAD_PLUGIN_OR_FAIL (host);

    // Mono and stereo are the only sets tried; of the four pairings, stereo in and stereo out is
    // the only one that must be accepted.
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // A disabled input bus is not among these: JUCE's VST3 client lets a host switch buses on and
    // off whatever the plug-in's layout check says, so only channel counts reach the plug-in.
    const struct
    {
        juce::AudioChannelSet input, output;
        bool accepted;
    } cases[] = {
        { stereo, stereo, true },
        { mono, stereo, false },
        { stereo, mono, false },
        { mono, mono, false },
    };

    // The input and output descriptions are printed so a failure shows which pairing went wrong.
    for (const auto& c : cases)
        EXPECT_EQ (host->supportsLayout (c.input, c.output), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
}

TEST (HostDescription, ListsTheFourteenParametersThenBypass)
{
    LOAD_PLUGIN_OR_FAIL (host);
    const auto parameters = host->getParameters();

    // One more than the table's count, because bypass follows the table's parameters.
    ASSERT_EQ ((int) parameters.size(), hosttest::numParameters + 1);

    for (int i = 0; i < hosttest::numParameters; ++i)
    {
        const auto& expected = hosttest::parameterTable[i];
        const auto* parameter = parameters[(size_t) i];
        // The hosted parameter type gives the id the host uses; a failed cast stops the test at
        // the assertion below.
        const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter);

        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (parameter->getName (100), expected.name) << expected.id;
        // The string ids from the table must map to the VST3 ids the host was given.
        EXPECT_EQ (hosted->getParameterID(), PluginHost::vst3IdForParameterId (expected.id)) << expected.id;
        EXPECT_TRUE (parameter->isAutomatable()) << expected.id;
        // Lookup by id must return the same object as the position in the list, so the two ways of
        // reaching a parameter agree.
        EXPECT_EQ (host->findParameter (expected.id), parameter) << expected.id;
    }

    // Bypass must be the last parameter, after all the table's parameters.
    EXPECT_EQ (parameters.back(), host->getInstance().getBypassParameter());
}

TEST (HostDescription, ShowsDefaultValueTexts)
{
    LOAD_PLUGIN_OR_FAIL (host);

    for (const auto& expected : hosttest::parameterTable)
    {
        const auto* parameter = host->findParameter (expected.id);
        ASSERT_NE (parameter, nullptr) << expected.id;
        // The text for the default value must match both when asked of the parameter directly and
        // when read through the host.
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 100), expected.defaultText)
            << expected.id;
        EXPECT_EQ (*host->getText (expected.id), expected.defaultText) << expected.id;
    }
}

TEST (HostDescription, ValueTextsAreCutToTheHostsLength)
{
    LOAD_PLUGIN_OR_FAIL (host);
    const auto* phase = host->findParameter ("PHASE");
    ASSERT_NE (phase, nullptr);

    // With room for three characters the full "-180.00 degrees" is cut to its first three, "-18".
    EXPECT_EQ (phase->getText (0.0f, 3), "-18");
    EXPECT_EQ (phase->getText (0.0f, 100), "-180.00 degrees");
}

// Text typed into the host goes through the plug-in's text-to-value function; the plug-in then
// holds the plain value (read back from its saved state) and shows the matching text.
struct TextEntryCase
{
    // Which parameter the text is typed into.
    const char* id;
    // Exactly what the host passes to the plug-in, spaces and units included.
    const char* typed;
    // The plain value expected in the saved state, which may differ from what was typed.
    double value;
    // The text shown afterwards, trailing space included.
    const char* shown;
};

class HostTextEntry : public ::testing::TestWithParam<TextEntryCase>
{
};

TEST_P (HostTextEntry, SetsThePlainValue)
{
    const auto& c = GetParam();
    LOAD_PLUGIN_OR_FAIL (host);

    // setFromText reports failure, which stops this case before anything is read back.
    ASSERT_TRUE (host->setFromText (c.id, c.typed));
    EXPECT_EQ (*host->getText (c.id), c.shown);
    // A relative tolerance with a floor of 1e-6: for 50.0 it is 5e-5, for 0.25 it stays 1e-6.
    EXPECT_NEAR (hosttest::savedValue (*host, c.id), c.value, 1e-6 * std::max (1.0, std::abs (c.value)));
}

// Several cases store something other than what was typed, such as "0.1234" giving 0.123 and
// "10.4" giving 10.0 for PHASE.
INSTANTIATE_TEST_SUITE_P (WorkedExamples,
                          HostTextEntry,
                          ::testing::Values (TextEntryCase{ "RATE", "0.25 hz", 0.25, "0.25 hz" },
                                             TextEntryCase{ "RATE", "0.25hz", 0.25, "0.25 hz" },
                                             TextEntryCase{ "RATE", "0.1234", 0.123, "0.12 hz" },
                                             TextEntryCase{ "STEREO", "ON", 1.0, "ON " },
                                             TextEntryCase{ "STEREO", "on", 0.0, "OFF " },
                                             TextEntryCase{ "RATE_SYNC", "3", 5.0, "3 " },
                                             TextEntryCase{ "RATE_SYNC", "5", 5.0, "3 " },
                                             TextEntryCase{ "SYNC", "sync", 0.0, "sync " },
                                             TextEntryCase{ "VULMS", " 3", 0.0, "0.00 " },
                                             TextEntryCase{ "DRYWET", "50 %", 50.0, "50.00 %" },
                                             TextEntryCase{ "DRYWET", "50%", 50.0, "50.00 %" },
                                             TextEntryCase{ "PHASE", "10.4", 10.0, "10.00 degrees" },
                                             TextEntryCase{ "VULMAGE_SYNC", "-1/16", 0.0, "-1/16 " },
                                             TextEntryCase{ "MIN", "40 hz", 40.0, "40.00 hz" }),
                          [] (const auto& info) {
                              // Each name is the id without underscores plus the case's index, so
                              // RATE_SYNC at index 5 becomes "RATESYNC5"; the index keeps repeated
                              // ids apart.
                              return (juce::String (info.param.id).removeCharacters ("_")
                                      + juce::String (info.index))
                                  .toStdString();
                          });

TEST (HostDescription, FrequencyRangePutsFortyHertzAtTheMiddle)
{
    LOAD_PLUGIN_OR_FAIL (host);

    // MIN and MAX share one frequency mapping.
    for (const auto* id : { "MIN", "MAX" })
    {
        const auto* parameter = host->findParameter (id);
        ASSERT_NE (parameter, nullptr);
        // 40 Hz sits at normalised 0.5, and 1000 Hz at about 0.739.
        EXPECT_NEAR (parameter->getValueForText ("40"), 0.5f, 1e-4f) << id;
        EXPECT_NEAR (parameter->getValueForText ("1000"), 0.739f, 1e-3f) << id;
        EXPECT_EQ (parameter->getText (0.5f, 100), "40.00 hz") << id;
    }
}

namespace
{
// The program lists as a VST 3 host reads them: through the unit interface, which the framework's
// client offers on the component as well as on the edit controller, with one name per program.
struct ProgramLists : juce::ExtensionsVisitor
{
    // One entry per program list, each holding the names that could be read from it.
    std::vector<juce::StringArray> namesPerList;
    // Set only once the component has answered the query for the unit interface.
    bool offered = false;

    void visitVST3Client (const VST3Client& client) override
    {
        using namespace Steinberg;
        // A successful query adds a reference, which the release at the end gives back.
        Vst::IUnitInfo* units = nullptr;
        auto* component = client.getIComponentPtr();

        // Any failure here leaves offered false and the name lists empty.
        if (component == nullptr
            || component->queryInterface (Vst::IUnitInfo::iid, (void**) &units) != kResultOk
            || units == nullptr)
            return;

        offered = true;

        for (int32 list = 0; list < units->getProgramListCount(); ++list)
        {
            // Zero-initialised, so a list whose info cannot be read has a program count of 0 and
            // yields an empty name list.
            Vst::ProgramListInfo info{};
            juce::StringArray names;

            if (units->getProgramListInfo (list, info) == kResultOk)
                for (int32 program = 0; program < info.programCount; ++program)
                {
                    // A fixed UTF-16 buffer that the plug-in fills; it is converted to a JUCE
                    // string only when the call succeeds.
                    Vst::String128 name{};
                    if (units->getProgramName (info.id, program, name) == kResultOk)
                        names.add (juce::String (juce::CharPointer_UTF16 (
                            reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
                }

            // Pushed even when empty, so the number of entries always equals the number of lists
            // reported.
            namesPerList.push_back (names);
        }

        units->release();
    }
};
} // namespace

TEST (HostDescription, OffersOneNamedProgramAndNoProgramChange)
{
    LOAD_PLUGIN_OR_FAIL (host);
    auto& plugin = host->getInstance();

    ProgramLists lists;
    // Calls the visitor's VST3 hook for this VST3 instance.
    plugin.getExtensions (lists);

    ASSERT_TRUE (lists.offered);
    ASSERT_EQ (lists.namesPerList.size(), 1u);
    ASSERT_EQ (lists.namesPerList[0].size(), 1);
    EXPECT_EQ (lists.namesPerList[0][0], "INIT");

    // The framework's hosting lists programs only behind a program-change parameter; with one
    // program there is none to switch with.
    EXPECT_EQ (plugin.getNumPrograms(), 0);
}
