#pragma once

#include "HostTestSupport.h"
#include "host/HostAudioThread.h"
#include "host/HostEditorWindow.h"
#include "host/HostGestureRecorder.h"
#include "host/ScreenPointer.h"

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

    // Real pointer input at editor coordinates; each step lets the plug-in handle it, and each call
    // returns once the plug-in has closed the gestures the input opened.
    bool click (juce::Point<int> editorPosition);
    bool doubleClick (juce::Point<int> editorPosition);
    bool drag (juce::Point<int> from, juce::Point<int> to, int steps = 8);
    bool moveTo (juce::Point<int> editorPosition);

    // Lets the plug-in handle its messages and paint (at least two of its vertical blanks).
    void settle (int milliseconds = 100);

    // What the screen shows of the editor now.
    juce::Image grab();

private:
    juce::Point<int> toScreen (juce::Point<int> editorPosition) const;
    bool afterPointer (bool sent);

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
