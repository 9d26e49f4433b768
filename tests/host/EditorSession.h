#pragma once

#include "HostGestureRecorder.h"
#include "HostTestSupport.h"
#include "host/HostAudioThread.h"
#include "host/HostEditorWindow.h"
#include "host/ScreenPointer.h"

#include <functional>
#include <memory>

namespace hosttest
{
// The plug-in loaded from the built bundle with its editor open in a real window at a known place
// on the screen, audio running through it on a thread of its own, a pointer that reaches the
// editor through the X server and a record of the gestures and values the host sees. Positions
// are in editor coordinates. Needs an X display with xdotool (the host tests run on one).
class EditorSession
{
public:
    explicit EditorSession (juce::Point<int> screenTopLeft = { 60, 60 });
    ~EditorSession();

    // Empty when everything is up; otherwise what failed.
    const juce::String& getError() const { return error; }

    PluginHost& getHost() { return *host; }
    HostAudioThread& getAudio() { return *audio; }
    HostGestureRecorder& getGestures() { return *gestures; }
    HostEditorWindow& getWindow() { return *window; }

    // Closes the editor and opens a new one on the same instance.
    void reopenEditor();
    void closeEditor();

    // The parameter's value as the host reads it (normalised), and its index by ID.
    float valueOf (const juce::String& parameterId) const;
    int indexOf (const juce::String& parameterId) const;

    // Real pointer input at editor coordinates. Each call returns once the X server has the input;
    // the plug-in handles it as the host's message loop runs, so a test waits for what the input
    // changes (waitUntil, waitForGestureEnds).
    bool click (juce::Point<int> editorPosition, int button = 1);
    bool doubleClick (juce::Point<int> editorPosition);
    bool drag (juce::Point<int> from, juce::Point<int> to, int steps = 8);
    bool moveTo (juce::Point<int> editorPosition);

    // Runs the message loop until the condition holds or the time is up; whether it holds. The
    // time is only a bound for a test that would otherwise hang: it is many times what the slowest
    // machine needs.
    bool waitUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 20000);

    // Runs the message loop until the host has heard at least this many gesture ends since the
    // gestures were last cleared, with every gesture that began ended; whether it has.
    bool waitForGestureEnds (int ends);

    // Runs the message loop for the given time: for time that has to pass (between clicks that must
    // not make a double-click), never to wait for an effect.
    void settle (int milliseconds);

    // What the screen shows of the editor now.
    juce::Image grab();

private:
    juce::Point<int> toScreen (juce::Point<int> editorPosition) const;

    juce::Point<int> topLeft;
    juce::String error;
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<HostGestureRecorder> gestures;
    std::unique_ptr<HostAudioThread> audio;
    std::unique_ptr<HostEditorWindow> window;
    ScreenPointer pointer;
};
} // namespace hosttest

// Fails the current test (and returns from it) unless the editor session is up.
#define OPEN_EDITOR_OR_FAIL(variable) \
    hosttest::EditorSession variable; \
    ASSERT_TRUE (variable.getError().isEmpty()) << variable.getError()
