#include "EditorSession.h"

#include <gtest/gtest.h>

// Drags on the editor's frequency range control as the host sees them: whatever the pointer grabs,
// the control opens the gestures of both sweep limits at the press and closes both at the release.

namespace
{
// Where the thumbs are drawn at the defaults, 20 Hz and 20 kHz, in editor coordinates.
const juce::Point<int> lowerThumb{ 344, 273 };
const juce::Point<int> upperThumb{ 677, 306 };
} // namespace

TEST (HostRangeControl, ThumbDragsPairTheGesturesOfBothSweepLimits)
{
    OPEN_EDITOR_OR_FAIL (session);
    using Kind = HostGestureRecorder::Kind;

    struct Case
    {
        const char* what;
        juce::Point<int> from, to;
        const char* moves;
        const char* stays;
    };

    for (auto c : { Case{ "lower thumb", lowerThumb, lowerThumb + juce::Point<int> (120, 30), "MIN", "MAX" },
                    Case{ "upper thumb", upperThumb, upperThumb - juce::Point<int> (120, 0), "MAX", "MIN" } })
    {
        SCOPED_TRACE (c.what);
        auto& gestures = session.getGestures();
        gestures.clear();
        const auto moving = session.valueOf (c.moves);
        const auto staying = session.valueOf (c.stays);

        ASSERT_TRUE (session.drag (c.from, c.to));
        ASSERT_TRUE (session.waitForGestureEnds (2)) << gestures.describe();

        EXPECT_NE (moving, session.valueOf (c.moves));
        EXPECT_EQ (staying, session.valueOf (c.stays));
        EXPECT_TRUE (gestures.gesturesArePaired()) << gestures.describe();

        for (auto id : { "MIN", "MAX" })
        {
            const auto index = session.indexOf (id);
            EXPECT_EQ (1, gestures.count (Kind::begin, index)) << id << ": " << gestures.describe();
            EXPECT_EQ (1, gestures.count (Kind::end, index)) << id << ": " << gestures.describe();
        }

        // Changes only for the limit that moved, all inside its gesture.
        EXPECT_GT (gestures.count (Kind::change, session.indexOf (c.moves)), 0);
        EXPECT_EQ (0, gestures.count (Kind::change, session.indexOf (c.stays)));
    }
}
