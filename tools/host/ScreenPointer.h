#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>

// Real pointer input through the X server's XTest extension (driven by xdotool), in screen
// coordinates. The events reach whichever window is under the pointer, exactly as a user's mouse
// does, so they also reach the plug-in's own embedded window, which no host-side component sees.
// The plug-in's window events are dispatched by the host's message loop, so while xdotool runs the
// loop keeps running, as a host's does while a user moves the mouse. Each call returns once the X
// server has taken the input (xdotool's connection closes with a round trip); when the plug-in has
// handled it is for the caller to wait for, by what it changes.
class ScreenPointer
{
public:
    // Whether xdotool can be run and a display is there.
    static bool isAvailable();

    // Returns once the pointer is there (at once if it already is).
    bool moveTo (juce::Point<int> screenPosition);
    bool press (int button = 1);
    bool release (int button = 1);

    bool click (juce::Point<int> screenPosition, int button = 1);
    bool doubleClick (juce::Point<int> screenPosition);

    // Press at from, move to to in even steps, release there.
    bool drag (juce::Point<int> from, juce::Point<int> to, int steps = 8);

    // Where the pointer is now; nothing if xdotool cannot tell.
    static std::optional<juce::Point<int>> position();

private:
    // Runs xdotool with the message loop running meanwhile; whether it succeeded, and its output.
    static bool run (const juce::StringArray& arguments, juce::String* output = nullptr);
};
