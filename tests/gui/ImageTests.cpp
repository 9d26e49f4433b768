/*
 * Checks the drawing-only components against the embedded pictures. The stereo and sync overlays
 * show their lit picture only while their own switch is on. The range overlay lights its tube only
 * between the range control's two frequencies, whether or not that control has painted. Clicks
 * over the film strip or an overlay stop there and never reach what lies beneath.
 */
#include "VulmerImages.h"
#include "core/PluginProcessor.h"
#include "gui/ControlGeometry.h"
#include "gui/DualSlider.h"
#include "gui/FilmStrip.h"
#include "gui/GuiTestSupport.h"
#include "gui/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using guitest::samePixels;
using guitest::snapshotOf;

namespace geo = ControlGeometry;
namespace layout = ControlGeometry::Editor;

// Returns true only when every pixel has alpha 0; an image with no pixels also counts as clear.
bool isClear (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// Decodes through the image cache, so repeated requests share one picture.
juce::Image picture (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

TEST (OverlayImage, SwitchOverlaysShowTheirLitPictureOnlyWhileTheirSwitchIsOn)
{
    PluginProcessor processor;
    auto& state = *processor.stateManager;
    const auto stereo = picture (VulmerImages::stereo_on_png, VulmerImages::stereo_on_pngSize);
    const auto sync = picture (VulmerImages::sync_on_png, VulmerImages::sync_on_pngSize);

    struct Case
    {
        int kind;
        float stereo, sync;
        bool lit;
    };

    for (auto c : { Case{ Image::stereoOn, 1.0f, 0.0f, true },
                    Case{ Image::stereoOn, 0.0f, 1.0f, false },
                    Case{ Image::syncOn, 0.0f, 1.0f, true },
                    Case{ Image::syncOn, 1.0f, 0.0f, false } })
    {
        state.setParameterValue (STEREO, c.stereo);
        state.setParameterValue (SYNC, c.sync);
        // Each kind is tried with its own switch on and the other off, then the reverse, so only
        // its own switch can light it.
        const auto& lit = c.kind == Image::stereoOn ? stereo : sync;

        // At the picture's own size the lit overlay is an exact copy of it.
        Image overlay (&state, c.kind, nullptr);
        overlay.setSize (lit.getWidth(), lit.getHeight());
        const auto shown = snapshotOf (overlay);

        if (c.lit)
            EXPECT_TRUE (samePixels (lit, shown)) << c.kind;
        else
            EXPECT_TRUE (isClear (shown)) << c.kind;
    }
}

//==============================================================================
// The range control and its lit track laid out as in the editor, over a black ground.
struct RangeStack : juce::Component
{
    StateManager& state;
    DualSlider slider{ &state, MIN, MAX };
    // Members are built in declaration order: state first, then the slider that reads it, then the
    // overlay that takes the slider's address. Reordering them would hand over references that are
    // not yet set.
    Image highlight{ &state, Image::rangeGraphic, &slider };

    explicit RangeStack (StateManager& s)
        : state (s)
    {
        setOpaque (true);
        setSize (layout::rangeSlider.getRight(), layout::rangeSlider.getBottom());
        highlight.setBounds (layout::rangeImage);
        slider.setBounds (layout::rangeSlider);
        addAndMakeVisible (highlight);
        // The overlay is added first, so the slider is drawn over it.
        addAndMakeVisible (slider);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// A point on the lit tube's centre line, in the overlay's coordinates, for a track position.
juce::Point<int> tubeAt (float position)
{
    const auto arc =
        geo::makeDrawingTrackArc (layout::rangeSlider.getWidth(), layout::rangeSlider.getHeight());
    const auto drawing =
        geo::rangeDrawingTransform (layout::rangeSlider.getWidth(), layout::rangeSlider.getHeight());
    // Uses the same mapping as the picture's own tests: track position to drawing coordinates,
    // shifted by the slider's offset from the overlay's origin, then rounded to the nearest pixel.
    const auto p = arc.pointAtPosition (position).transformedBy (drawing)
                   + layout::rangeSlider.getPosition().toFloat() - layout::rangeImage.getPosition().toFloat();
    return p.roundToInt();
}

TEST (OverlayImage, RangeGraphicIsLitOnlyBetweenTheThumbs)
{
    PluginProcessor processor;
    auto& state = *processor.stateManager;
    state.setParameterValue (MIN, 60.0f);
    state.setParameterValue (MAX, 2000.0f);

    RangeStack stack (state);
    guitest::TestWindow window (stack);
    stack.repaint();
    // Runs pending repaints and queued messages so the children have caught up with the parameters
    // before the snapshot.
    window.settle();

    const auto lit = picture (VulmerImages::range_highlight_png, VulmerImages::range_highlight_pngSize);
    const auto shown = snapshotOf (stack);
    const auto origin = layout::rangeImage.getPosition();

    // Thumbs at about 0.53 and 0.82; samples well clear of both so that no thumb covers them.
    struct Sample
    {
        float position;
        bool inside;
    };

    for (auto s : { Sample{ 0.08f, false },
                    Sample{ 0.25f, false },
                    Sample{ 0.42f, false },
                    Sample{ 0.64f, true },
                    Sample{ 0.71f, true },
                    Sample{ 0.94f, false } })
    {
        const auto at = tubeAt (s.position);
        const auto tube = lit.getPixelAt (at.x, at.y);
        // A black result proves the overlay left a pixel unlit only when that pixel is opaque on
        // the tube.
        ASSERT_EQ (255, tube.getAlpha()) << "the lit picture is opaque on its tube, position " << s.position;

        const auto pixel = shown.getPixelAt (at.x + origin.x, at.y + origin.y);
        // Inside the band the stack shows the tube's colour; outside it, the black ground shows
        // through a clear overlay.
        EXPECT_EQ (s.inside ? tube : juce::Colours::black, pixel) << s.position;
    }
}

// The overlay is painted before the range control; what it lights must not wait for that control's
// paint. Each range is set as automation sets it and only the overlay is drawn.
TEST (OverlayImage, RangeGraphicFollowsTheRangeWithoutTheRangeControlPainting)
{
    PluginProcessor processor;
    auto& state = *processor.stateManager;
    const auto lit = picture (VulmerImages::range_highlight_png, VulmerImages::range_highlight_pngSize);
    RangeStack stack (state);

    struct Case
    {
        float low, high;
    };

    for (auto c : { Case{ 60.0f, 2000.0f }, Case{ 1000.0f, 15000.0f }, Case{ 15000.0f, 1000.0f } })
    {
        state.setParameterValue (MIN, c.low);
        state.setParameterValue (MAX, c.high);
        // Snapshots the overlay alone, so nothing but its own paint decides its pixels.
        const auto shown = snapshotOf (stack.highlight);
        const auto a = DualSlider::frequencyToPosition (std::min (c.low, c.high));
        // Taking min and max means the reversed third case, 15000 down to 1000, must light the
        // same band as 1000 to 15000.
        const auto b = DualSlider::frequencyToPosition (std::max (c.low, c.high));

        // Clear of the band's ends by more than half the band's width.
        for (auto position : { 0.05f, 0.2f, 0.35f, 0.5f, 0.65f, 0.8f, 0.95f })
        {
            // Skips samples within 0.06 of either end of the band.
            if (std::abs (position - a) < 0.06f || std::abs (position - b) < 0.06f)
                continue;

            const auto at = tubeAt (position);
            const auto inside = a < position && position < b;
            // With no ground drawn beneath it, the overlay alone is fully transparent outside the
            // band.
            EXPECT_EQ (inside ? lit.getPixelAt (at.x, at.y) : juce::Colours::transparentBlack,
                       shown.getPixelAt (at.x, at.y))
                << c.low << " .. " << c.high << " at " << position;
        }
    }

    // Without a range control the whole lit track shows.
    Image unattached (&state, Image::rangeGraphic, nullptr);
    unattached.setBounds (layout::rangeImage);
    EXPECT_TRUE (samePixels (lit, snapshotOf (unattached)));
}

//==============================================================================
struct Beneath : juce::Component
{
    int presses = 0;
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
};

TEST (OverlayImage, ClicksOnTheDrawingOnlyComponentsEndThere)
{
    PluginProcessor processor;
    auto& state = *processor.stateManager;
    FilmStrip filmStrip (&state);
    Image overlay (&state, Image::syncOn, nullptr);

    // The casts give both pointers one element type for the initializer list.
    for (juce::Component* drawing : { (juce::Component*) &filmStrip, (juce::Component*) &overlay })
    {
        juce::Component parent;
        Beneath beneath;
        parent.setSize (200, 100);
        beneath.setBounds (parent.getLocalBounds());
        drawing->setBounds (50, 25, 100, 50);
        parent.addAndMakeVisible (beneath);
        parent.addAndMakeVisible (*drawing);

        guitest::TestWindow window (parent);
        guitest::PeerMouse mouse (window);
        // This is the centre of the 100 by 50 drawing placed at 50, 25; the press must stop at the
        // drawing and leave Beneath's count at 0.
        mouse.click (parent, { 100.0f, 50.0f });
        EXPECT_EQ (0, beneath.presses);
        // Outside the drawing the same press reaches Beneath, which shows that the mouse itself
        // delivers clicks.
        mouse.click (parent, { 10.0f, 10.0f });
        EXPECT_EQ (1, beneath.presses);
        // The drawing outlives this pass's parent, so it is taken out before the parent is
        // destroyed and can join the next pass's parent.
        parent.removeChildComponent (drawing);
    }
}
} // namespace
