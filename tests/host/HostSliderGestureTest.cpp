#include "EditorSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

// The editor's knobs, fader and toggles driven with real pointer events while audio runs, checked
// by what the host hears: every edit bracketed by a change gesture of its own parameter, and no
// gesture left open on any path, also when the editor is closed in the middle of a drag.

namespace
{
using Kind = HostGestureRecorder::Kind;

// Points in editor coordinates where the controls take the mouse: the middle of a knob's disc, the
// fader's handle at its default (the middle of its travel) and the middle of a toggle.
const juce::Point<int> feedKnob{ 292 + 46, 334 + 53 };
const juce::Point<int> dryWetKnob{ 692 + 62, 155 + 66 };
const juce::Point<int> vulmageHandle{ 726 + 178, 66 + 189 }; // (180.18, 175) turned by 14.8 degrees
const juce::Point<int> stereoToggle{ 586 + 117, 27 + 62 };
const juce::Point<int> lowerRangeThumb{ 344, 273 }; // the range control's lower thumb at 20 Hz

// Gesture begins (b), value changes (c) and ends (e) of one parameter, changes in a row counted once.
juce::String shapeOf (const std::vector<HostGestureRecorder::Event>& events)
{
    juce::String shape;

    for (const auto& e : events)
    {
        const auto letter = e.kind == Kind::begin ? 'b' : e.kind == Kind::end ? 'e' : 'c';

        if (!(letter == 'c' && shape.endsWithChar ('c')))
            shape << juce::String::charToString (letter);
    }

    return shape;
}

struct Path
{
    const char* name;
    const char* parameterId;
    std::function<bool (hosttest::EditorSession&, ScreenPointer&, juce::Point<int> origin)> drive;
    juce::String shape;
    float before, after; // normalised, as the host reads them
};

TEST (HostSliderGestures, EveryPathPairsItsGestures)
{
    OPEN_EDITOR_OR_FAIL (session);
    ScreenPointer pointer;

    const Path paths[] = {
        { "knob drag",
          "FEED",
          [] (auto& s, auto&, auto) { return s.drag (feedKnob, feedKnob + juce::Point<int> (30, 0)); },
          "bce",
          0.5f,
          0.8f },
        { "knob drag down and left",
          "DRYWET",
          [] (auto& s, auto&, auto) { return s.drag (dryWetKnob, dryWetKnob + juce::Point<int> (-20, 20)); },
          "bce",
          1.0f,
          0.6f },
        { "knob double-click",
          "DRYWET",
          [] (auto& s, auto&, auto) { return s.doubleClick (dryWetKnob); },
          "bebebce",
          0.6f,
          1.0f },
        { "knob right-click",
          "FEED",
          [] (auto&, auto& p, auto origin) { return p.click (origin + feedKnob, 3); },
          "bce",
          0.8f,
          0.5f },
        { "fader drag",
          "VULMAGE",
          [] (auto& s, auto&, auto)
          { return s.drag (vulmageHandle, vulmageHandle + juce::Point<int> (0, -20)); },
          "bce",
          0.5f,
          0.7f },
        { "toggle click",
          "STEREO",
          [] (auto& s, auto&, auto) { return s.click (stereoToggle); },
          "bce",
          1.0f,
          0.0f },
    };

    const auto origin = session.getWindow().getEditorScreenBounds().getTopLeft();

    for (const auto& path : paths)
    {
        // Far enough from the previous path's clicks that no press counts as part of a double-click.
        session.settle (600);
        const auto index = session.indexOf (path.parameterId);
        EXPECT_NEAR (path.before, session.valueOf (path.parameterId), 1.0e-4f) << path.name;

        session.getGestures().clear();
        ASSERT_TRUE (path.drive (session, pointer, origin)) << path.name;
        EXPECT_TRUE (
            session.waitForGestureEnds (path.shape.length() - path.shape.removeCharacters ("e").length()))
            << path.name << ": " << session.getGestures().describe();

        EXPECT_NEAR (path.after, session.valueOf (path.parameterId), 1.0e-4f) << path.name;
        EXPECT_EQ (path.shape, shapeOf (session.getGestures().getEvents()))
            << path.name << ": " << session.getGestures().describe();
        EXPECT_EQ (session.getGestures().getEvents().size(), session.getGestures().eventsFor (index).size())
            << path.name << " touched other parameters: " << session.getGestures().describe();
        EXPECT_TRUE (session.getGestures().gesturesArePaired()) << path.name;
    }

    EXPECT_TRUE (session.getAudio().allOutputFinite());
}

TEST (HostSliderGestures, ClosingTheEditorInTheMiddleOfADragEndsTheGesture)
{
    OPEN_EDITOR_OR_FAIL (session);
    ScreenPointer pointer;
    const auto origin = session.getWindow().getEditorScreenBounds().getTopLeft();

    for (auto [name, at] : { std::pair{ "knob", feedKnob },
                             { "fader", vulmageHandle },
                             { "toggle", stereoToggle },
                             { "range", lowerRangeThumb } })
    {
        session.getGestures().clear();

        ASSERT_TRUE (pointer.moveTo (origin + at) && pointer.press());
        ASSERT_TRUE (pointer.moveTo (origin + at + juce::Point<int> (10, -10)));

        ASSERT_TRUE (session.waitUntil ([&] { return session.getGestures().hasOpenGesture(); }))
            << name << ": the press did not arrive";

        // The editor's going ends what it opened, there and then.
        session.closeEditor();
        EXPECT_TRUE (session.getGestures().gesturesArePaired())
            << name << ": " << session.getGestures().describe();

        // The pointer goes up over no editor; the next one opens and works as usual.
        ASSERT_TRUE (pointer.release());
        session.reopenEditor();
        session.getGestures().clear();
        ASSERT_TRUE (session.drag (feedKnob, feedKnob + juce::Point<int> (0, 16)));
        EXPECT_TRUE (session.waitForGestureEnds (1)) << name << ": " << session.getGestures().describe();
        EXPECT_EQ (juce::String ("bce"), shapeOf (session.getGestures().getEvents())) << name;
    }
}
} // namespace
