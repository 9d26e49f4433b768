/*
 * Builds the host-test editor session in a fixed order and tears it down in reverse. The
 * constructor checks for a pointer, loads the plug-in, attaches the gesture recorder, starts the
 * play head and an audio thread on two-channel noise, then opens the editor window; each failure
 * stops the chain and leaves its reason in error. Pointer calls turn editor positions into screen
 * positions from the window's current bounds, and the waits run the message loop in 10 ms steps.
 */
#include "EditorSession.h"

#include "host/TestSignals.h"

namespace hosttest
{
EditorSession::EditorSession (juce::Point<int> screenTopLeft)
    : topLeft (screenTopLeft)
{
    // Checked before anything is loaded, so a machine without a display fails at once with a
    // reason.
    if (!ScreenPointer::isAvailable())
    {
        error = "no X display with xdotool";
        return;
    }

    // On failure loadPlugin fills error, and returning here leaves the recorder, audio thread and
    // window empty.
    host = loadPlugin (error);

    if (host == nullptr)
        return;

    // Attached before the editor opens, so it hears every gesture the editor makes.
    gestures = std::make_unique<HostGestureRecorder> (host->getInstance());
    host->getPlayHead().setPlaying (true);
    audio = std::make_unique<HostAudioThread> (*host, TestSignals::whiteNoise (2, 48000, 0.25f));
    audio->start();
    reopenEditor();

    if (!window->isOpen())
        error = "the plug-in gave no editor";
    else if (window->getEditorScreenBounds().getTopLeft() != topLeft)
        error = "the editor is at " + window->getEditorScreenBounds().toString();
}

EditorSession::~EditorSession()
{
    // Null when the constructor stopped early.
    if (audio != nullptr)
        audio->stop();

    // The plug-in's editor may leave a delayed repaint behind (after a range reset); it is allowed to
    // come before the plug-in is unloaded.
    window.reset();
    // Runs the message loop while the plug-in is still loaded.
    settle (150);
    gestures.reset();
    host.reset();
}

void EditorSession::closeEditor() { window.reset(); }

void EditorSession::reopenEditor()
{
    // The old editor goes before the new one is made, so the instance never has two editors at
    // once.
    window.reset();
    window = std::make_unique<HostEditorWindow> (host->getInstance(), topLeft);
    window->waitUntilDrawn();
}

float EditorSession::valueOf (const juce::String& parameterId) const
{
    // An unknown ID gives NaN, which fails every comparison a test makes with it.
    return host->getNormalised (parameterId).value_or (std::numeric_limits<float>::quiet_NaN());
}

int EditorSession::indexOf (const juce::String& parameterId) const
{
    const auto* parameter = host->findParameter (parameterId);
    return parameter != nullptr ? parameter->getParameterIndex() : -1;
}

juce::Point<int> EditorSession::toScreen (juce::Point<int> editorPosition) const
{
    // Reads the editor's bounds now rather than relying on topLeft, so positions follow the window
    // if it moved.
    return window->getEditorScreenBounds().getTopLeft() + editorPosition;
}

bool EditorSession::click (juce::Point<int> p, int button) { return pointer.click (toScreen (p), button); }

bool EditorSession::doubleClick (juce::Point<int> p) { return pointer.doubleClick (toScreen (p)); }

bool EditorSession::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    return pointer.drag (toScreen (from), toScreen (to), steps);
}

bool EditorSession::moveTo (juce::Point<int> p) { return pointer.moveTo (toScreen (p)); }

bool EditorSession::waitUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto start = juce::Time::getMillisecondCounter();

    // The condition is checked first, so one that already holds returns true without running the
    // loop.
    while (!condition())
    {
        // Unsigned subtraction still gives the elapsed time when the millisecond counter wraps.
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMilliseconds)
            return false;

        settle (10);
    }

    return true;
}

bool EditorSession::waitForGestureEnds (int ends)
{
    return waitUntil (
        [this, ends] {
            // Both must hold: enough ends, and no gesture left open.
            return gestures->count (HostGestureRecorder::Kind::end) >= ends && gestures->gesturesArePaired();
        });
}

void EditorSession::settle (int milliseconds) { HostEditorWindow::settle (milliseconds); }

juce::Image EditorSession::grab() { return window->grab(); }
} // namespace hosttest
