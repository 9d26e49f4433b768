#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
    struct StateManagerTest : ::testing::Test
    {
        PluginProcessor processor;
        StateManager& state = *processor.stateManager;

        bool anyChangedFlag()
        {
            bool any = false;
            for (int i = 0; i < ParameterTable::numParameters; ++i)
                any = state.consumeParameterChanged (i) || any;
            return any;
        }
    };
} // namespace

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
    state.flushPresetModified();
    ASSERT_FALSE (state.isPresetDirty());

    // What the VST3 client does for host automation.
    state.getParameter (FEED)->setValueNotifyingHost (0.75f);

    EXPECT_TRUE (state.isPresetDirty());
    EXPECT_TRUE (state.consumeParameterChanged (FEED));
    EXPECT_FALSE (state.consumeParameterChanged (FEED));
    EXPECT_FALSE (anyChangedFlag());

    // The same value again is no change.
    state.getParameter (FEED)->setValueNotifyingHost (0.75f);
    EXPECT_FALSE (state.consumeParameterChanged (FEED));
}

TEST_F (StateManagerTest, RaiseAfterAConsumeIsSeenByTheNextConsume)
{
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
    std::atomic<int> seen { 0 };
    std::atomic<bool> lost { false };

    std::thread writer ([&]
                        {
                            for (int round = 0; round < rounds && ! lost; ++round)
                            {
                                const auto before = seen.load();
                                state.parameterChanged ("PHASE", (float) round);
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

    while (seen.load() < rounds && ! lost)
    {
        if (state.consumeParameterChanged (PHASE))
            ++seen;
        else
            std::this_thread::yield();
    }

    writer.join();
    EXPECT_FALSE (lost);
    EXPECT_EQ (seen.load(), rounds);
}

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

    for (const auto& c : { Case { RATE, 0.12345f, 0.123f },
                           Case { RATE, 5.0f, 1.0f },
                           Case { PHASE, 10.4f, 10.0f },
                           Case { FEED, -2.0f, -0.95f },
                           Case { MIN, 1000.004f, 1000.0f },
                           Case { VULMS, 2.6f, 3.0f } })
    {
        state.setParameterValue (c.index, c.requested);
        EXPECT_NEAR (state.getParameterValue (c.index), c.stored, 1.0e-4f) << c.index << " " << c.requested;
    }

    state.setParameterNormalised (RATE, -0.5f);
    EXPECT_FLOAT_EQ (state.getParameterValue (RATE), 0.01f);
    state.setParameterNormalised (RATE, 1.5f);
    EXPECT_FLOAT_EQ (state.getParameterValue (RATE), 1.0f);
}

TEST_F (StateManagerTest, ParameterTextOfTheCurrentValue)
{
    EXPECT_EQ (state.getParameterText (MIN), "20.00 hz");
    state.setParameterValue (VULMAGE_SYNC, 0.0f);
    EXPECT_EQ (state.getParameterText (VULMAGE_SYNC), "-1/16 ");
    state.setParameterValue (PHASE, -180.0f);
    EXPECT_EQ (state.getParameterText (PHASE), "-180.00 degrees");
}

TEST_F (StateManagerTest, GesturesReachTheHostParameter)
{
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        int begins = 0, ends = 0;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    } counter;

    state.getParameter (SPREAD)->addListener (&counter);
    state.beginParameterGesture (SPREAD);
    state.setParameterValue (SPREAD, 0.2f);
    state.endParameterGesture (SPREAD);
    state.getParameter (SPREAD)->removeListener (&counter);

    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_TRUE (state.consumeParameterChanged (SPREAD));
}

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

TEST_F (StateManagerTest, PropertyChangesMarkThePresetAndOnlyParameterNamesRaiseFlags)
{
    state.flushPresetModified();

    state.getPropertiesTree().setProperty ("SOMETHING_ELSE", 3, nullptr);
    EXPECT_TRUE (state.isPresetDirty());
    EXPECT_FALSE (anyChangedFlag());

    state.getPropertiesTree().setProperty ("MAX", 1, nullptr);
    EXPECT_TRUE (state.consumeParameterChanged (MAX));
}

TEST_F (StateManagerTest, RestoreRaisesFlagsOfChangedParametersButLeavesThePresetClean)
{
    state.setParameterValue (FEED, 0.5f);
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
    EXPECT_EQ (state.getState().getChildWithName (StateIds::PARAMETERS).getNumChildren(),
               ParameterTable::numParameters);
}
