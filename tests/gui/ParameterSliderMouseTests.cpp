/*
 * Tests how ParameterSlider answers the mouse: dragging, resetting, toggling, the value pop-up,
 * the cursor and the host gestures a press makes. Most tests build a SliderOnScreen, which is a
 * slider on a Stage in a real window driven by a PeerMouse. They set the parameter through
 * hostSets so that setup records no gesture, and clear the HostGestureRecorder. They then press,
 * drag and release, and check the parameter value, the ValuePopup children and the recorded
 * begin/change/end events. The fixture's TearDown then checks, after every test, that those events
 * stay paired.
 */
#include "ParameterSliderTestSupport.h"

#include "gui/ControlGeometry.h"

namespace
{
using Kind = HostGestureRecorder::Kind;
using slidertest::SliderOnScreen;
using slidertest::SliderTest;
using Style = ParameterSlider::Style;

// Slider-local points below, such as knobCentre, are measured from this rectangle's origin, not
// from the stage. The disc of a 92 x 132 knob centres at (46, 53) with radius 46.
const juce::Rectangle<int> smallKnob{ 20, 20, 92, 132 };
const juce::Rectangle<int> fader{ 20, 20, 252, 350 };
const juce::Rectangle<int> toggle{ 20, 20, 235, 124 };
const juce::Point<float> knobCentre{ 46.0f, 53.0f };
// This is about the centre of the 235 x 124 toggle, inside the central region where the toggle
// takes presses.
const juce::Point<float> toggleCentre{ 117.0f, 62.0f };

// Where a fader of the editor's size shows its handle for a normalised value.
juce::Point<float> faderHandle (float proportion)
{
    namespace geo = ControlGeometry;
    // The 252 x 350 passed here must match the size of `fader` above, or the computed point misses
    // the handle the control actually draws. The handle is found in the unrotated arc and then
    // turned the way the fader is shown.
    return geo::makeFaderArc (252.0f, 350.0f)
        .handleAt (proportion)
        .transformedBy (geo::faderRotation (252.0f, 350.0f));
}

// A control of one style on its own screen, its parameter set by the host first, and where to press it.
struct ResetCase
{
    // value is a plain parameter value, not normalised. at is slider-local, and is where the reset
    // press lands.
    int index;
    Style style;
    juce::Rectangle<int> bounds;
    float value;
    juce::Point<float> at;
};

juce::Image popupPicture (ValuePopup& popup)
{
    // Children are included so the text is captured, and the scale is 1 so pixels compare one to
    // one.
    return popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f);
}

// A pop-up shows a text when its pixels are those of a pop-up given that text.
::testing::AssertionResult showsText (ValuePopup* popup, const juce::String& text)
{
    // A missing pop-up fails early, so callers can pass popupOf's result straight in.
    if (popup == nullptr)
        return ::testing::AssertionFailure() << "no pop-up";

    // The reference gets the same bounds, so both snapshots have the same size; the loop reads the
    // actual image with the expected image's coordinates.
    ValuePopup reference;
    reference.setBounds (popup->getLocalBounds());
    reference.setText (text);
    const auto expected = popupPicture (reference);
    const auto actual = popupPicture (*popup);

    // Pixels are compared exactly, with no tolerance: a single differing pixel fails.
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (expected.getPixelAt (x, y) != actual.getPixelAt (x, y))
                return ::testing::AssertionFailure() << "the pop-up does not show \"" << text << "\"";

    return ::testing::AssertionSuccess();
}

// Keeps the order of the events, so a test can check an exact sequence rather than only counts.
std::vector<Kind> kindsOf (const HostGestureRecorder& recorder)
{
    std::vector<Kind> kinds;
    for (auto& e : recorder.getEvents())
        kinds.push_back (e.kind);
    return kinds;
}

//==============================================================================
TEST_F (SliderTest, DragMovesTheValueByPixelsRightAndUp)
{
    // Right and up both add, and left and down subtract. From 0, a move of (50, -50) gives 50 + 50
    // = 100. A move of (30, 30) cancels to 50. With Shift, 100 pixels right adds 100 / 20 = 5,
    // giving 55.
    struct Case
    {
        float start;
        juce::Point<float> move;
        bool shift;
        float expected;
    };

    // DRYWET runs 0..100 in whole steps: one pixel is one percent, one with Shift is a twentieth.
    for (auto c : { Case{ 0.0f, { 50.0f, -50.0f }, false, 100.0f },
                    Case{ 50.0f, { 30.0f, 30.0f }, false, 50.0f },
                    Case{ 50.0f, { -30.0f, -30.0f }, false, 50.0f },
                    Case{ 50.0f, { -20.0f, 0.0f }, false, 30.0f },
                    Case{ 50.0f, { 0.0f, 20.0f }, false, 30.0f },
                    Case{ 50.0f, { 100.0f, 0.0f }, true, 55.0f },
                    Case{ 50.0f, { 0.0f, 100.0f }, true, 45.0f } })
    {
        hostSets (DRYWET, c.start);
        // Empties the recorder, so the begin/end counts below cover only this case's mouse
        // gesture.
        host.clear();

        // A fresh slider and window for each case, so no pop-up or held press carries over from
        // the case before.
        SliderOnScreen screen (state, DRYWET, Style::FilmstripKnob, smallKnob);
        auto& mouse = *screen.mouse;
        // The keys are held before the press, so the whole drag runs at the Shift rate.
        mouse.holdKeys (c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        mouse.press (*screen.slider, knobCentre);
        screen.dragBy (knobCentre, c.move);
        // Exactly one pop-up exists while the button is down.
        EXPECT_EQ (1, popupCount (*screen.slider));
        mouse.release (*screen.slider, knobCentre + c.move);

        EXPECT_EQ (c.expected, value (DRYWET))
            << c.start << " moved by " << c.move.toString() << (c.shift ? " with shift" : "");
        // Releasing removes the pop-up, and a whole drag is one begin/end pair.
        EXPECT_EQ (0, popupCount (*screen.slider));
        EXPECT_EQ (1, host.count (Kind::begin));
        EXPECT_EQ (1, host.count (Kind::end));
    }
}

// Start 70 and drag +60: the value sticks at 100 and 30 pixels of overshoot are remembered. Back
// 20 and back 10 only wind off that overshoot, so the value stays at 100. The last 5 pixels bring
// it to 95.
TEST_F (SliderTest, OvershootPastAnEndMustBeWoundBack)
{
    hostSets (DRYWET, 70.0f);
    SliderOnScreen screen (state, DRYWET, Style::FilmstripKnob, smallKnob);
    auto& mouse = *screen.mouse;
    auto x = knobCentre.x;

    mouse.press (*screen.slider, knobCentre);

    // 30 past the maximum, then back 20, 10 and 5.
    for (auto [step, expected] :
         { std::pair{ 60.0f, 100.0f }, { -20.0f, 100.0f }, { -10.0f, 100.0f }, { -5.0f, 95.0f } })
    {
        // x accumulates, so each drag point is the running position rather than an offset from the
        // press.
        x += step;
        mouse.drag (*screen.slider, { x, knobCentre.y });
        EXPECT_EQ (expected, value (DRYWET)) << "at " << x;
    }

    mouse.release (*screen.slider, { x, knobCentre.y });
}

TEST_F (SliderTest, HugeDragsStayInRangeAndPressesOutsideTheShapeFallThrough)
{
    SliderOnScreen screen (state, FEED, Style::FilmstripKnob, smallKnob);
    auto& mouse = *screen.mouse;
    auto& slider = *screen.slider;

    // Inside the control's bounds but outside its disc, and far off it on the stage.
    for (auto p : { juce::Point<float> (46.0f, 120.0f), { 2.0f, 2.0f }, { -15.0f, 140.0f } })
    {
        mouse.click (slider, p);
        EXPECT_EQ (0.0f, value (FEED)) << p.toString();
    }

    // All three clicks fell through to the Stage underneath, and none of them started a gesture.
    EXPECT_EQ (3, screen.stage->presses);
    EXPECT_TRUE (host.getEvents().empty());

    mouse.press (slider, knobCentre);

    // Thousands of pixels either way, then back by as much as went past the end and a little more.
    for (auto [dx, expected] :
         { std::pair{ 5000.0f, 0.95f }, { -7000.0f, -0.95f }, { -20.0f, -0.38f }, { 20.0f, 0.38f } })
    {
        mouse.drag (slider, knobCentre + juce::Point<float> (dx, 0.0f));
        EXPECT_NEAR (expected, value (FEED), 1.0e-5f) << dx;
        ASSERT_NE (nullptr, popupOf (slider));
        // Even at the ends, the pop-up must fit inside the slider's own bounds.
        EXPECT_TRUE (slider.getLocalBounds().contains (popupOf (slider)->getBounds()));
    }

    mouse.release (slider, knobCentre);
}

//==============================================================================
TEST_F (SliderTest, DoubleClickResetsInAGestureOfItsOwn)
{
    // VULMAGE runs from -8 to 8, so 4 normalises to (4 + 8) / 16 = 0.75. The double-click lands on
    // the fader's handle at that value.
    for (auto c : { ResetCase{ DRYWET, Style::FilmstripKnob, smallKnob, 40.0f, knobCentre },
                    ResetCase{ VULMAGE, Style::CurvedFader, fader, 4.0f, faderHandle (0.75f) } })
    {
        hostSets (c.index, c.value);
        SliderOnScreen screen (state, c.index, c.style, c.bounds);
        // Cleared after the screen is built, so only the two clicks' events are compared.
        host.clear();

        screen.mouse->doubleClick (*screen.slider, c.at);

        // The reset goes to the default stored for that parameter index in ParameterTable.
        EXPECT_EQ (ParameterTable::parameterDefaults[(size_t) c.index], value (c.index));
        EXPECT_EQ (0, popupCount (*screen.slider));

        // Each click is a press and a release of its own; the reset sits in a third gesture.
        EXPECT_EQ (
            (std::vector{
                Kind::begin, Kind::end, Kind::begin, Kind::end, Kind::begin, Kind::change, Kind::end }),
            kindsOf (host))
            << screen.slider->getName();
    }
}

// A right-button press resets at once. The drag that follows must not move the value, and no
// pop-up appears at any point.
TEST_F (SliderTest, RightButtonResetsWithoutAPopupOrADrag)
{
    // STEREO starts at its default, ON: a flip would turn it off.
    for (auto c : { ResetCase{ DRYWET, Style::FilmstripKnob, smallKnob, 40.0f, knobCentre },
                    ResetCase{ STEREO, Style::InvisibleToggle, toggle, 1.0f, toggleCentre } })
    {
        hostSets (c.index, c.value);
        SliderOnScreen screen (state, c.index, c.style, c.bounds);
        host.clear();
        auto& mouse = *screen.mouse;

        mouse.press (*screen.slider, c.at, juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ (0, popupCount (*screen.slider));
        // The drag is left and down by 30 pixels, which on a knob would lower the value if the
        // press had started a normal drag.
        mouse.drag (*screen.slider, c.at + juce::Point<float> (-30.0f, 30.0f));
        mouse.release (*screen.slider, c.at + juce::Point<float> (-30.0f, 30.0f));

        EXPECT_EQ (ParameterTable::parameterDefaults[(size_t) c.index], value (c.index))
            << screen.slider->getName();
        // The reset and the ignored drag together make a single gesture.
        EXPECT_EQ (1, host.count (Kind::begin));
        EXPECT_EQ (1, host.count (Kind::end));
    }
}

// STEREO starts at its default, on, so the first click turns it off.
TEST_F (SliderTest, ToggleFlipsAtEveryPressAndIgnoresDrags)
{
    SliderOnScreen screen (state, STEREO, Style::InvisibleToggle, toggle);
    auto& mouse = *screen.mouse;
    auto& slider = *screen.slider;

    mouse.click (slider, toggleCentre);
    EXPECT_EQ (0.0f, value (STEREO));

    // The press flips the value as it goes down. The drag that follows changes nothing and brings
    // no pop-up.
    mouse.press (slider, toggleCentre + juce::Point<float> (20.0f, 0.0f));
    mouse.drag (slider, toggleCentre + juce::Point<float> (80.0f, -40.0f));
    EXPECT_EQ (1.0f, value (STEREO));
    EXPECT_EQ (0, popupCount (slider));
    mouse.release (slider, toggleCentre + juce::Point<float> (80.0f, -40.0f));
    EXPECT_EQ (1.0f, value (STEREO));

    // Both presses of a double-click flip.
    host.clear();
    // Waits past the double-click timeout, so the first click below is not counted as a second
    // click of the earlier press.
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 50);
    mouse.doubleClick (slider, toggleCentre);
    // Two flips from 1 bring the value back to 1, each in a gesture with its change.
    EXPECT_EQ (1.0f, value (STEREO));
    EXPECT_EQ (2, host.count (Kind::begin));
    EXPECT_EQ (2, host.count (Kind::change));
}

//==============================================================================
TEST_F (SliderTest, PopupShowsTheValueWhileDragging)
{
    struct Case
    {
        int index;
        Style style;
        bool numeric;
        float value;
        const char* text;
        float dragPixels;
        const char* textAfter;
    };

    // The text after the drag follows the per-pixel rates. For FEED, 10 × 0.019 added to 0.25
    // gives 0.44. For DRYWET, 37 + 10 gives 47%. RATE is not dragged, so its text stays the same.
    for (auto c : { Case{ VULMS, Style::FilmstripKnob, true, 2.0f, "2", 20.0f, "3" },
                    Case{ DRYWET, Style::FilmstripKnob, true, 37.0f, "37%", 10.0f, "47%" },
                    Case{ FEED, Style::FilmstripKnob, false, 0.25f, "0.25 ", 10.0f, "0.44 " },
                    Case{ RATE, Style::FilmstripKnob, false, 0.1f, "0.10 hz", 0.0f, "0.10 hz" },
                    Case{ VULMAGE, Style::CurvedFader, false, 2.5f, "2.50 hz", 10.0f, "4.10 hz" },
                    Case{ VULMAGE_SYNC, Style::CurvedFader, false, 15.0f, "0 ", 10.0f, "8 " } })
    {
        hostSets (c.index, c.value);
        const auto isFader = c.style == Style::CurvedFader;
        SliderOnScreen screen (state, c.index, c.style, isFader ? fader : smallKnob);
        // Set before the press, so the pop-up is formatted with this choice from the moment it
        // appears.
        screen.slider->showNumericValue = c.numeric;
        // A fader is pressed on its handle, worked out from the current value. A knob is pressed
        // at its disc centre.
        const auto at = isFader ? faderHandle (screen.slider->getNormalisedValue()) : knobCentre;

        screen.mouse->press (*screen.slider, at);
        EXPECT_TRUE (showsText (popupOf (*screen.slider), c.text)) << screen.slider->getName();

        screen.mouse->drag (*screen.slider, at + juce::Point<float> (c.dragPixels, 0.0f));
        EXPECT_TRUE (showsText (popupOf (*screen.slider), c.textAfter))
            << screen.slider->getName() << " after the drag";
        screen.mouse->release (*screen.slider, at);
    }
}

TEST_F (SliderTest, PopupSitsUnderTheKnobOrBesideTheFadersHandle)
{
    struct Case
    {
        Style style;
        int width, height;
        float value; // VULMAGE, -8..8
        juce::Rectangle<int> popup;
    };

    // A knob's pop-up is centred horizontally: (92 - 60) / 2 = 16. The 182 x 222 case is pulled up
    // so its bottom, 192 + 30, meets the height of 222. The fader cases follow the handle and are
    // kept inside the 350 height.
    for (auto c : { Case{ Style::FilmstripKnob, 92, 132, 0.0f, { 16, 99, 60, 30 } },
                    Case{ Style::FilmstripKnob, 182, 222, 0.0f, { 61, 192, 60, 30 } }, // clamped from 197
                    Case{ Style::FilmstripKnob, 124, 164, 0.0f, { 32, 134, 60, 30 } },
                    Case{ Style::CurvedFader, 252, 350, 0.0f, { 170, 235, 60, 30 } },
                    Case{ Style::CurvedFader, 252, 350, 8.0f, { 128, 112, 60, 30 } },
                    Case{ Style::CurvedFader, 252, 350, -8.0f, { 128, 320, 60, 30 } } }) // clamped from 357
    {
        // VULMAGE is used for the knob cases too. Only its value of 0 matters there.
        hostSets (VULMAGE, c.value);
        SliderOnScreen screen (state, VULMAGE, c.style, { 20, 20, c.width, c.height });
        const auto isFader = c.style == Style::CurvedFader;
        // A knob is pressed at a third of its height, for example (46, 44) on 92 x 132, which lies
        // inside its disc.
        const auto at = isFader ? faderHandle (screen.slider->getNormalisedValue())
                                : juce::Point<float> ((float) c.width / 2.0f, (float) c.height / 3.0f);

        screen.mouse->press (*screen.slider, at);
        ASSERT_NE (nullptr, popupOf (*screen.slider)) << c.width << " x " << c.height;
        EXPECT_EQ (c.popup, popupOf (*screen.slider)->getBounds())
            << c.width << " x " << c.height << " at " << c.value;
        screen.mouse->release (*screen.slider, at);
    }
}

//==============================================================================
TEST_F (SliderTest, CursorShowsWhereTheControlTakesTheMouse)
{
    SliderOnScreen screen (state, DRYWET, Style::FilmstripKnob, smallKnob);
    auto& mouse = *screen.mouse;
    auto& slider = *screen.slider;
    auto cursorIs = [&slider] (juce::MouseCursor::StandardCursorType type)
    { return slider.getMouseCursor() == juce::MouseCursor (type); };

    // A hover over the disc shows the pointing hand.
    mouse.move (slider, knobCentre);
    EXPECT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor));

    // Outside the disc the control does not take the mouse, so the cursor is the normal one.
    mouse.move (slider, { 46.0f, 120.0f }); // over the pop-up's strip, outside the disc
    EXPECT_TRUE (cursorIs (juce::MouseCursor::NormalCursor));

    mouse.press (slider, knobCentre);
    mouse.drag (slider, knobCentre + juce::Point<float> (5.0f, 0.0f));
    // Once the drag has moved, the dragging hand shows.
    EXPECT_TRUE (cursorIs (juce::MouseCursor::DraggingHandCursor));

    mouse.drag (slider, { 300.0f, 53.0f }); // off the control: unchanged
    EXPECT_TRUE (cursorIs (juce::MouseCursor::DraggingHandCursor));

    mouse.release (slider, { 300.0f, 53.0f });
    // After the release the cursor is normal, because the release point lies off the control.
    EXPECT_TRUE (cursorIs (juce::MouseCursor::NormalCursor));
}

TEST_F (SliderTest, DestroyedInTheMiddleOfAPressEndsItsGesture)
{
    struct Case
    {
        int index;
        Style style;
        juce::Rectangle<int> bounds;
        juce::Point<float> at;
    };

    for (auto c : { Case{ DRYWET, Style::FilmstripKnob, smallKnob, knobCentre },
                    Case{ STEREO, Style::InvisibleToggle, toggle, toggleCentre } })
    {
        SliderOnScreen screen (state, c.index, c.style, c.bounds);
        host.clear();

        screen.mouse->press (*screen.slider, c.at);
        screen.dragBy (c.at, { -20.0f, 0.0f });
        // A SafePointer sees the pop-up's deletion without dangling. For the toggle, which shows
        // no pop-up, it is null from the start.
        juce::Component::SafePointer<ValuePopup> popup (popupOf (*screen.slider));
        EXPECT_EQ (1, host.count (Kind::begin));
        EXPECT_EQ (0, host.count (Kind::end));

        // The slider is destroyed while the window's peer still has the button down.
        screen.slider.reset();

        // The pop-up goes with its slider, and the open gesture gets its end.
        EXPECT_EQ (nullptr, popup.getComponent());
        EXPECT_EQ (1, host.count (Kind::end)) << ParameterTable::parameterIDs[(size_t) c.index];
        EXPECT_TRUE (host.gesturesArePaired()) << host.pairingFault();

        // The framework never saw that press released; the next window's controls still work from
        // their first press and get no stray release.
        hostSets (FEED, 0.0f);
        // Built while the first screen still exists: the old stage and window live on without
        // their slider.
        SliderOnScreen next (state, FEED, Style::FilmstripKnob, smallKnob);
        next.mouse->press (*next.slider, knobCentre);
        next.dragBy (knobCentre, { 0.0f, -20.0f });
        next.mouse->release (*next.slider, knobCentre + juce::Point<float> (0.0f, -20.0f));
        // Dragging up 20 pixels from 0 gives 20 × 0.019 = 0.38, so the first press in the new
        // window drove a normal drag.
        EXPECT_NEAR (0.38f, value (FEED), 1.0e-5f);
        EXPECT_TRUE (host.gesturesArePaired()) << host.pairingFault();
    }
}

// A pen and a mouse on one control at once (two touches are the same): every press holds the
// parameter, and the host hears one gesture from the first press until the last press lets go, or
// until the control goes with both still held.
TEST_F (SliderTest, OverlappingPressesOfTwoSourcesHoldOneGestureUntilTheLastLetsGo)
{
    // Says how each case ends: which source lets go first, or whether the control is destroyed
    // while both are held.
    enum Ending
    {
        mouseFirst,
        penFirst,
        destroyed
    };

    struct Case
    {
        const char* what;
        int index;
        Style style;
        juce::Rectangle<int> bounds;
        juce::Point<float> at;
        Ending ending;
    };

    for (auto c :
         { Case{ "knob, the mouse lets go first",
                 FEED,
                 Style::FilmstripKnob,
                 smallKnob,
                 knobCentre,
                 mouseFirst },
           Case{ "knob, the pen lets go first", FEED, Style::FilmstripKnob, smallKnob, knobCentre, penFirst },
           Case{ "toggle", STEREO, Style::InvisibleToggle, toggle, toggleCentre, mouseFirst },
           Case{ "knob closed under both", FEED, Style::FilmstripKnob, smallKnob, knobCentre, destroyed } })
    {
        SCOPED_TRACE (c.what);
        SliderOnScreen screen (state, c.index, c.style, c.bounds);
        // A second input source, of pen type, on the same window. Its presses are separate from
        // the mouse's.
        guitest::PeerMouse pen (*screen.window, juce::MouseInputSource::InputSourceType::pen);
        auto& slider = *screen.slider;
        // 4 pixels to the right of the mouse's point, which is still well inside a knob's disc or
        // the toggle's region.
        const auto beside = c.at + juce::Point<float> (4.0f, 0.0f);
        host.clear();

        screen.mouse->press (slider, c.at);
        pen.press (slider, beside);
        pen.drag (slider, beside + juce::Point<float> (10.0f, 0.0f));

        if (c.ending == destroyed)
        {
            // The slider goes while both sources hold it. The stage stays behind to receive the
            // releases.
            screen.slider.reset();

            // The hands lift afterwards, over what lay beneath the control.
            screen.mouse->release (*screen.stage, c.at);
            pen.release (*screen.stage, beside);
        }
        else
        {
            // first and last pick the order of release for this case.
            auto& first = c.ending == penFirst ? pen : *screen.mouse;
            auto& last = c.ending == penFirst ? *screen.mouse : pen;
            first.release (slider, c.at);
            // The other source still holds the parameter, so the gesture must stay open.
            EXPECT_EQ (0, host.count (Kind::end)) << "ended while a press still holds the parameter";

            // The remaining source can still drag before it lets go.
            last.drag (slider, beside + juce::Point<float> (20.0f, 0.0f));
            last.release (slider, beside);
            EXPECT_EQ (0, popupCount (slider));
        }

        // However the case ends, the whole overlap reaches the host as exactly one begin and one
        // end.
        EXPECT_EQ (1, host.count (Kind::begin));
        EXPECT_EQ (1, host.count (Kind::end));
        EXPECT_TRUE (host.gesturesArePaired()) << host.pairingFault();
    }
}
} // namespace
