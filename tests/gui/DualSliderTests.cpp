/*
 * Drives the DualSlider range control through a test window and a peer mouse against a real
 * PluginProcessor, checking which limit a press grabs, how drags clamp, the value pop-ups, the
 * cursor, hit testing over a control beneath, teardown mid-drag and the drawn shapes.
 * HostGestureRecorder records the begin, change and end events the host hears; named turns them
 * into strings such as "begin MIN", and expectPaired checks their order. The RangeControl fixture
 * sets the range with setRange before each case, which also replaces the recorder so only later
 * events count. nextGesture waits long enough that consecutive presses never make a double-click.
 */
#include "HostGestureRecorder.h"
#include "core/PluginProcessor.h"
#include "gui/ControlGeometry.h"
#include "gui/DualSlider.h"
#include "gui/GuiTestSupport.h"
#include "gui/ValuePopup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace
{
using guitest::samePixels;
using guitest::snapshotOf;

namespace geo = ControlGeometry;

constexpr int width = 420;
constexpr int height = 279;
// Added after the arc transform to move from the track frame into the control's coordinates.
const juce::Point<float> margin{ 20.0f, 20.0f };

// Long enough that the next press does not make a double-click with the last one.
constexpr int doubleClickGap = 450;

using Kind = HostGestureRecorder::Kind;

// What the host heard in the words of these tests ("begin MIN", "set MAX", "end MIN"), value changes
// left out unless asked for.
juce::StringArray named (const HostGestureRecorder& host, StateManager& state, bool withChanges = true)
{
    juce::StringArray result;

    for (const auto& e : host.getEvents())
    {
        if (e.kind == Kind::change && !withChanges)
            continue;

        // Matches by parameter index; any other parameter appears as "another", so a stray event
        // cannot pass for a limit's.
        const auto* parameter = e.parameterIndex == state.getParameter (MIN)->getParameterIndex() ? "MIN"
                                : e.parameterIndex == state.getParameter (MAX)->getParameterIndex()
                                    ? "MAX"
                                    : "another";
        // Value changes appear as "set".
        result.add (juce::String (e.kind == Kind::begin ? "begin "
                                  : e.kind == Kind::end ? "end "
                                                        : "set ")
                    + parameter);
    }

    return result;
}

int count (const HostGestureRecorder& host, StateManager& state, const juce::String& event)
{
    const auto events = named (host, state);
    return (int) std::count (events.begin(), events.end(), event);
}

// Paired as a host requires, and the two limits in step: every press opens MIN then MAX and every
// release closes them in the same order.
void expectPaired (const HostGestureRecorder& host, StateManager& state)
{
    // pairingFault gives the reason when pairing fails.
    EXPECT_TRUE (host.gesturesArePaired()) << host.pairingFault();
    const auto gestures = named (host, state, false);

    for (int i = 0; i < gestures.size(); ++i)
    {
        if (gestures[i].endsWith ("MIN"))
        {
            // Each MIN event must be followed directly by the same event for MAX, e.g. "begin MIN"
            // then "begin MAX".
            EXPECT_EQ (gestures[i].replace ("MIN", "MAX"), gestures[i + 1]) << "event " << i;
        }
    }
}

// The track in the coordinates where the press and the drag measure the pointer, and the mapping
// back to control coordinates: where to put the pointer to land on a track position.
const auto trackFrame = geo::makeTrackArc (0.0f, 0.0f, 380.0f, 239.0f);
// The hit transform, turned by 10 degrees rather than the drawing's 5.7, since presses are judged
// in the hit frame.
const auto arcTransform = geo::rangeArcTransform (width, height);

juce::Point<float> pointerAt (float position, float across = 0.0f)
{
    // across shifts the point vertically in the track frame before the tilt; negative lies above
    // the arc.
    return (trackFrame.pointAtPosition (position) + juce::Point<float> (0.0f, across))
               .transformedBy (arcTransform)
           + margin;
}

juce::Point<float> pointerAtHz (float hz, float across = 0.0f)
{
    return pointerAt (DualSlider::frequencyToPosition (hz), across);
}

struct RangeControl : ::testing::Test
{
    PluginProcessor processor;
    StateManager& state = *processor.stateManager;
    // Members initialise in declaration order, so processor and state are ready before the slider
    // is built on them.
    DualSlider slider{ &state, MIN, MAX };
    std::unique_ptr<guitest::TestWindow> window;
    std::unique_ptr<guitest::PeerMouse> mouse;
    std::unique_ptr<HostGestureRecorder> host;

    void SetUp() override
    {
        slider.setSize (width, height);
        window = std::make_unique<guitest::TestWindow> (slider);
        mouse = std::make_unique<guitest::PeerMouse> (*window);
    }

    // Sets the range as an automation would, then lets the control paint it (the editor's per-frame
    // update would repaint it), and starts listening as a host from there on.
    void setRange (float lowHz, float highHz)
    {
        state.setParameterValue (MIN, lowHz);
        state.setParameterValue (MAX, highHz);
        slider.repaint();
        window->settle();
        // Made after the paint, so the recorder hears only what the case's gestures send and none
        // of the setup's value changes.
        host = std::make_unique<HostGestureRecorder> (processor);
    }

    void nextGesture() { window->settle (doubleClickGap); }

    float low() const { return state.getParameterValue (MIN); }
    float high() const { return state.getParameterValue (MAX); }

    // Pop-ups are children of the slider while a press holds them: two for a range grab, one for a
    // thumb.
    int popupCount() const
    {
        int n = 0;

        for (auto* child : slider.getChildren())
            n += dynamic_cast<ValuePopup*> (child) != nullptr ? 1 : 0;

        return n;
    }

    ValuePopup* popupNear (juce::Point<float> thumb) const
    {
        // The pop-up whose centre lies nearest the thumb; null while none is shown.
        ValuePopup* nearest = nullptr;
        float best = std::numeric_limits<float>::max();

        for (auto* child : slider.getChildren())
            if (auto* popup = dynamic_cast<ValuePopup*> (child))
                if (const auto d = popup->getBounds().toFloat().getCentre().getDistanceFrom (thumb); d < best)
                    best = d, nearest = popup;

        return nearest;
    }
};

// A free-standing 80 by 30 pop-up with the given text, for pixel comparison with the one the
// slider shows.
juce::Image referencePopup (const juce::String& text)
{
    ValuePopup popup;
    popup.setBounds (0, 0, 80, 30);
    popup.setText (text);
    return snapshotOf (popup);
}

//==============================================================================
TEST (DualSliderMapping, ReferencePositionsAndFrequencies)
{
    struct Case
    {
        float hz, position;
    };

    // Anchor values must map exactly; elsewhere positionToFrequency may be off by 5 parts per
    // million.
    for (auto c : { Case{ 20.0f, 0.0f }, Case{ 40.0f, 0.5f }, Case{ 20000.0f, 1.0f } })
        EXPECT_EQ (c.position, DualSlider::frequencyToPosition (c.hz)) << c.hz;

    for (auto c : { Case{ 20.0f, 0.0f }, Case{ 24.0f, 0.1f }, Case{ 40.0f, 0.5f }, Case{ 5770.8f, 0.9f } })
        EXPECT_NEAR (c.hz, DualSlider::positionToFrequency (c.position), c.hz * 5.0e-6f) << c.position;
}

//==============================================================================
TEST_F (RangeControl, PressChoosesLowerUpperRangeOrNothingAndDragsOnlyThat)
{
    enum Grab
    {
        lower,
        upper,
        range
    };

    struct Case
    {
        const char* what;
        float low, high;
        juce::Point<float> press;
        float dragBy; // in track positions
        Grab grab;
    };

    const auto pLow = DualSlider::frequencyToPosition (100.0f);
    const auto pHigh = DualSlider::frequencyToPosition (5000.0f);
    // Midway between the thumbs in track positions, inside the band, where a press grabs the whole
    // range.
    const auto middle = (pLow + pHigh) * 0.5f;

    for (auto c : {
             Case{ "lower thumb", 100.0f, 5000.0f, pointerAtHz (100.0f), -0.05f, lower },
             Case{ "upper thumb", 100.0f, 5000.0f, pointerAtHz (5000.0f), 0.05f, upper },
             Case{ "range on the arc", 100.0f, 5000.0f, pointerAt (middle), 0.05f, range },
             Case{ "range above the arc", 100.0f, 5000.0f, pointerAt (middle, -10.0f), -0.05f, range },
             Case{ "range below the arc", 100.0f, 5000.0f, pointerAt (middle, 10.0f), 0.05f, range },
             Case{ "near both, nearer the upper", 1000.0f, 1300.0f, pointerAtHz (1350.0f), 0.05f, upper },
             Case{ "near both, nearer the lower", 1000.0f, 1300.0f, pointerAtHz (950.0f), -0.05f, lower },
             Case{ "both at one point", 1000.0f, 1000.0f, pointerAtHz (1000.0f), -0.05f, lower },
         })
    {
        SCOPED_TRACE (c.what);
        setRange (c.low, c.high);
        const auto low0 = low();
        const auto high0 = high();

        mouse->press (slider, c.press);
        EXPECT_EQ (c.grab == range ? 2 : 1, popupCount());

        // The drag target is a move along the track from the grabbed thumb; for the range it is
        // taken from the lower thumb, which still moves the band since the pointer leaves its
        // press point.
        const auto grabbed = c.grab == upper ? DualSlider::frequencyToPosition (high0)
                                             : DualSlider::frequencyToPosition (low0);
        mouse->drag (slider, pointerAt (grabbed + c.dragBy));
        const auto lowMoved = low() != low0;
        const auto highMoved = high() != high0;
        mouse->release (slider, pointerAt (grabbed + c.dragBy));

        // The lower limit moves for lower and range grabs, the upper for upper and range grabs.
        EXPECT_EQ (c.grab != upper, lowMoved);
        EXPECT_EQ (c.grab != lower, highMoved);
        EXPECT_EQ (0, popupCount());
        expectPaired (*host, state);
        // One begin per press, whichever part is grabbed: every press opens both limits' gestures.
        EXPECT_EQ (1, count (*host, state, "begin MIN"));
        nextGesture();
    }
}

TEST_F (RangeControl, ThumbsStopAtEachOtherAndTheRangeKeepsItsWidthAtBothEnds)
{
    struct Case
    {
        const char* what;
        float pressHz, dragTo; // drag target in track positions
        float expectedLow, expectedHigh;
    };

    const auto pLow = DualSlider::frequencyToPosition (100.0f);
    const auto pHigh = DualSlider::frequencyToPosition (5000.0f);
    // Range cases keep the band's width in positions: pushed left, low stops at 20 Hz and high
    // lands at position span; pushed right, high stops at 1 and low at 1 − span.
    const auto span = pHigh - pLow;
    const auto grabInside = DualSlider::positionToFrequency ((pLow + pHigh) * 0.5f);
    const auto grabPosition = DualSlider::frequencyToPosition (grabInside);

    for (auto c : {
             // A thumb dragged past the other stops at its value, so the limits meet rather than
             // cross.
             Case{ "lower past the upper", 100.0f, 0.95f, 5000.0f, 5000.0f },
             Case{ "upper past the lower", 5000.0f, 0.2f, 100.0f, 100.0f },
             Case{ "lower beyond the left end", 100.0f, -0.3f, 20.0f, 5000.0f },
             Case{ "upper beyond the right end", 5000.0f, 1.3f, 100.0f, 20000.0f },
             Case{ "range to the left end",
                   grabInside,
                   grabPosition - 0.9f,
                   20.0f,
                   DualSlider::positionToFrequency (span) },
             Case{ "range to the right end",
                   grabInside,
                   grabPosition + 0.9f,
                   DualSlider::positionToFrequency (1.0f - span),
                   20000.0f },
         })
    {
        SCOPED_TRACE (c.what);
        setRange (100.0f, 5000.0f);
        mouse->press (slider, pointerAtHz (c.pressHz));

        // In steps, as a pointer moves, and on past the end.
        for (int i = 1; i <= 4; ++i)
        {
            const auto from = DualSlider::frequencyToPosition (c.pressHz);
            // Four steps from the press position towards dragTo: a quarter, a half, three
            // quarters, then all the way.
            mouse->drag (slider, pointerAt (from + (c.dragTo - from) * (float) i / 4.0f));
        }

        // A tolerance of 20 parts per million plus 0.01 Hz covers the round trip through track
        // positions.
        EXPECT_NEAR (c.expectedLow, low(), c.expectedLow * 2.0e-5f + 0.01f);
        EXPECT_NEAR (c.expectedHigh, high(), c.expectedHigh * 2.0e-5f + 0.01f);
        mouse->release (slider, pointerAt (c.dragTo));
        expectPaired (*host, state);
        nextGesture();
    }
}

TEST_F (RangeControl, PopUpsShowSixSignificantDigitsBelowTheirThumbs)
{
    struct Case
    {
        float hz;
        const char* text;
    };

    // Six significant digits: 1234.56 fits, 12345.67 rounds to 12345.7, and 20 shows no decimals.
    for (auto c : { Case{ 20.0f, "20 Hz" }, Case{ 1234.56f, "1234.56 Hz" }, Case{ 12345.67f, "12345.7 Hz" } })
    {
        // The upper limit stays well above the lower, 19000 once the lower passes 10000, so its
        // thumb lies away from the one measured.
        setRange (c.hz, c.hz < 10000.0f ? 15000.0f : 19000.0f);
        const auto thumb = pointerAtHz (c.hz);
        mouse->press (slider, thumb);

        auto* popup = popupNear (thumb);
        ASSERT_NE (nullptr, popup) << c.text;
        EXPECT_EQ (80, popup->getWidth());
        EXPECT_EQ (30, popup->getHeight());
        // 30 pixels below the thumb as the hit area places it, which lies a few pixels from the press.
        EXPECT_NEAR (thumb.x, (float) popup->getBounds().getCentreX(), 8.0f) << c.text;
        EXPECT_NEAR (thumb.y + 30.0f, (float) popup->getY(), 8.0f) << c.text;
        EXPECT_TRUE (samePixels (referencePopup (c.text), snapshotOf (*popup))) << c.text;

        mouse->release (slider, thumb);
        nextGesture();
    }
}

TEST_F (RangeControl, UpperThumbDraggedToTheRightEndShows20000Hz)
{
    setRange (100.0f, 5000.0f);
    mouse->press (slider, pointerAtHz (5000.0f));
    // Position 1.2 lies beyond the right end; the value clamps to 20000 and the thumb's pop-up
    // sits at position 1.
    mouse->drag (slider, pointerAt (1.2f));

    EXPECT_GE (high(), 19999.99f);
    auto* popup = popupNear (pointerAt (1.0f));
    ASSERT_NE (nullptr, popup);
    EXPECT_TRUE (samePixels (referencePopup ("20000 Hz"), snapshotOf (*popup)));

    mouse->release (slider, pointerAt (1.2f));
    expectPaired (*host, state);
}

TEST_F (RangeControl, PressThatGrabsNothingStillPairsItsGesturesAndSetsNothing)
{
    setRange (100.0f, 400.0f);

    // The hit disc round a thumb lies a few units from the circle within which a press grabs that
    // thumb: left of the lower thumb, at the disc's edge, a press reaches the control yet is too far
    // from both thumbs, and outside the range, to grab anything.
    const auto pLow = DualSlider::frequencyToPosition (100.0f);
    const auto pHigh = DualSlider::frequencyToPosition (400.0f);
    // A candidate point lies more than 35.5 units from each thumb in the track frame and at least
    // 0.01 left of the lower thumb.
    const auto grabsNothing = [&] (juce::Point<float> p)
    {
        const auto q = (p - margin).transformedBy (arcTransform.inverted());
        const auto t = trackFrame.positionAt (q.x);
        return q.getDistanceFrom (trackFrame.pointAtPosition (pLow)) > 35.5f
               && q.getDistanceFrom (trackFrame.pointAtPosition (pHigh)) > 35.5f && t < pLow - 0.01f;
    };

    std::optional<juce::Point<float>> press;
    const auto lowerThumb = pointerAt (pLow).toInt();

    // Scans around and left of the lower thumb for the first pixel that hitTest accepts yet that
    // still grabs nothing.
    for (int y = lowerThumb.y - 40; y <= lowerThumb.y + 40 && !press; ++y)
        for (int x = lowerThumb.x - 40; x <= lowerThumb.x && !press; ++x)
            if (slider.hitTest (x, y) && grabsNothing ({ (float) x, (float) y }))
                press = juce::Point<float> ((float) x, (float) y);

    // Fails outright if this geometry offers no such point, rather than testing nothing.
    ASSERT_TRUE (press.has_value());
    mouse->press (slider, *press);
    EXPECT_EQ (0, popupCount());
    // The drag sweeps across both thumbs; with nothing grabbed, neither limit moves.
    mouse->drag (slider, pointerAtHz (300.0f));
    mouse->drag (slider, pointerAtHz (50.0f));
    mouse->release (slider, pointerAtHz (50.0f));

    EXPECT_EQ (100.0f, low());
    EXPECT_EQ (400.0f, high());
    // The gestures still open and close as pairs, with no value change between them.
    EXPECT_EQ (juce::StringArray ({ "begin MIN", "begin MAX", "end MIN", "end MAX" }), named (*host, state));
}

// A pen and a mouse on the control at once (two touches are the same): every press holds both limits,
// and the host hears one gesture of each from the first press until the last press lets go.
TEST_F (RangeControl, OverlappingPressesOfTwoSourcesHoldOneGesturePerLimitUntilTheLastLetsGo)
{
    // Both orders of release; the limits' gestures must end only when the second source lets go.
    for (auto penLetsGoFirst : { false, true })
    {
        SCOPED_TRACE (penLetsGoFirst ? "the pen lets go first" : "the mouse lets go first");
        setRange (100.0f, 5000.0f);
        // A second input source, of type pen, on the same window.
        guitest::PeerMouse pen (*window, juce::MouseInputSource::InputSourceType::pen);

        mouse->press (slider, pointerAtHz (100.0f));
        pen.press (slider, pointerAtHz (5000.0f));
        // The pen holds the upper thumb while the mouse holds the lower, so only MAX moves.
        pen.drag (slider, pointerAtHz (4000.0f));
        EXPECT_LT (high(), 5000.0f);

        auto& first = penLetsGoFirst ? pen : *mouse;
        auto& last = penLetsGoFirst ? *mouse : pen;
        first.release (slider, pointerAtHz (100.0f));
        EXPECT_EQ (0, count (*host, state, "end MIN") + count (*host, state, "end MAX"))
            << "ended while a press still holds the limits";

        last.drag (slider, pointerAtHz (3000.0f));
        last.release (slider, pointerAtHz (3000.0f));

        EXPECT_EQ (0, popupCount());
        expectPaired (*host, state);

        for (auto event : { "begin MIN", "begin MAX", "end MIN", "end MAX" })
            EXPECT_EQ (1, count (*host, state, event)) << event;

        nextGesture();
    }
}

TEST_F (RangeControl, ReleaseKeepsTheUpperFrequencyOffTheBottom)
{
    struct Case
    {
        float high;
        int releaseSets; // value changes of MAX the release sends
    };

    // Only the case with MAX at the bottom, 20 Hz, makes the release send a MAX value change.
    for (auto c : { Case{ 20.0f, 1 }, Case{ 20.01f, 0 }, Case{ 3000.0f, 0 } })
    {
        setRange (20.0f, c.high);
        mouse->press (slider, pointerAtHz (c.high));
        // Drops the press's events so only the release's are counted.
        host->clear();
        mouse->release (slider, pointerAtHz (c.high));

        EXPECT_EQ (c.releaseSets, count (*host, state, "set MAX")) << c.high;
        EXPECT_FLOAT_EQ (c.high, high()); // 20.001 Hz snaps back onto 20 Hz
        nextGesture();
    }
}

TEST_F (RangeControl, DoubleClickResetsBothAndCallsOnChangeOnce)
{
    const auto middle =
        (DualSlider::frequencyToPosition (100.0f) + DualSlider::frequencyToPosition (5000.0f)) * 0.5f;

    // On either thumb or inside the band, a double-click resets to the full 20 Hz to 20 kHz.
    for (auto where : { pointerAtHz (100.0f), pointerAtHz (5000.0f), pointerAt (middle) })
    {
        int changes = 0;
        // A fresh counter for each case; the reset must call onChange once, not once per limit.
        slider.onChange = [&] { ++changes; };
        setRange (100.0f, 5000.0f);

        mouse->doubleClick (slider, where);

        EXPECT_EQ (20.0f, low());
        EXPECT_EQ (20000.0f, high());
        EXPECT_EQ (1, changes);
        EXPECT_EQ (0, popupCount());
        EXPECT_EQ (3, count (*host, state, "begin MIN")); // two presses and the reset
        expectPaired (*host, state);
        nextGesture();
    }
}

TEST_F (RangeControl, CursorShowsWhereTheControlTakesThePointer)
{
    setRange (100.0f, 5000.0f);
    const auto is = [this] (juce::MouseCursor::StandardCursorType type)
    { return slider.getMouseCursor() == juce::MouseCursor (type); };

    // A pointing hand over a thumb; at 5, 270 near the bottom-left corner, outside the hit area,
    // the normal cursor.
    mouse->move (slider, pointerAtHz (100.0f));
    EXPECT_TRUE (is (juce::MouseCursor::PointingHandCursor));
    mouse->move (slider, { 5.0f, 270.0f });
    EXPECT_TRUE (is (juce::MouseCursor::NormalCursor));

    mouse->press (slider, pointerAtHz (100.0f));
    mouse->drag (slider, pointerAtHz (120.0f));
    EXPECT_TRUE (is (juce::MouseCursor::DraggingHandCursor));
    mouse->release (slider, pointerAtHz (120.0f));
    EXPECT_TRUE (is (juce::MouseCursor::NormalCursor));
}

//==============================================================================
// A click target laid out beneath the range control, as the editor does with knobs and a toggle.
struct Beneath : juce::Component
{
    int presses = 0;
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
};

// Holds Beneath at full size; the slider is added later on top, so clicks its hitTest refuses land
// on Beneath.
struct Stack : juce::Component
{
    Beneath beneath;
    Stack()
    {
        setSize (width, height);
        beneath.setBounds (getLocalBounds());
        addAndMakeVisible (beneath);
    }
};

TEST (RangeControlStacked, PointsOutsideTheHitAreaFallThroughAndAnUnpaintedControlTakesNothing)
{
    PluginProcessor processor;
    auto& state = *processor.stateManager;
    state.setParameterValue (MIN, 100.0f);
    state.setParameterValue (MAX, 5000.0f);

    Stack stack;
    guitest::TestWindow window (stack);
    guitest::PeerMouse mouse (window);

    // Added without a paint in between: it has no hit area yet.
    DualSlider slider (&state, MIN, MAX);
    slider.setBounds (stack.getLocalBounds());
    stack.addAndMakeVisible (slider);
    // With no paint yet, a click on the lower thumb reaches Beneath.
    mouse.click (stack, pointerAtHz (100.0f));
    EXPECT_EQ (1, stack.beneath.presses);

    // Waits so the clicks that follow never join into a double-click.
    window.settle (doubleClickGap);

    // The range is set before each click as automation sets it, with no paint in between: the hit
    // area follows the thumbs from the values, not from what the control painted last.
    struct Case
    {
        const char* what;
        float low, high;
        juce::Point<float> at;
        bool reachesControl;
    };

    for (auto c :
         { Case{ "lower thumb", 100.0f, 5000.0f, pointerAtHz (100.0f), true },
           Case{ "upper thumb", 100.0f, 5000.0f, pointerAtHz (5000.0f), true },
           Case{ "band", 100.0f, 5000.0f, pointerAtHz (700.0f), true },
           Case{ "corner", 100.0f, 5000.0f, { 5.0f, 5.0f }, false },
           Case{ "far above the band", 100.0f, 5000.0f, pointerAtHz (700.0f, -60.0f), false },
           Case{ "below the middle", 100.0f, 5000.0f, { 210.0f, 260.0f }, false },
           Case{ "track beyond the upper thumb", 100.0f, 5000.0f, pointerAtHz (15000.0f), false },
           Case{ "where the band was before automation", 8000.0f, 15000.0f, pointerAtHz (700.0f), false },
           Case{ "upper thumb moved by automation", 8000.0f, 15000.0f, pointerAtHz (15000.0f), true } })
    {
        state.setParameterValue (MIN, c.low);
        state.setParameterValue (MAX, c.high);
        const auto before = stack.beneath.presses;
        mouse.click (stack, c.at);
        // The control took the click when Beneath counted no new press.
        EXPECT_EQ (c.reachesControl, stack.beneath.presses == before) << c.what;
        window.settle (doubleClickGap);
    }
}

TEST (RangeControlLifetime, RegistersForBothParametersAndEndsOpenGesturesWhenDestroyedMidDrag)
{
    PluginProcessor processor;
    auto& state = *processor.stateManager;
    state.setParameterValue (MIN, 100.0f);
    state.setParameterValue (MAX, 5000.0f);
    HostGestureRecorder host (processor);

    {
        auto slider = std::make_unique<DualSlider> (&state, MIN, MAX);
        // Construction registers the slider as a repaint listener for both limits; destruction
        // must remove it.
        EXPECT_TRUE (state.getRepaintListeners (MIN).contains (slider.get()));
        EXPECT_TRUE (state.getRepaintListeners (MAX).contains (slider.get()));

        slider->setSize (width, height);
        guitest::TestWindow window (*slider);
        guitest::PeerMouse mouse (window);
        mouse.press (*slider, pointerAtHz (100.0f));
        mouse.drag (*slider, pointerAtHz (150.0f));

        slider.reset(); // under the held pointer, as when the editor closes mid-drag
    }

    EXPECT_TRUE (state.getRepaintListeners (MIN).isEmpty());
    EXPECT_TRUE (state.getRepaintListeners (MAX).isEmpty());
    expectPaired (host, state);
    // Destruction closes the held gesture: exactly one "end MAX", with every pair intact.
    EXPECT_EQ (1, count (host, state, "end MAX"));

    // The framework never saw that press released; the next window's control still works from its
    // first press and gets no stray release.
    state.setParameterValue (MIN, 100.0f);
    DualSlider next (&state, MIN, MAX);
    next.setSize (width, height);
    guitest::TestWindow window (next);
    guitest::PeerMouse mouse (window);
    // Drops the first slider's events so only the new control's gesture counts.
    host.clear();

    mouse.press (next, pointerAtHz (100.0f));
    mouse.drag (next, pointerAtHz (300.0f));
    mouse.release (next, pointerAtHz (300.0f));

    // Three hertz of slack for the pointer's pixel placement.
    EXPECT_NEAR (300.0f, state.getParameterValue (MIN), 3.0f);
    EXPECT_EQ (juce::StringArray ({ "begin MIN", "begin MAX", "end MIN", "end MAX" }),
               named (host, state, false));
    expectPaired (host, state);
}

//==============================================================================
// Pixels of the drawn thumbs: centre and direction of the picture's long axis.
struct ThumbShape
{
    juce::Point<float> centre;
    float degrees;
};

// Alpha-weighted centre and long axis of the pixels in area: the first pass sums weighted
// coordinates for the centroid, the second the second moments about it, and the axis angle is half
// of atan2(2xy, xx − yy). The area must hold some alpha, or sum is 0 and the centre is not a
// number.
ThumbShape measureThumb (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0, sx = 0, sy = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const double w = image.getPixelAt (x, y).getAlpha();
            sum += w, sx += w * x, sy += w * y;
        }

    const auto cx = sx / sum, cy = sy / sum;
    double xx = 0, yy = 0, xy = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const double w = image.getPixelAt (x, y).getAlpha();
            xx += w * (x - cx) * (x - cx), yy += w * (y - cy) * (y - cy), xy += w * (x - cx) * (y - cy);
        }

    const auto angle = 0.5 * std::atan2 (2.0 * xy, xx - yy);
    // The half pixel moves from a pixel's corner to its centre; with y pointing down, a positive
    // angle turns clockwise.
    return { { (float) cx + 0.5f, (float) cy + 0.5f }, (float) juce::radiansToDegrees (angle) };
}

TEST (RangeControlDrawing, ThumbsSitOnTheTiltedArcTurnedToItsSlope)
{
    PluginProcessor processor;
    auto& state = *processor.stateManager;

    struct Case
    {
        float low, high;
        juce::Rectangle<int> lowArea, highArea;
        ThumbShape lowThumb, highThumb;
    };

    // At the ends the arc leans by about 54.75 degrees; the drawing turns everything by 5.7 more.
    for (auto c : { Case{ 20.0f,
                          20000.0f,
                          { 0, 0, 140, 140 },
                          { 280, 0, 140, 160 },
                          { { 52, 37 }, 60.45f },
                          { { 385, 70 }, -49.05f } },
                    Case{ 40.0f,
                          20000.0f,
                          { 140, 80, 140, 140 },
                          { 280, 0, 140, 160 },
                          { { 210, 139.5f }, 5.7f },
                          { { 385, 70 }, -49.05f } } })
    {
        state.setParameterValue (MIN, c.low);
        state.setParameterValue (MAX, c.high);
        DualSlider slider (&state, MIN, MAX);
        slider.setSize (width, height);
        const auto image = snapshotOf (slider);

        for (auto [area, expected] :
             { std::pair{ c.lowArea, c.lowThumb }, std::pair{ c.highArea, c.highThumb } })
        {
            // Expected angles are the arc's slope plus 5.7: 54.75 + 5.7 = 60.45 on the left,
            // −54.75 + 5.7 = −49.05 on the right, and 0 + 5.7 at the bottom for 40 Hz.
            const auto thumb = measureThumb (image, area);

            EXPECT_NEAR (expected.centre.x, thumb.centre.x, 1.5f) << c.low;
            EXPECT_NEAR (expected.centre.y, thumb.centre.y, 1.5f) << c.low;

            EXPECT_NEAR (expected.degrees, thumb.degrees, 2.0f) << c.low;
        }
    }
}

TEST (RangeControlDrawing, BadValuesAndTinyLayoutsNeverReachAPathOrAParameterAsNaN)
{
    PluginProcessor processor;
    auto& state = *processor.stateManager;
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        int w, h;
        float low, high; // set raw, as the host's automation can
    };

    for (auto c : { Case{ 420, 279, nan, nan },
                    Case{ 420, 279, 5000.0f, 100.0f },
                    Case{ 420, 40, 100.0f, 5000.0f },
                    Case{ 420, 20, 100.0f, 5000.0f },
                    Case{ 60, 279, 100.0f, 5000.0f },
                    Case{ 40, 40, 100.0f, 5000.0f },
                    Case{ 1, 1, 100.0f, 5000.0f } })
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + ", " + juce::String (c.low) + " .. "
                      + juce::String (c.high));
        // Set as a host would, through the normalised value, so NaN and a lower limit above the
        // upper reach the state as they are.
        state.getParameter (MIN)->setValueNotifyingHost (state.getParameter (MIN)->convertTo0to1 (c.low));
        state.getParameter (MAX)->setValueNotifyingHost (state.getParameter (MAX)->convertTo0to1 (c.high));
        const auto lowBefore = state.getParameterValue (MIN);
        const auto highBefore = state.getParameterValue (MAX);

        juce::Component parent;
        parent.setSize (c.w + 20, c.h + 20);
        DualSlider slider (&state, MIN, MAX);
        slider.setBounds (10, 10, c.w, c.h);
        parent.addAndMakeVisible (slider);
        // Paints once before the band path is read.
        snapshotOf (parent);

        const auto band = slider.getRangePathInParent().getBounds();
        EXPECT_TRUE (std::isfinite (band.getX()) && std::isfinite (band.getY())
                     && std::isfinite (band.getRight()) && std::isfinite (band.getBottom()));

        // NaN never compares equal, so those cases skip the unchanged-value check.
        if (!std::isnan (lowBefore))
        {
            // Painting swaps and corrects nothing.
            EXPECT_EQ (lowBefore, state.getParameterValue (MIN));
            EXPECT_EQ (highBefore, state.getParameterValue (MAX));
        }

        // Press and drag anywhere: whatever is set stays a frequency of the range.
        guitest::TestWindow window (parent);
        guitest::PeerMouse mouse (window);
        HostGestureRecorder host (processor);

        for (auto at : { slider.getLocalBounds().getCentre().toFloat(), juce::Point<float> (0.0f, 0.0f) })
        {
            mouse.press (slider, at);
            mouse.drag (slider, at + juce::Point<float> (30.0f, 5.0f));
            mouse.drag (slider, at - juce::Point<float> (90.0f, 5.0f));
            mouse.release (slider, at);
        }

        for (const auto& e : host.getEvents())
        {
            if (e.kind == Kind::change)
            {
                // Every change the host hears must be a normalised value from 0 to 1; NaN fails
                // both comparisons and is caught too.
                EXPECT_TRUE (e.value >= 0.0f && e.value <= 1.0f) << e.value;
            }
        }
    }
}

TEST (RangeControlDrawing, BandRunsBetweenTheThumbsAlsoWithTheLowerAboveTheUpper)
{
    PluginProcessor processor;
    auto& state = *processor.stateManager;
    const auto drawnArc = geo::makeDrawingTrackArc (width, height);
    const auto inBand = [&] (const juce::Path& band, float position)
    { return band.contains (drawnArc.pointAtPosition (position).transformedBy (arcTransform)); };

    // The second pair swaps the limits; 100 Hz sits near position 0.57 and 5000 Hz near 0.89, so
    // 0.65 and 0.8 lie inside the band and 0.3 and 0.99 outside.
    for (auto [low, high] : { std::pair{ 100.0f, 5000.0f }, std::pair{ 5000.0f, 100.0f } })
    {
        state.setParameterValue (MIN, low);
        state.setParameterValue (MAX, high);
        DualSlider slider (&state, MIN, MAX);
        slider.setSize (width, height);
        snapshotOf (slider);

        const auto band = slider.getRangePathInParent();
        EXPECT_TRUE (inBand (band, 0.65f)) << low;
        EXPECT_TRUE (inBand (band, 0.8f)) << low;
        EXPECT_FALSE (inBand (band, 0.3f)) << low;
        EXPECT_FALSE (inBand (band, 0.99f)) << low;

        // Painting swapped nothing.
        EXPECT_EQ (low, state.getParameterValue (MIN));
        EXPECT_EQ (high, state.getParameterValue (MAX));
    }
}
} // namespace
