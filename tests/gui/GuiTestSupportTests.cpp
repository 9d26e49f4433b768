/*
 * Exercises the GUI test helpers on a real desktop window. A recording component checks that
 * simulated pointer events arrive through the window's peer with hit tests, drag distances, click
 * counts and held keys intact. An empty component checks that the holding window paints black
 * wherever its content draws nothing.
 */
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Records what reaches it, and takes clicks only on its left half.
struct Recorder : juce::Component
{
    juce::StringArray events;
    int lastClicks = 0;
    bool shiftSeen = false;

    // With the width of 100 used below, x 0 to 49 hits and x 50 and over falls through.
    bool hitTest (int x, int) override { return x < getWidth() / 2; }
    void mouseDown (const juce::MouseEvent& e) override
    {
        events.add ("down");
        lastClicks = e.getNumberOfClicks();
        shiftSeen = e.mods.isShiftDown();
    }
    void mouseDrag (const juce::MouseEvent& e) override
    {
        events.add ("drag " + juce::String (e.getDistanceFromDragStartX()));
    }
    void mouseUp (const juce::MouseEvent&) override { events.add ("up"); }
    void mouseDoubleClick (const juce::MouseEvent&) override { events.add ("double"); }
};
} // namespace

TEST (PeerMouse, ReachesTheComponentThroughItsWindowWithHitTestsDragsAndDoubleClicks)
{
    Recorder recorder;
    recorder.setSize (100, 50);
    guitest::TestWindow window (recorder);
    guitest::PeerMouse mouse (window);

    mouse.press (recorder, { 10.0f, 10.0f });
    mouse.drag (recorder, { 40.0f, 10.0f });
    mouse.release (recorder, { 40.0f, 10.0f });
    // The drag distance is measured from the press at x 10 to x 40, so it is 30.
    EXPECT_EQ (juce::StringArray ({ "down", "drag 30", "up" }), recorder.events);

    recorder.events.clear();
    mouse.click (recorder, { 75.0f, 10.0f }); // right half: not ours
    EXPECT_TRUE (recorder.events.isEmpty());

    mouse.doubleClick (recorder, { 20.0f, 20.0f });
    EXPECT_TRUE (recorder.events.contains ("double"));
    // The double-click's second press counts as click two, which needs the mouse's event times to
    // be close together yet distinct.
    EXPECT_EQ (2, recorder.lastClicks);

    mouse.holdKeys (juce::ModifierKeys::shiftModifier);
    mouse.click (recorder, { 20.0f, 30.0f });
    EXPECT_TRUE (recorder.shiftSeen);
}

TEST (TestWindow, PaintsWhatItsContentLeavesUncovered)
{
    juce::Component transparent;
    transparent.setSize (30, 20);
    guitest::TestWindow window (transparent);

    // Drawn over a see-through image, so that only what the window paints itself shows.
    juce::Image image (juce::Image::ARGB, 30, 20, true);
    {
        juce::Graphics g (image);
        // Paints the window and its child onto the cleared image, so any pixel the window's own
        // paint skipped would stay at alpha 0.
        window.getWindow().paintEntireComponent (g, true);
    }

    for (const auto& [x, y] : { std::pair{ 0, 0 }, { 29, 19 }, { 15, 10 } })
        EXPECT_EQ (juce::Colours::black, image.getPixelAt (x, y)) << x << ", " << y;
}
