#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What the GUI tests share: a component shown in a real top-level window on the display, and a
// mouse that reaches it the way the framework delivers pointer input, through the window's peer.
namespace guitest
{
// Lets queued messages (repaints, async updates, timers) run on this, the message thread.
void pumpMessages (int milliseconds);

// The component's own picture at scale 1, children included, painted now.
juce::Image snapshotOf (juce::Component& c);

// Whether the two images have the same size and the same colour in every pixel.
bool samePixels (const juce::Image& a, const juce::Image& b);

// Puts a component on the desktop in its own undecorated window at its current size and keeps it
// there until destroyed. The component is not owned.
class TestWindow
{
public:
    explicit TestWindow (juce::Component& content, juce::Point<int> topLeft = { 40, 40 });
    ~TestWindow();

    juce::Component& getWindow() { return *window; }
    juce::ComponentPeer& getPeer() const;

    // Paints everything that is waiting and lets queued messages run.
    void settle (int milliseconds = 20);

    // What the window shows now, in the window's own coordinates (a component snapshot).
    juce::Image snapshot();

private:
    std::unique_ptr<juce::Component> window;
};

// A mouse for one window. Positions are in the coordinates of the component passed to each call;
// every event goes to the window's peer with the buttons and keys held at that moment, so hit tests,
// cursors, drags and double-clicks behave exactly as with a real pointer. A pen or a touch is the same
// with another kind of input source; each has a pointer of its own, as a real one does.
class PeerMouse
{
public:
    explicit PeerMouse (
        TestWindow& window,
        juce::MouseInputSource::InputSourceType source = juce::MouseInputSource::InputSourceType::mouse)
        : testWindow (window)
        , sourceType (source)
    {
    }

    void move (juce::Component& c, juce::Point<float> position);
    void press (juce::Component& c,
                juce::Point<float> position,
                juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void drag (juce::Component& c, juce::Point<float> position);
    void release (juce::Component& c, juce::Point<float> position);

    // Press and release at one point; two of them within the double-click time make a double-click.
    void click (juce::Component& c,
                juce::Point<float> position,
                juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void doubleClick (juce::Component& c, juce::Point<float> position);

    // Keyboard modifiers (Shift, Ctrl, ...) held with the buttons from now on.
    void holdKeys (juce::ModifierKeys keys) { heldKeys = keys; }

private:
    void send (juce::Component& c, juce::Point<float> position, juce::ModifierKeys buttons);

    TestWindow& testWindow;
    juce::MouseInputSource::InputSourceType sourceType;
    juce::ModifierKeys heldKeys;
    juce::ModifierKeys heldButtons;
    juce::int64 time = 0;
};
} // namespace guitest
