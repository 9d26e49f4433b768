/*
 * Test entry point: it secures a display before gtest parses the arguments when tests open
 * windows, then runs every test inside a JUCE GUI initialiser.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if VULMER_TESTS_OPEN_WINDOWS
#include "common/TestDisplay.h"
#endif

int main (int argc, char** argv)
{
#if VULMER_TESTS_OPEN_WINDOWS
    testdisplay::provide (argc, argv);
#endif

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
