/*
 * Drives a StateManager owned by a PluginProcessor through its public calls and checks the rules
 * it keeps. Each parameter has a changed flag that a consume clears. A dirty mark becomes a
 * PRESET_MODIFIED property on flushPresetModified. Values are snapped and limited to each
 * parameter's range. Restores come from XML or from a saved block. Restore tests build text with
 * stateWithParams or stateBlockOf, hand it to setState or setStateInformation, then read it back
 * through getState, savedParams or a second save, so a round trip must reproduce the same bytes.
 */
#include "core/PluginProcessor.h"
#include "core/StateBlockDecoder.h"

#include "StateBlock.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// gtest builds a new fixture for each TEST_F, so no test sees another's changes. Members
// initialise in declaration order, so processor must stay above state, which is bound to the
// manager the processor owns.
struct StateManagerTest : ::testing::Test
{
    PluginProcessor processor;
    StateManager& state = *processor.stateManager;

    // Consumes every parameter's flag and reports whether any was raised. Because it consumes, a
    // second call right after returns false, and flags a test still wanted to check are gone.
    bool anyChangedFlag()
    {
        bool any = false;
        // The consume sits left of ||, so it runs for every index even after one returned true;
        // with any first, short-circuiting would leave later flags raised.
        for (int i = 0; i < ParameterTable::numParameters; ++i)
            any = state.consumeParameterChanged (i) || any;
        return any;
    }
};
} // namespace

// A new instance raises no flag and holds each default, yet counts as dirty, so its first
// flushPresetModified marks the preset; the preset tree holds only its name.
TEST_F (StateManagerTest, FreshInstance)
{
    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        EXPECT_FALSE (state.consumeParameterChanged (i)) << i;
        EXPECT_FLOAT_EQ (state.getParameterValue (i), ParameterTable::parameterDefaults[(size_t) i]) << i;
    }

    EXPECT_TRUE (state.isPresetDirty());
    EXPECT_EQ (state.getPresetTree().getNumProperties(), 1);
    EXPECT_EQ (state.getPresetTree()[StateIds::PRESET_NAME].toString(), "INIT");
    EXPECT_EQ (state.getPropertiesTree().getNumProperties(), 0);
    EXPECT_EQ (state.getParameterTree().state.getType(), StateIds::PARAMETERS);
}

TEST_F (StateManagerTest, HostChangeRaisesItsFlagOnceAndMarksThePresetDirty)
{
    // Clearing the dirty mark first lets the checks below show that the host change alone set it.
    state.flushPresetModified();
    ASSERT_FALSE (state.isPresetDirty());

    // What the VST3 client does for host automation.
    state.getParameter (FEED)->setValueNotifyingHost (0.75f);

    EXPECT_TRUE (state.isPresetDirty());
    EXPECT_TRUE (state.consumeParameterChanged (FEED));
    // A consume clears the flag, so a second one without a new raise sees nothing.
    EXPECT_FALSE (state.consumeParameterChanged (FEED));
    // FEED's flag is already consumed, so this shows the host change raised no other parameter's
    // flag.
    EXPECT_FALSE (anyChangedFlag());

    // The same value again is no change.
    state.getParameter (FEED)->setValueNotifyingHost (0.75f);
    // 0.75 is already the value, so no flag is raised.
    EXPECT_FALSE (state.consumeParameterChanged (FEED));
}

// A raise that lands after a consume is kept for the next one: 0.5 then 0.6 give one true each,
// and a third consume finds nothing.
TEST_F (StateManagerTest, RaiseAfterAConsumeIsSeenByTheNextConsume)
{
    // parameterChanged is called directly with the parameter's ID string; the flag is then read by
    // its index.
    state.parameterChanged ("RATE", 0.5f);
    EXPECT_TRUE (state.consumeParameterChanged (RATE));
    state.parameterChanged ("RATE", 0.6f);
    EXPECT_TRUE (state.consumeParameterChanged (RATE));
    EXPECT_FALSE (state.consumeParameterChanged (RATE));
}

TEST_F (StateManagerTest, ConcurrentRaisesAreNeverLost)
{
    // A writer raises the flag, then waits until a consume has seen it; a lost raise would hang the
    // writer, which the bounded wait turns into a failure.
    constexpr int rounds = 2000;
    // seen counts the consumes that found the flag raised; the writer waits for it to move past
    // its value from before its own raise.
    std::atomic<int> seen{ 0 };
    std::atomic<bool> lost{ false };

    std::thread writer (
        [&]
        {
            // Stops early once a raise is judged lost, which also ends the reader loop below.
            for (int round = 0; round < rounds && !lost; ++round)
            {
                const auto before = seen.load();
                state.parameterChanged ("PHASE", (float) round);
                // Each round gets two seconds of the millisecond counter before the raise counts
                // as lost.
                const auto deadline = juce::Time::getMillisecondCounter() + 2000;
                while (seen.load() == before)
                {
                    if (juce::Time::getMillisecondCounter() > deadline)
                    {
                        lost = true;
                        break;
                    }
                    std::this_thread::yield();
                }
            }
        });

    // A consume that finds the flag counts one round; the loop ends when every round is seen or
    // the writer gives up.
    while (seen.load() < rounds && !lost)
    {
        if (state.consumeParameterChanged (PHASE))
            ++seen;
        else
            std::this_thread::yield();
    }

    writer.join();
    EXPECT_FALSE (lost);
    // The writer never raises again before seen moves, so exactly one successful consume matches
    // each round.
    EXPECT_EQ (seen.load(), rounds);
}

// flushPresetModified sets PRESET_MODIFIED only while a change is pending. Once a flush has
// cleared the dirty mark, removing the property by hand and flushing again leaves it absent, until
// a new value change marks the preset again.
TEST_F (StateManagerTest, FlushSetsPresetModifiedOnce)
{
    state.flushPresetModified();
    EXPECT_TRUE ((bool) state.getPresetTree()[StateIds::PRESET_MODIFIED]);

    state.getPresetTree().removeProperty (StateIds::PRESET_MODIFIED, nullptr);
    state.flushPresetModified();
    EXPECT_FALSE (state.getPresetTree().hasProperty (StateIds::PRESET_MODIFIED));

    state.setParameterValue (DRYWET, 50.0f);
    state.flushPresetModified();
    EXPECT_TRUE (state.getPresetTree().hasProperty (StateIds::PRESET_MODIFIED));
}

TEST_F (StateManagerTest, SettingValuesSnapsAndLimits)
{
    struct Case
    {
        int index;
        float requested, stored;
    };

    for (const auto& c : { Case{ RATE, 0.12345f, 0.123f },
                           Case{ RATE, 5.0f, 1.0f },
                           Case{ PHASE, 10.4f, 10.0f },
                           Case{ FEED, -2.0f, -0.95f },
                           Case{ MIN, 1000.004f, 1000.0f },
                           Case{ VULMS, 2.6f, 3.0f } })
    {
        state.setParameterValue (c.index, c.requested);
        EXPECT_NEAR (state.getParameterValue (c.index), c.stored, 1.0e-4f) << c.index << " " << c.requested;
    }

    // Normalised values outside 0..1 are limited too: -0.5 gives RATE's lower end 0.01, and 1.5
    // its upper end 1.0.
    state.setParameterNormalised (RATE, -0.5f);
    EXPECT_FLOAT_EQ (state.getParameterValue (RATE), 0.01f);
    state.setParameterNormalised (RATE, 1.5f);
    EXPECT_FLOAT_EQ (state.getParameterValue (RATE), 1.0f);
}

// The text follows the current value and compares exactly, including the space after -1/16.
TEST_F (StateManagerTest, ParameterTextOfTheCurrentValue)
{
    EXPECT_EQ (state.getParameterText (MIN), "20.00 hz");
    state.setParameterValue (VULMAGE_SYNC, 0.0f);
    EXPECT_EQ (state.getParameterText (VULMAGE_SYNC), "-1/16 ");
    state.setParameterValue (PHASE, -180.0f);
    EXPECT_EQ (state.getParameterText (PHASE), "-180.00 degrees");
}

// beginParameterGesture and endParameterGesture reach the host-facing parameter, whose listeners
// see each once, and the value set between them still raises SPREAD's flag.
TEST_F (StateManagerTest, GesturesReachTheHostParameter)
{
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        int begins = 0, ends = 0;
        void parameterValueChanged (int, float) override {}
        // starting picks which of the two counters goes up.
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    } counter;

    state.getParameter (SPREAD)->addListener (&counter);
    state.beginParameterGesture (SPREAD);
    state.setParameterValue (SPREAD, 0.2f);
    state.endParameterGesture (SPREAD);
    // The listener is removed before counter leaves scope, so the parameter is left holding no
    // pointer to it.
    state.getParameter (SPREAD)->removeListener (&counter);

    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_TRUE (state.consumeParameterChanged (SPREAD));
}

// Each parameter keeps its own repaint list, and the list keeps duplicates: adding a twice and b
// once gives three entries. One remove takes out every entry for a, leaving only b, and a
// parameter with no listeners gives an empty list.
TEST_F (StateManagerTest, RepaintListsAddTwiceRemoveOnce)
{
    juce::Component a, b;
    state.addRepaintListener (VULMS, &a);
    state.addRepaintListener (VULMS, &a);
    state.addRepaintListener (VULMS, &b);
    EXPECT_EQ (state.getRepaintListeners (VULMS).size(), 3);

    state.removeRepaintListener (VULMS, &a);
    ASSERT_EQ (state.getRepaintListeners (VULMS).size(), 1);
    EXPECT_EQ (state.getRepaintListeners (VULMS)[0], &b);
    EXPECT_TRUE (state.getRepaintListeners (FEED).isEmpty());
}

// Any property change marks the preset dirty, but only a property named after a parameter ID, MAX
// here, raises that parameter's flag.
TEST_F (StateManagerTest, PropertyChangesMarkThePresetAndOnlyParameterNamesRaiseFlags)
{
    state.flushPresetModified();

    state.getPropertiesTree().setProperty ("SOMETHING_ELSE", 3, nullptr);
    EXPECT_TRUE (state.isPresetDirty());
    // SOMETHING_ELSE names no parameter, so every flag stays down.
    EXPECT_FALSE (anyChangedFlag());

    state.getPropertiesTree().setProperty ("MAX", 1, nullptr);
    EXPECT_TRUE (state.consumeParameterChanged (MAX));
}

// A restore into another processor takes FEED's saved 0.5 and raises FEED's flag. RATE was saved
// at its default, so its flag stays down. The restore counts as clean, so a later flush adds no
// PRESET_MODIFIED.
TEST_F (StateManagerTest, RestoreRaisesFlagsOfChangedParametersButLeavesThePresetClean)
{
    state.setParameterValue (FEED, 0.5f);
    // The ASSERT stops the test before a null XML element is dereferenced.
    const auto saved = state.getState().createXml();
    ASSERT_NE (saved, nullptr);

    PluginProcessor other;
    auto& restored = *other.stateManager;
    restored.setState (saved.get());

    EXPECT_FLOAT_EQ (restored.getParameterValue (FEED), 0.5f);
    EXPECT_FALSE (restored.isPresetDirty());
    EXPECT_TRUE (restored.consumeParameterChanged (FEED));
    EXPECT_FALSE (restored.consumeParameterChanged (RATE));

    restored.flushPresetModified();
    EXPECT_FALSE (restored.getPresetTree().hasProperty (StateIds::PRESET_MODIFIED));
}

// A restore whose PARAMETERS lists only some IDs changes only those: FEED takes 0.25, while RATE
// and PHASE keep 0.5 and 90. The preset name follows the PRESET child. The saved tree still holds
// one child per known ID plus the UNKNOWN one, and RATE's child carries its live 0.5.
TEST_F (StateManagerTest, RestoreWithoutSomeParametersKeepsTheirValuesAndChildren)
{
    state.setParameterValue (RATE, 0.5f);
    state.setParameterValue (PHASE, 90.0f);

    const auto partial = juce::parseXML (R"(<STATE><PARAMETERS><PARAM id="FEED" value="0.25"/>)"
                                         R"(<PARAM id="UNKNOWN" value="7"/></PARAMETERS>)"
                                         R"(<PRESET PRESET_NAME="other"/></STATE>)");
    state.setState (partial.get());

    EXPECT_FLOAT_EQ (state.getParameterValue (FEED), 0.25f);
    EXPECT_FLOAT_EQ (state.getParameterValue (RATE), 0.5f);
    EXPECT_FLOAT_EQ (state.getParameterValue (PHASE), 90.0f);
    EXPECT_EQ (state.getPresetTree()[StateIds::PRESET_NAME].toString(), "other");

    const auto parameters = state.getState().getChildWithName (StateIds::PARAMETERS);
    for (const auto& id : ParameterTable::parameterIDs)
        EXPECT_TRUE (parameters.getChildWithProperty ("id", id).isValid()) << id;
    EXPECT_TRUE (parameters.getChildWithProperty ("id", "UNKNOWN").isValid());

    const auto rate = parameters.getChildWithProperty ("id", "RATE");
    EXPECT_FLOAT_EQ ((float) rate["value"], 0.5f);

    // Without any PARAMETERS child every value is kept.
    const auto empty = juce::parseXML ("<STATE/>");
    state.setState (empty.get());
    EXPECT_FLOAT_EQ (state.getParameterValue (FEED), 0.25f);
    // Even after a state with no PARAMETERS child, the saved tree holds numParameters children.
    EXPECT_EQ (state.getState().getChildWithName (StateIds::PARAMETERS).getNumChildren(),
               ParameterTable::numParameters);
}

namespace
{
// Wraps PARAM markup in the STATE and PARAMETERS elements that setState reads; juce::parseXML
// returns null for malformed text.
std::unique_ptr<juce::XmlElement> stateWithParams (const juce::String& params)
{
    return juce::parseXML ("<STATE><PARAMETERS>" + params + "</PARAMETERS></STATE>");
}

// The PARAM children of the next save with this ID.
juce::Array<juce::ValueTree> savedParams (StateManager& state, const juce::String& id)
{
    juce::Array<juce::ValueTree> found;
    // Matching by id alone collects children of any element type in tree order, so duplicates and
    // OTHER elements show up as extra entries.
    for (const auto& child : state.getState().getChildWithName (StateIds::PARAMETERS))
        if (child["id"].toString() == id)
            found.add (child);
    return found;
}
} // namespace

// Each text parses to NaN, an infinity or something no float holds. Each must restore as the
// parameter's default rather than as a limited value, and the saved child then holds that default.
TEST_F (StateManagerTest, RestoredValueThatIsNoFiniteNumberGivesTheDefault)
{
    for (const auto* text :
         { "nan", "-nan", "NaN", "inf", "-inf", "1e999", "-1e39", "1e99999999999", "-0.5e-00012345678901" })
    {
        for (int i = 0; i < ParameterTable::numParameters; ++i)
        {
            const auto& id = ParameterTable::parameterIDs[(size_t) i];
            const auto& range = ParameterTable::parameterRanges[(size_t) i];
            // Starting at range.end means the check below sees what the restore did, not a default
            // left from before.
            state.setParameterValue (i, range.end);

            const auto restored = stateWithParams ("<PARAM id=\"" + id + "\" value=\"" + text + "\"/>");
            state.setState (restored.get());

            const auto expected = ParameterTable::parameterDefaults[(size_t) i];
            EXPECT_EQ (state.getParameterValue (i), expected) << id << " " << text;
            const auto saved = savedParams (state, id);
            ASSERT_EQ (saved.size(), 1) << id;
            EXPECT_EQ ((double) saved[0]["value"], (double) expected) << id << " " << text;
        }
    }
}

// The saved text is the value the parameter took, not the text restored. 0.12345 saves as 0.123,
// 99999 as MAX's 20000, abc as 0 for PHASE, and 1e30 as VULMAGE_SYNC's 30.
TEST_F (StateManagerTest, SavedValueIsTheValueTheParameterTook)
{
    struct Case
    {
        int index;
        const char* text;
        float plays;
    };

    const Case cases[] = {
        { RATE, "0.12345", 0.123f }, { RATE, "5", 1.0f },
        { MAX, "99999", 20000.0f },  { MAX, "1.5", 20.0f },
        { VULMS, "2.6", 3.0f },      { PHASE, "abc", 0.0f },
        { RATE_SYNC, "-3", 0.0f },   { VULMAGE_SYNC, "1e30", 30.0f },
    };

    for (const auto& c : cases)
    {
        const auto& id = ParameterTable::parameterIDs[(size_t) c.index];
        const auto restored = stateWithParams ("<PARAM id=\"" + id + "\" value=\"" + c.text + "\"/>");
        state.setState (restored.get());

        EXPECT_FLOAT_EQ (state.getParameterValue (c.index), c.plays) << id << " " << c.text;
        const auto saved = savedParams (state, id);
        ASSERT_EQ (saved.size(), 1) << id;
        EXPECT_FLOAT_EQ ((float) saved[0]["value"], c.plays) << id << " " << c.text;
    }
}

// With two PARAM children for MAX, the later one, 100, sets the value and the earlier one is
// dropped from the save. The OTHER element with MAX's id stays after it, and both X children,
// which match no parameter, are kept.
TEST_F (StateManagerTest, OfSeveralParamsWithOneIdTheLastIsConnectedAndTheOnlyOneKept)
{
    const auto restored = stateWithParams (R"(<PARAM id="MAX" value="5000"/><PARAM id="X" value="1"/>)"
                                           R"(<PARAM id="MAX" value="100"/><PARAM id="X" value="2"/>)"
                                           R"(<OTHER id="MAX" value="7"/>)");
    state.setState (restored.get());

    EXPECT_FLOAT_EQ (state.getParameterValue (MAX), 100.0f);
    ASSERT_EQ (savedParams (state, "MAX").size(), 2);
    EXPECT_EQ (savedParams (state, "MAX")[0].getType().toString(), "PARAM");
    EXPECT_FLOAT_EQ ((float) savedParams (state, "MAX")[0]["value"], 100.0f);
    // Children that connect to no parameter are kept as they were.
    EXPECT_EQ (savedParams (state, "MAX")[1].getType().toString(), "OTHER");
    EXPECT_EQ (savedParams (state, "X").size(), 2);

    // Setting the live value later is seen by the next save.
    state.setParameterValue (MAX, 2000.0f);
    EXPECT_FLOAT_EQ ((float) savedParams (state, "MAX")[0]["value"], 2000.0f);
}

TEST_F (StateManagerTest, NaNFromAnyRouteLeavesTheParameterAsItWas)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Route
    {
        const char* name;
        // Each lambda below captures nothing, so it converts to this plain function pointer.
        void (*send) (StateManager&, int, float);
    };

    const Route routes[] = {
        { "host automation",
          [] (StateManager& s, int i, float v) { s.getParameter (i)->setValueNotifyingHost (v); } },
        { "host without notification",
          [] (StateManager& s, int i, float v) { s.getParameter (i)->setValue (v); } },
        { "normalised from a control",
          [] (StateManager& s, int i, float v) { s.setParameterNormalised (i, v); } },
        { "plain from a control", [] (StateManager& s, int i, float v) { s.setParameterValue (i, v); } },
        { "host text",
          [] (StateManager& s, int i, float)
          { s.getParameter (i)->setValueNotifyingHost (s.getParameter (i)->getValueForText ("nan")); } },
        { "host text with an exponent beyond any number",
          [] (StateManager& s, int i, float) {
              s.getParameter (i)->setValueNotifyingHost (
                  s.getParameter (i)->getValueForText ("1e99999999999"));
          } },
    };

    for (const auto& route : routes)
    {
        for (int i = 0; i < ParameterTable::numParameters; ++i)
        {
            // A normalised 0.7 gives every parameter a known in-range value before the NaN
            // arrives.
            state.setParameterNormalised (i, 0.7f);
            const auto before = state.getParameterValue (i);
            const auto text = state.getParameterText (i);

            route.send (state, i, nan);

            EXPECT_EQ (state.getParameterValue (i), before) << route.name << " " << i;
            // The normalised value the host reads must agree with the kept plain value, not only
            // the manager's copy.
            EXPECT_EQ (state.getParameter (i)->getValue(), state.getParameter (i)->convertTo0to1 (before))
                << route.name << " " << i;
            EXPECT_EQ (state.getParameterText (i), text) << route.name << " " << i;
        }
    }

    // Infinities, and texts beyond the float range, are limited like any value beyond the range.
    auto& feed = *state.getParameter (FEED);
    // 1e300 lies past the float range, and it is held at FEED's end of 0.95 instead of being
    // dropped as NaN is.
    feed.setValueNotifyingHost (feed.getValueForText ("1e300"));
    EXPECT_FLOAT_EQ (state.getParameterValue (FEED), 0.95f);
    feed.setValueNotifyingHost (feed.getValueForText ("-1e300"));
    EXPECT_FLOAT_EQ (state.getParameterValue (FEED), -0.95f);
    state.setParameterNormalised (FEED, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (state.getParameterValue (FEED), 0.95f);
    state.getParameter (FEED)->setValueNotifyingHost (-std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (state.getParameterValue (FEED), -0.95f);
}

namespace
{
// A restored text in which one unit stands for characters that the writer escapes into more bytes
// than the text spent on them (or, for the references, into other ones), repeated in the preset
// name or in a property.
struct EscapedTextCase
{
    const char* name;
    const char* unit;    // as the restored text holds it
    const char* decoded; // the characters it stands for, UTF-8
    bool inName;         // PRESET_NAME, or else a PROPERTIES attribute
    // Wraps the attribute; a single quote lets a double quote stand unescaped in the unit.
    char quote = '"';
};

// gtest prints a parameter through PrintTo, so failures show the case name instead of its raw
// bytes.
void PrintTo (const EscapedTextCase& c, std::ostream* os) { *os << c.name; }

// Saves through the call a host makes, so tests compare whole blocks as a host would store them.
juce::MemoryBlock save (PluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (PluginProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Compared against StateBlockDecoder::maxTextBytes to show a save stays within what a restore
// reads.
std::size_t textBytes (const juce::MemoryBlock& block) { return block.getSize() - 9; }

// The largest count of units that a restore takes; takes (count) restores a state holding that many
// and says whether it was taken. Every unit is at least one byte, so a count as large as what a
// restore reads is refused. 0 if a single unit is not taken.
int largestTakenCount (const std::function<bool (int)>& takes)
{
    // A count of maxTextBytes units is at least that many bytes. largestTakenSize is reached only
    // when 1 is taken and that count refused, so both ends it is handed are established.
    const auto refused = (int) StateBlockDecoder::maxTextBytes;
    return takes (1) && !takes (refused) ? largestTakenSize (takes, 1, refused) : 0;
}

// Each case repeats one unit to find the largest count a restore takes, then checks the save of
// that state stays within maxTextBytes and restores to the same text and bytes.
class StateSavedAfterEscaping : public ::testing::TestWithParam<EscapedTextCase>
{
protected:
    // A state that plays FEED 0.5 and holds the unit count times.
    juce::MemoryBlock stateWith (int count) const
    {
        const auto& c = GetParam();
        const auto quote = juce::String::charToString (c.quote);
        // The unit goes between the chosen quotes as written, so escapes in it reach the parser
        // unchanged.
        const auto value =
            quote + juce::String::repeatedString (juce::String::fromUTF8 (c.unit), count) + quote;
        // With inName the text becomes PRESET_NAME beside an empty PROPERTIES. Otherwise it
        // becomes the note attribute of PROPERTIES, and the name is x.
        return stateBlockOf (
            juce::String ("<STATE><PARAMETERS><PARAM id=\"FEED\" value=\"0.5\"/></PARAMETERS>")
            + (c.inName ? "<PROPERTIES/><PRESET PRESET_NAME=" + value + "/>"
                        : "<PROPERTIES note=" + value + "/><PRESET PRESET_NAME=\"x\"/>")
            + "</STATE>");
    }

    juce::String expectedText (int count) const
    {
        // A restore that takes the state must hold the decoded characters repeated count times.
        return juce::String::repeatedString (juce::String::fromUTF8 (GetParam().decoded), count);
    }

    juce::String heldText (StateManager& state) const
    {
        // Reads from wherever stateWith put the text.
        return GetParam().inName ? state.getPresetTree()[StateIds::PRESET_NAME].toString()
                                 : state.getPropertiesTree()["note"].toString();
    }

    // How many units the plug-in takes: a restore either takes the state or leaves the text held
    // before.
    int largestAcceptedCount() const
    {
        // One processor serves every probe. A refused restore keeps the text of an earlier probe
        // with another count, which never equals this count's expected text.
        PluginProcessor processor;
        const auto takes = [&] (int count)
        {
            restore (processor, stateWith (count));
            return heldText (*processor.stateManager) == expectedText (count);
        };

        return largestTakenCount (takes);
    }
};
} // namespace

// At the largest accepted count, the restored state must save within maxTextBytes even where
// escaping makes the text longer. That save must restore the same in a fresh processor and save
// again to the identical block.
TEST_P (StateSavedAfterEscaping, EveryAcceptedStateSavesIntoOneThatRestoresTheSame)
{
    const auto count = largestAcceptedCount();
    ASSERT_GT (count, 0);

    PluginProcessor first;
    restore (first, stateWith (count));
    auto& firstState = *first.stateManager;
    ASSERT_FLOAT_EQ (firstState.getParameterValue (FEED), 0.5f);
    ASSERT_EQ (heldText (firstState), expectedText (count));

    const auto saved = save (first);
    // This bound is what a restore reads, so a larger save could not be loaded again.
    EXPECT_LE (textBytes (saved), StateBlockDecoder::maxTextBytes);

    PluginProcessor second;
    restore (second, saved);
    auto& secondState = *second.stateManager;
    EXPECT_FLOAT_EQ (secondState.getParameterValue (FEED), 0.5f);
    EXPECT_EQ (heldText (secondState), expectedText (count));
    // Byte equality shows that saving a restored save reproduces it exactly.
    EXPECT_EQ (save (second), saved);

    // One unit more would save past what a restore reads: refused as a whole, nothing changes.
    restore (second, stateWith (count + 1));
    EXPECT_EQ (save (second), saved);
}

// Each instance is named after the case's name field.
INSTANTIATE_TEST_SUITE_P (
    Texts,
    StateSavedAfterEscaping,
    ::testing::Values (
        EscapedTextCase{ "LatinInName", "\xC3\xA9", "\xC3\xA9", true },
        EscapedTextCase{ "EmojiInName", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true },
        EscapedTextCase{ "CjkInProperty", "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87", false },
        EscapedTextCase{ "GreaterThanInName", ">", ">", true },
        EscapedTextCase{ "QuoteInSingleQuotedProperty", "\"", "\"", false, '\'' },
        EscapedTextCase{ "LineBreakAndTabInProperty", "\n\t", "\n\t", false },
        EscapedTextCase{ "EntitiesInName", "&amp;&lt;&#x1F3B9;&#233;", "&<\xF0\x9F\x8E\xB9\xC3\xA9", true },
        EscapedTextCase{ "MixedInProperty",
                         "a&amp;\xC3\xA9>\xE4\xB8\xAD\xF0\x9F\x98\x80'",
                         "a&\xC3\xA9>\xE4\xB8\xAD\xF0\x9F\x98\x80'",
                         false }),
    [] (const auto& info) { return std::string (info.param.name); });

namespace
{
// Every value a parameter can take: each point of its grid as the parameter's own range snaps it,
// handed to the function with the point asked for.
template <typename Function>
void forEachValueOf (const juce::RangedAudioParameter& parameter, int index, Function&& function)
{
    // Counts grid steps from the table; ceil adds a last point when the range is not a whole
    // number of steps. For example, start 0, end 1 and interval 0.3 give 4 steps: asked values 0,
    // 0.3, 0.6, 0.9, and 1.2 held at 1.0 by the min below.
    const auto& table = ParameterTable::parameterRanges[(size_t) index];
    const auto steps = (long) std::ceil (((double) table.end - table.start) / table.interval);

    for (long k = 0; k <= steps; ++k)
    {
        // Computed afresh from k in double, so rounding does not pile up as repeated float
        // addition would.
        const auto asked =
            std::min (table.end, (float) ((double) table.start + (double) table.interval * (double) k));
        // The parameter's own snapping can differ from the table grid, so the function receives
        // both values.
        function (asked, parameter.getNormalisableRange().snapToLegalValue (asked));
    }
}
} // namespace

// A host reads a parameter's normalised value and may send it back, and the framework's parameter
// tree reads every value through it as well; where one float step of the normalised value spans more
// than a step of the grid (MIN and MAX above 10 kHz), a plain grid value would move on each such round
// trip. Every value a parameter takes comes back unchanged, and lies within a few grid steps of the
// value asked for.
TEST_F (StateManagerTest, EveryValueAParameterTakesComesBackThroughItsNormalisedValue)
{
    // For every grid point of every parameter, the taken value converted to normalised and back
    // must come out exactly, and lie within six grid steps of the value asked for.
    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& parameter = *state.getParameter (i);
        const auto& table = ParameterTable::parameterRanges[(size_t) i];
        long moved = 0;
        float furthest = 0.0f;

        forEachValueOf (parameter,
                        i,
                        [&] (float asked, float value)
                        {
                            moved +=
                                parameter.convertFrom0to1 (parameter.convertTo0to1 (value)) != value ? 1 : 0;
                            furthest = std::max (furthest, std::abs (value - asked));
                        });

        EXPECT_EQ (moved, 0) << ParameterTable::parameterIDs[(size_t) i];
        EXPECT_LE (furthest, 6.0f * table.interval) << ParameterTable::parameterIDs[(size_t) i];
    }

    // The values that moved on a host's round trip: restored, saved and restored again, they keep
    // one text, and sending the normalised value back changes nothing.
    for (const auto* text : { "17071.806640625", "14646.009765625", "15074.349609375" })
    {
        // Each MAX text is restored and its saved text noted. The normalised value is then sent
        // back as a host would. The save must keep that text here and after a restore into another
        // processor.
        state.setState (stateWithParams (juce::String ("<PARAM id=\"MAX\" value=\"") + text + "\"/>").get());
        const auto saved = savedParams (state, "MAX")[0]["value"].toString();
        auto& max = *state.getParameter (MAX);
        max.setValueNotifyingHost (max.getValue());

        PluginProcessor other;
        other.stateManager->setState (state.getState().createXml().get());
        EXPECT_EQ (savedParams (*other.stateManager, "MAX")[0]["value"].toString(), saved) << text;
        EXPECT_EQ (savedParams (state, "MAX")[0]["value"].toString(), saved) << text;
    }
}

// The state with the longest preset name the plug-in takes, then every parameter at the value with the
// longest text it can take and the preset marked modified: the save still loads, whole.
TEST_F (StateManagerTest, AStateAtTheLimitLoadsAgainAfterEveryValueTakesItsLongestText)
{
    // Holds, for each parameter, the grid value whose juce::var text is longest; only a strictly
    // longer text replaces it, so ties keep the first found.
    ParameterTable::PerParameter<float> longest{};

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        int longestText = 0;
        forEachValueOf (*state.getParameter (i),
                        i,
                        [&] (float, float value)
                        {
                            const auto length = juce::var (value).toString().length();
                            if (length > longestText)
                            {
                                longestText = length;
                                longest[(size_t) i] = value;
                            }
                        });

        // The room a restore leaves for changes counts 23 characters a value.
        EXPECT_LE (longestText, 23) << ParameterTable::parameterIDs[(size_t) i];
    }

    // Builds a block with a name of the given length, FEED at 0 and an empty PROPERTIES.
    const auto stateNamed = [] (int length)
    {
        return stateBlockOf (R"(<STATE><PARAMETERS><PARAM id="FEED" value="0"/></PARAMETERS><PROPERTIES/>)"
                             R"(<PRESET PRESET_NAME=")"
                             + juce::String::repeatedString ("n", length) + "\"/></STATE>");
    };
    // Restores into the fixture's processor and reports whether the whole name was taken. A
    // refused restore keeps an earlier name of another length, which fails the check.
    const auto takes = [&] (int length)
    {
        restore (processor, stateNamed (length));
        return state.getPresetTree()[StateIds::PRESET_NAME].toString().length() == length;
    };

    const auto taken = largestTakenCount (takes);
    ASSERT_GT (taken, 0);
    // Restores taken once more, since the last probe may have left a shorter name, and confirms it
    // is still accepted.
    ASSERT_TRUE (takes (taken));

    // After a restore at the limit, every parameter takes its longest-text value and the flush
    // adds PRESET_MODIFIED.
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        state.setParameterValue (i, longest[(size_t) i]);

    state.flushPresetModified();
    const auto saved = save (processor);
    EXPECT_LE (textBytes (saved), StateBlockDecoder::maxTextBytes);

    PluginProcessor other;
    restore (other, saved);
    // Byte equality shows the second processor took the whole save rather than refusing it.
    EXPECT_EQ (save (other), saved);

    for (int i = 0; i < ParameterTable::numParameters; ++i)
        EXPECT_EQ (other.stateManager->getParameterValue (i), longest[(size_t) i])
            << ParameterTable::parameterIDs[(size_t) i];

    EXPECT_EQ (other.stateManager->getPresetTree()[StateIds::PRESET_NAME].toString().length(), taken);
}

// A session saved within 64 KB, as every save used to be, still loads and saves back to itself, also
// without the modified flag, which later changes could still add.
TEST_F (StateManagerTest, ASessionSavedWithin64KBStillLoadsAndSavesBackToItself)
{
    const auto fresh = save (processor);
    const auto freshText =
        juce::String::fromUTF8 (static_cast<const char*> (fresh.getData()) + 8, (int) textBytes (fresh));
    const auto withName = [&] (int length)
    {
        return freshText.replace ("PRESET_NAME=\"INIT\"",
                                  "PRESET_NAME=\"" + juce::String::repeatedString ("n", length) + "\"");
    };
    // Bytes left to 64 KiB once the name is empty; each n is one UTF-8 byte, so a name this long
    // fills the text exactly.
    const auto nameLength = 64 * 1024 - (int) withName (0).getNumBytesAsUTF8();
    const auto session = stateBlockOf (withName (nameLength));
    ASSERT_EQ (textBytes (session), 64u * 1024u);

    PluginProcessor other;
    restore (other, session);
    EXPECT_EQ (other.stateManager->getPresetTree()[StateIds::PRESET_NAME].toString().length(), nameLength);
    // Saving back the same bytes shows that loading added nothing, PRESET_MODIFIED included.
    EXPECT_EQ (save (other), session);
}
