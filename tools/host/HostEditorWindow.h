#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The hosted plug-in's editor in a real top-level window at a fixed place on the screen, as a host
// shows it. JUCE's VST3 hosting embeds the plug-in's own window (drawn by the plug-in's copy of
// JUCE) as a child X window, so nothing host-side can see or click its content: what it shows is
// read back from the screen, and pointer input has to come through the X server (ScreenPointer).
class HostEditorWindow
{
public:
    // Opens the editor; isOpen() tells whether the plug-in gave one.
    explicit HostEditorWindow (juce::AudioPluginInstance& instance,
                               juce::Point<int> screenTopLeft = { 40, 40 });

    // Closes the editor and then the window, as a host does when the user closes it.
    ~HostEditorWindow();

    bool isOpen() const { return editor != nullptr; }
    juce::AudioProcessorEditor* getEditor() const { return editor.get(); }

    // Where the editor's pixels are on the screen.
    juce::Rectangle<int> getEditorScreenBounds() const;

    // Lets the plug-in process its window events and paint for the given time.
    static void settle (int milliseconds);

    // Runs the message loop until the window is at its place and the plug-in has drawn it (the
    // screen over the editor is no longer the frame's black) or the time is up; returns whether it
    // has.
    bool waitUntilDrawn (int timeoutMilliseconds = 10000);

    // What the screen shows over the editor now, in editor coordinates.
    juce::Image grab() const;

    // What the screen shows in an area given in screen coordinates (the X server's root window).
    // Empty when no display can be opened.
    static juce::Image grabScreen (juce::Rectangle<int> screenArea);

private:
    // Moves the window back to its place if it is elsewhere; whether it is there now.
    bool keepInPlace();

    std::unique_ptr<juce::Component> frame;
    juce::Point<int> place;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
