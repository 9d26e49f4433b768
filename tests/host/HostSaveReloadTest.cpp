#include "EditorSession.h"
#include "StateBlock.h"

#include <gtest/gtest.h>

#include <memory>

// Whatever the plug-in saves, it loads again. A state is restored through the host, then the host
// and the user do what they do next (the host reads values back and sends them again, automation
// edits parameters, an open editor marks the preset modified), the host saves the session, and a
// fresh instance loads that save: it must come back whole, with the same values and name. The
// preset name's length walks across the largest state the plug-in takes, one byte at a time, so
// every save close to that bound is tried.

namespace
{
struct Scenario
{
    const char* name;
    const char* params;   // the PARAM children of the restored state
    const char* modified; // its PRESET_MODIFIED attribute, if any
    void (*afterRestore) (PluginHost&);
    bool editorOpen;
};

void PrintTo (const Scenario& s, std::ostream* os) { *os << s.name; }

const Scenario scenarios[] = {
    // Values off the grid that the parameter's range moves, once by the restore and once more on
    // the host's round trip through the normalised value, each time to a longer text.
    { "RangeAboveTenKilohertzOffTheGrid",
      R"(<PARAM id="MIN" value="14646.009765625"/><PARAM id="MAX" value="17071.806640625"/>)",
      R"( PRESET_MODIFIED="1")",
      [] (PluginHost& host)
      {
          for (const auto* id : { "MIN", "MAX" })
              host.setNormalised (id, *host.getNormalised (id));
      },
      false },
    // Short values that automation then replaces by long ones.
    { "FeedAndShiftEditedAfterTheRestore",
      R"(<PARAM id="FEED" value="0"/><PARAM id="VULMAGE" value="0"/>)",
      "",
      [] (PluginHost& host)
      {
          host.setFromText ("FEED", "0.37");
          host.setFromText ("VULMAGE", "-3.71");
      },
      false },
    // An edit while the editor is open: the editor adds the modified flag to the preset.
    { "EditorOpenMarksThePresetModified",
      R"(<PARAM id="FEED" value="0.5"/>)",
      "",
      [] (PluginHost& host) { host.setFromText ("FEED", "0.25"); },
      true },
};

juce::String nameOfLength (int length) { return juce::String::repeatedString ("n", length) + "|"; }

juce::MemoryBlock stateBlock (const Scenario& s, int nameLength)
{
    return hosttest::makeStateBlock (juce::String ("<STATE><PARAMETERS>") + s.params
                                     + "</PARAMETERS><PROPERTIES/><PRESET PRESET_NAME=\""
                                     + nameOfLength (nameLength) + "\"" + s.modified + "/></STATE>");
}

juce::String presetName (const hosttest::StateBlock& block)
{
    if (block.xml == nullptr)
        return {};

    const auto* preset = block.xml->getChildByName ("PRESET");
    return preset != nullptr ? preset->getStringAttribute ("PRESET_NAME") : juce::String();
}

class HostSaveReload : public ::testing::TestWithParam<Scenario>
{
protected:
    // The instance that restores the states, with the editor open if the scenario asks for it.
    PluginHost* first = nullptr;
    std::unique_ptr<hosttest::EditorSession> session;
    std::unique_ptr<PluginHost> plainHost;

    void SetUp() override
    {
        if (GetParam().editorOpen)
        {
            session = std::make_unique<hosttest::EditorSession>();
            ASSERT_TRUE (session->getError().isEmpty()) << session->getError();
            first = &session->getHost();
        }
        else
        {
            juce::String error;
            plainHost = hosttest::loadPlugin (error);
            ASSERT_NE (plainHost, nullptr) << error;
            first = plainHost.get();
        }
    }

    // Whether the first instance takes the state with a name of this length.
    bool accepts (int nameLength)
    {
        first->setPluginState (stateBlock (GetParam(), nameLength));
        return presetName (hosttest::readStateBlock (first->getPluginState())) == nameOfLength (nameLength);
    }
};
} // namespace

TEST_P (HostSaveReload, EverySaveNearTheLargestStateLoadsIntoAFreshInstance)
{
    const auto& scenario = GetParam();

    // The longest name the plug-in takes in this state.
    ASSERT_TRUE (accepts (60000));
    ASSERT_FALSE (accepts (70000));
    const auto taken = largestTakenSize ([this] (int length) { return accepts (length); }, 60000, 70000);

    int accepted = 0, notAccepted = 0;

    for (auto length = taken - 30; length <= taken + 5; ++length)
    {
        if (!accepts (length))
        {
            ++notAccepted;
            continue;
        }

        ++accepted;
        scenario.afterRestore (*first);

        if (session != nullptr)
        {
            ASSERT_TRUE (session->waitUntil (
                [&] {
                    return hosttest::readStateBlock (first->getPluginState())
                        .text.contains ("PRESET_MODIFIED");
                }))
                << "the open editor never marked the preset modified";
        }

        const auto saved = hosttest::readStateBlock (first->getPluginState());
        ASSERT_NE (saved.xml, nullptr) << length;

        juce::String error;
        const auto fresh = hosttest::loadPlugin (error);
        ASSERT_NE (fresh, nullptr) << error;
        fresh->setHostState (first->getHostState());

        const auto again = hosttest::readStateBlock (fresh->getPluginState());
        EXPECT_TRUE (presetName (again) == nameOfLength (length))
            << "a save of " << saved.lengthField << " bytes is refused (name of " << length << ")";
        EXPECT_EQ (hosttest::paramValues (*again.xml), hosttest::paramValues (*saved.xml)) << length;
        // Settled in one load: the reloaded state saves to the same text.
        EXPECT_TRUE (again.text == saved.text) << "the reload saves other text (name of " << length << ")";
    }

    EXPECT_GT (accepted, 20);
    EXPECT_GT (notAccepted, 0);
}

INSTANTIATE_TEST_SUITE_P (Scenarios,
                          HostSaveReload,
                          ::testing::ValuesIn (scenarios),
                          [] (const auto& info) { return std::string (info.param.name); });
