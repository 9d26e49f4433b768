#include "EditorSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

// The editor as a host shows it: the plug-in's own window embedded in the host's, reached only
// through the X server (screen reads and XTest pointer events), with audio running meanwhile.

namespace
{
// Share of the pixels of an image that are pure black, the colour of the host's frame behind the
// plug-in's window.
double blackShare (const juce::Image& image)
{
    auto black = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            black += image.getPixelAt (x, y).getPixelARGB().getNativeARGB() == 0xff000000u ? 1 : 0;

    return (double) black / (image.getWidth() * image.getHeight());
}
} // namespace

TEST (HostEditor, OpensAtItsFixedSizeAndDrawsItsWholeWindow)
{
    OPEN_EDITOR_OR_FAIL (session);

    EXPECT_EQ (session.getWindow().getEditorScreenBounds().getWidth(), 960);
    EXPECT_EQ (session.getWindow().getEditorScreenBounds().getHeight(), 540);

    const auto image = session.grab();
    ASSERT_EQ (image.getWidth(), 960);
    ASSERT_EQ (image.getHeight(), 540);
    EXPECT_LT (blackShare (image), 0.05) << "the plug-in's window does not cover the editor area";
    EXPECT_TRUE (session.getAudio().waitForBlocks (4));
}

// A host opens and closes the editor whenever the user asks, while its audio thread keeps
// processing and automation keeps arriving from both the audio and the message thread.
TEST (HostEditor, OpensAndClosesFiftyTimesWhileAudioRunsAndAutomationArrives)
{
    OPEN_EDITOR_OR_FAIL (session);

    auto& host = session.getHost();
    const auto parameters = host.getParameters();
    juce::Random random (7);
    std::vector<float> lastValues (parameters.size(), -1.0f);

    for (int round = 0; round < 50; ++round)
    {
        if (round % 2 == 0)
            session.reopenEditor();
        else
            session.closeEditor();

        for (int i = 0; i < 14; ++i)
        {
            const auto value = round % 5 == 0 ? (float) (round / 5 % 2) : random.nextFloat();

            if ((round + i) % 2 == 0)
                ASSERT_TRUE (session.getAudio().automate (i, value));
            else
                parameters[(size_t) i]->setValue (value);

            lastValues[(size_t) i] = value;
        }

        ASSERT_TRUE (session.getAudio().waitForBlocks (2)) << "audio stalled in round " << round;
    }

    session.reopenEditor();
    ASSERT_TRUE (session.getAudio().waitForBlocks (4));

    EXPECT_TRUE (session.getAudio().allOutputFinite());
    EXPECT_LT (blackShare (session.grab()), 0.05);

    for (int i = 0; i < 14; ++i)
        EXPECT_NEAR (parameters[(size_t) i]->getValue(), lastValues[(size_t) i], 1.0e-6f)
            << parameters[(size_t) i]->getName (64);

    // Automation is the host's own doing: the plug-in must not answer it with edits of its own.
    EXPECT_TRUE (session.getGestures().getEvents().empty()) << session.getGestures().describe();
}

namespace
{
const juce::Point<int> feedKnob{ 338, 400 }; // the middle of the FEED knob's disc

struct Press
{
    const char* what;
    juce::Point<int> at;
    juce::Point<int> dragBy;            // none: a click
    std::vector<const char*> mayChange; // what else stays as it was
    bool somethingChanges;
    std::vector<const char*> gestures;
};

const char* const allIds[] = { "VULMS",        "FEED",   "RATE", "SPREAD",    "STEREO",
                               "VULMAGE",      "DRYWET", "SYNC", "RATE_SYNC", "SPREAD_SYNC",
                               "VULMAGE_SYNC", "MIN",    "MAX",  "PHASE" };

std::map<juce::String, float> valuesOf (hosttest::EditorSession& session)
{
    std::map<juce::String, float> values;

    for (const auto* id : allIds)
        values[id] = session.valueOf (id);

    return values;
}

std::set<juce::String> startedGestures (hosttest::EditorSession& session)
{
    std::set<juce::String> ids;

    for (const auto& event : session.getGestures().getEvents())
        if (event.kind == HostGestureRecorder::Kind::begin)
            ids.insert (allIds[event.parameterIndex]);

    return ids;
}
} // namespace

// Real presses where the controls' rectangles overlap: each reaches the control whose own shape lies
// under the pointer, and the host sees that control's parameters change inside paired gestures.
TEST (HostEditor, PressesWhereControlsOverlapReachTheControlUnderThePointer)
{
    // clang-format off
    const Press presses[] = {
        { "FEED knob inside the range control's rectangle",  feedKnob,   { 0, -60 },   { "FEED" },       true,  { "FEED" } },
        { "range track over the SYNC toggle's top rows",     { 480, 386 }, { -40, -20 }, { "MIN", "MAX" }, true,  { "MIN", "MAX" } },
        { "range graphic over the SYNC toggle's top rows",   { 420, 386 }, {},           {},               false, {} },
        { "DRYWET knob inside the VULMAGE faders' rectangle", { 754, 230 }, { 0, 60 },   { "DRYWET" },     true,  { "DRYWET" } },
        { "VULMAGE fader's handle",                          { 904, 250 }, { 0, -50 },   { "VULMAGE" },    true,  { "VULMAGE" } },
        { "STEREO tab",                                      { 703, 89 },  {},           { "STEREO" },     true,  { "STEREO" } },
        { "SYNC toggle below the range graphic",             { 485, 430 }, {},           { "SYNC" },       true,  { "SYNC" } },
    };
    // clang-format on

    OPEN_EDITOR_OR_FAIL (session);

    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.what);
        const auto before = valuesOf (session);
        session.getGestures().clear();

        if (press.dragBy.isOrigin())
            ASSERT_TRUE (session.click (press.at));
        else
            ASSERT_TRUE (session.drag (press.at, press.at + press.dragBy));

        if (press.gestures.empty())
        {
            // A press that does nothing gives nothing to wait for. A right-click on the FEED knob,
            // which is at its default, sets nothing new but is heard as a gesture; it comes after
            // the press in the same stream of window events, so once it is heard the press has
            // been handled too.
            ASSERT_NEAR (session.valueOf ("FEED"), 0.5f, 1.0e-6f);
            ASSERT_TRUE (session.click (feedKnob, 3));
            ASSERT_TRUE (session.waitForGestureEnds (1)) << session.getGestures().describe();

            const auto events = session.getGestures().getEvents();
            EXPECT_TRUE (std::all_of (events.begin(),
                                      events.end(),
                                      [&] (const auto& e)
                                      { return e.parameterIndex == session.indexOf ("FEED"); }))
                << session.getGestures().describe();
            session.getGestures().clear();
        }
        else
        {
            ASSERT_TRUE (session.waitForGestureEnds ((int) press.gestures.size()))
                << session.getGestures().describe();
        }

        const auto after = valuesOf (session);

        auto changed = false;

        for (const auto* id : allIds)
        {
            const auto mayChange = std::find_if (press.mayChange.begin(),
                                                 press.mayChange.end(),
                                                 [id] (auto* c) { return juce::String (c) == id; })
                                   != press.mayChange.end();

            if (!mayChange)
            {
                EXPECT_EQ (after.at (id), before.at (id)) << id;
            }

            changed = changed || after.at (id) != before.at (id);
        }

        EXPECT_EQ (changed, press.somethingChanges);

        EXPECT_EQ (startedGestures (session),
                   std::set<juce::String> (press.gestures.begin(), press.gestures.end()))
            << session.getGestures().describe();
        EXPECT_TRUE (session.getGestures().gesturesArePaired()) << session.getGestures().describe();

        // Back to where it was, as host automation, for the next press. (The SYNC press comes last:
        // undoing it swaps the faders back only at a later blank.)
        for (const auto& [id, value] : before)
            session.getHost().setNormalised (id, value);

        // Far enough from this press that the next does not make a double-click with it.
        session.settle (600);
    }
}

TEST (HostEditor, DoubleClickOnAKnobResetsItInAGestureOfItsOwn)
{
    struct Knob
    {
        const char* id;
        juce::Point<int> centre;
        float awayFromDefault;
        float defaultValue;
    };

    const Knob knobs[] = {
        { "VULMS", { 181, 231 }, 1.0f, 0.4f },
        { "FEED", feedKnob, 0.9f, 0.5f },
        { "DRYWET", { 754, 230 }, 0.2f, 1.0f },
    };

    OPEN_EDITOR_OR_FAIL (session);

    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.id);
        session.getHost().setNormalised (knob.id, knob.awayFromDefault);
        session.getGestures().clear();

        // Two clicks, each a gesture, and the double-click's reset, a gesture of its own.
        ASSERT_TRUE (session.doubleClick (knob.centre));
        EXPECT_TRUE (session.waitForGestureEnds (3)) << session.getGestures().describe();

        EXPECT_NEAR (session.valueOf (knob.id), knob.defaultValue, 1.0e-6f);
        EXPECT_EQ (startedGestures (session), std::set<juce::String>{ knob.id });
        EXPECT_TRUE (session.getGestures().gesturesArePaired()) << session.getGestures().describe();
    }
}

namespace
{
bool differs (juce::Colour a, juce::Colour b)
{
    constexpr int tolerance = 8; // of 255, per channel
    return std::abs (a.getRed() - b.getRed()) > tolerance
           || std::abs (a.getGreen() - b.getGreen()) > tolerance
           || std::abs (a.getBlue() - b.getBlue()) > tolerance;
}
} // namespace

// Host automation reaches the screen: the knob shows another frame once the editor's next blank
// has run, and the frame it had once the value is back.
TEST (HostEditor, AutomatedFeedTurnsTheKnobOnScreen)
{
    OPEN_EDITOR_OR_FAIL (session);
    // The knob's square, less a margin: where the repaint of the knob's rectangle meets the rest of
    // the window, the resampled background may differ in its last bits.
    const juce::Rectangle<int> knob (296, 338, 84, 84);

    const auto onScreen = knob + session.getWindow().getEditorScreenBounds().getPosition();
    const auto atDefault = HostEditorWindow::grabScreen (onScreen);

    const auto differingPixels = [&]
    {
        const auto shown = HostEditorWindow::grabScreen (onScreen);
        auto differing = 0;

        for (int y = 0; y < knob.getHeight(); ++y)
            for (int x = 0; x < knob.getWidth(); ++x)
                differing += differs (shown.getPixelAt (x, y), atDefault.getPixelAt (x, y)) ? 1 : 0;

        return differing;
    };

    ASSERT_TRUE (session.getAudio().automate (session.indexOf ("FEED"), 1.0f));
    EXPECT_TRUE (
        session.waitUntil ([&] { return differingPixels() > knob.getWidth() * knob.getHeight() / 50; }))
        << differingPixels() << " pixels differ";

    ASSERT_TRUE (session.getAudio().automate (session.indexOf ("FEED"), 0.5f));
    EXPECT_TRUE (session.waitUntil ([&] { return differingPixels() == 0; }))
        << differingPixels() << " pixels differ";
}

// The lit band between the range thumbs follows the range from the moment the editor opens, not
// only after the range first moves.
TEST (HostEditor, RangeGraphicLightsOnlyTheRangeOnceOpened)
{
    OPEN_EDITOR_OR_FAIL (session);
    ASSERT_TRUE (session.getHost().setFromText ("MIN", "80"));
    ASSERT_TRUE (session.getHost().setFromText ("MAX", "6000"));
    session.reopenEditor();

    // On a busy machine the plug-in's first frame may take its time.
    const juce::Point<int> belowMin (340, 262), betweenThumbs (590, 355);
    const auto green = [] (const juce::Image& image, juce::Point<int> p)
    { return (int) image.getPixelAt (p.x, p.y).getGreen(); };
    auto image = session.grab();

    EXPECT_TRUE (session.waitUntil (
        [&]
        {
            image = session.grab();
            return green (image, belowMin) < 80;
        }));
    EXPECT_GT (green (image, betweenThumbs), 120);
}
