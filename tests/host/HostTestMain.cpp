// Entry point of the host tests. The tests run on the JUCE message thread, which JUCE's VST3
// hosting requires for loading, state and set-up calls. The hosting also posts work to the
// message queue (parameter updates for the edit controller, timers); the host lets that queue run
// between steps (PluginHost::pumpMessages) rather than running the tests from inside a dispatched
// message, because JUCE's Linux event loop must not be re-entered from one of its own callbacks.

#include "host/PluginHost.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    const auto result = RUN_ALL_TESTS();
    PluginHost::pumpMessages (10);
    return result;
}
