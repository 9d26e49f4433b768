/*
 * Pins the numbers ControlGeometry computes: the logarithmic map between frequency and track
 * position, the arc of the range control's track and the transforms that tilt it, the fader's arc,
 * the frame chosen for the knob and shifter film strips, and the nesting of the editor's overlays.
 * The cases are worked values at the editor's sizes, a 420 by 279 range control and a 252 by 350
 * fader, checked within tolerances set by single-precision maths. Two helpers read a transform's
 * scale and rotation back from its matrix.
 */
#include "gui/ControlGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace geo = ControlGeometry;

// Length of the transformed x axis: for a rotation by a and a scale s, mat00 = s cos a and mat10 =
// s sin a, so the hypotenuse is s.
float scaleOf (const juce::AffineTransform& t) { return std::hypot (t.mat00, t.mat10); }

// Angle of the transformed x axis; positive turns clockwise on screen, where y points down.
float degreesOf (const juce::AffineTransform& t)
{
    return juce::radiansToDegrees (std::atan2 (t.mat10, t.mat00));
}

//==============================================================================
TEST (TrackPosition, ReferenceFrequencies)
{
    struct Case
    {
        float hz, position;
    };

    // Single precision logarithms: a few units in the last place.
    for (auto c : { Case{ 20.0f, 0.0f },
                    Case{ 24.0f, 0.1f },
                    Case{ 25.0f, 0.125f },
                    Case{ 30.0f, 0.25f },
                    Case{ 40.0f, 0.5f },
                    Case{ 894.427f, 0.75f },
                    Case{ 5770.80f, 0.9f },
                    Case{ 20000.0f, 1.0f } })
    {
        // The pairs fit a map with position 0 at 20 Hz, 0.5 at 40 Hz and 1 at 20 kHz, e.g. 894.427
        // Hz at 0.75.
        EXPECT_NEAR (c.position, geo::frequencyToPosition (c.hz), 2.0e-6f) << c.hz;
        EXPECT_NEAR (c.hz, geo::positionToFrequency (c.position), c.hz * 5.0e-6f) << c.position;
    }

    // Exact equality holds only at these anchors, where the map must give the number without
    // rounding.
    EXPECT_EQ (0.0f, geo::frequencyToPosition (20.0f));
    EXPECT_EQ (0.5f, geo::frequencyToPosition (40.0f));
    EXPECT_EQ (40.0f, geo::positionToFrequency (0.5f));
}

TEST (TrackPosition, DoesNotClamp)
{
    // Outside 20 Hz to 20 kHz the map extrapolates, so callers clamp for themselves.
    EXPECT_LT (geo::frequencyToPosition (10.0f), 0.0f);
    EXPECT_GT (geo::positionToFrequency (1.1f), 20000.0f);
}

//==============================================================================
TEST (TrackArc, AtTheEditorsSize)
{
    const auto arc = geo::makeDrawingTrackArc (420, 279);
    // Sagitta is the arc's depth, 139.5 − 46.29 = 93.21; with a 360-wide chord the radius is (180²
    // + 93.21²) / (2 × 93.21) ≈ 220.41.
    EXPECT_NEAR (93.21f, arc.sagitta, 0.01f);
    EXPECT_NEAR (220.41f, arc.radius, 0.01f);

    const auto left = arc.pointAtPosition (0.0f);
    const auto right = arc.pointAtPosition (1.0f);
    // Position 0.5 lands at the horizontal centre, 210 of 420, at the arc's lowest point.
    const auto bottom = arc.pointAtPosition (0.5f);
    EXPECT_FLOAT_EQ (30.0f, left.x);
    EXPECT_NEAR (46.29f, left.y, 0.01f);
    EXPECT_FLOAT_EQ (390.0f, right.x);
    EXPECT_NEAR (46.29f, right.y, 0.01f);
    EXPECT_FLOAT_EQ (210.0f, bottom.x);
    EXPECT_FLOAT_EQ (139.5f, bottom.y);

    // The ends lean by about 54.75 degrees, clockwise on the left, anticlockwise on the right.
    EXPECT_NEAR (54.75f, juce::radiansToDegrees (arc.tangentAngleAt (left.x)), 0.05f);
    EXPECT_NEAR (-54.75f, juce::radiansToDegrees (arc.tangentAngleAt (right.x)), 0.05f);
    // The tangent is level exactly at the bottom, so no tolerance is needed.
    EXPECT_FLOAT_EQ (0.0f, arc.tangentAngleAt (bottom.x));
}

TEST (TrackArc, PathRunsThroughFiftyOnePointsInEitherDirection)
{
    const auto arc = geo::makeDrawingTrackArc (420, 279);

    for (auto [x1, x2] : { std::pair{ 30.0f, 390.0f }, { 300.0f, 60.0f } })
    {
        // pathBetween accepts the ends in either order; 51 points make 50 segments, and the last
        // lands on x2, e.g. 60 when drawing leftwards from 300.
        const auto path = arc.pathBetween (x1, x2);
        juce::Path::Iterator it (path);
        int points = 0;
        juce::Point<float> last;

        while (it.next())
        {
            ++points;
            last = { it.x1, it.y1 };
            // Every vertex lies on the arc itself, not merely near it.
            EXPECT_NEAR (arc.yAt (it.x1), it.y1, 1.0e-4f);
        }

        EXPECT_EQ (51, points);
        EXPECT_FLOAT_EQ (x2, last.x);
    }
}

TEST (TrackArc, FrameWithoutHeightGivesAStraightTrack)
{
    // A control laid out 40 pixels high or less has an inner frame of height 0.
    for (auto height : { 40, 20 })
    {
        const auto arc = geo::makeDrawingTrackArc (420, height);

        for (auto position : { 0.0f, 0.3f, 1.0f })
        {
            const auto p = arc.pointAtPosition (position);
            EXPECT_FLOAT_EQ (20.0f, p.y) << height;
            EXPECT_FLOAT_EQ (0.0f, arc.tangentAngleAt (p.x)) << height;
        }

        // Even the flat arc must give a path with finite bounds.
        EXPECT_TRUE (std::isfinite (arc.pathBetween (30.0f, 390.0f).getBounds().getBottom()));
    }

    // A track without length puts every pointer at its left end.
    const auto narrow = geo::makeTrackArc (0.0f, 0.0f, 20.0f, 100.0f);
    // A track of zero width must give exactly 0 for any x, not NaN.
    EXPECT_EQ (0.0f, narrow.positionAt (35.0f));
}

TEST (RangeTransforms, DrawingAndHitTransformsDiffer)
{
    const auto drawing = geo::rangeDrawingTransform (420, 279);
    const auto hit = geo::rangeArcTransform (420, 279);

    // The drawing turns by 5.7 degrees and scales by 0.928, the hit transform by 10 degrees and
    // 0.921, so painting and hit testing use different transforms.
    EXPECT_NEAR (0.928f, scaleOf (drawing), 0.0005f);
    EXPECT_NEAR (5.7f, degreesOf (drawing), 1.0e-3f);
    EXPECT_NEAR (0.921f, scaleOf (hit), 0.0005f);
    EXPECT_NEAR (10.0f, degreesOf (hit), 1.0e-3f);

    // Both turn about the control's centre.
    for (const auto& t : { drawing, hit })
    {
        // The centre 210, 139.5 maps onto itself, so each transform is a rotation and scale about
        // that point.
        const auto pivot = juce::Point<float> (210.0f, 139.5f).transformedBy (t);
        EXPECT_NEAR (210.0f, pivot.x, 1.0e-3f);
        EXPECT_NEAR (139.5f, pivot.y, 1.0e-3f);
    }

    // The thumbs at 20 Hz and 20 kHz are drawn around (52, 37) and (385, 70).
    const auto arc = geo::makeDrawingTrackArc (420, 279);
    // The untilted ends at 30, 46.29 and 390, 46.29 move to these spots once the drawing transform
    // is applied.
    const auto low = arc.pointAtPosition (0.0f).transformedBy (drawing);
    const auto high = arc.pointAtPosition (1.0f).transformedBy (drawing);
    EXPECT_NEAR (52.0f, low.x, 1.0f);
    EXPECT_NEAR (37.0f, low.y, 1.0f);
    EXPECT_NEAR (385.0f, high.x, 1.0f);
    EXPECT_NEAR (70.0f, high.y, 1.0f);
}

//==============================================================================
TEST (FaderArc, HandlePositionsOfA252By350Fader)
{
    const auto arc = geo::makeFaderArc (252.0f, 350.0f);
    EXPECT_NEAR (47.336f, arc.hitRadius, 1.0e-3f);

    struct Case
    {
        float proportion;
        juce::Point<float> handle;
    };

    // Half way the handle sits at mid height 175 and furthest right; 52.5 and 297.5 are 15 % and
    // 85 % of the 350 height.
    for (auto c : { Case{ 0.5f, { 180.18f, 175.0f } },
                    Case{ 1.0f, { 138.6f, 52.5f } },
                    Case{ 0.0f, { 138.6f, 297.5f } } })
    {
        const auto handle = arc.handleAt (c.proportion);
        EXPECT_NEAR (c.handle.x, handle.x, 2.0e-3f) << c.proportion;
        EXPECT_NEAR (c.handle.y, handle.y, 2.0e-3f) << c.proportion;
    }
}

TEST (FaderArc, RotationTurnsClockwiseAboutTheCentre)
{
    const auto rotation = geo::faderRotation (252.0f, 350.0f);
    // Positive 14.8 degrees turns clockwise on screen.
    EXPECT_NEAR (14.8f, degreesOf (rotation), 1.0e-3f);
    const auto centre = juce::Point<float> (126.0f, 175.0f).transformedBy (rotation);
    EXPECT_NEAR (126.0f, centre.x, 1.0e-3f);
    EXPECT_NEAR (175.0f, centre.y, 1.0e-3f);
}

//==============================================================================
TEST (KnobFrames, FromNormalisedValue)
{
    struct Case
    {
        float proportion;
        int frame;
    };

    // VULMS 2 of 0..5, VULMS 5, DRYWET 50 of 0..100 (22.5 + 0.5), DRYWET 0, out of range both ways.
    for (auto c : { Case{ 0.4f, 18 },
                    Case{ 1.0f, 45 },
                    Case{ 0.5f, 23 },
                    Case{ 0.0f, 0 },
                    Case{ -0.2f, 0 },
                    Case{ 1.3f, 45 } })
        EXPECT_EQ (c.frame, geo::knobFrameForProportion (c.proportion)) << c.proportion;

    // Six degrees per frame over 45 steps: −135 + 22 × 6 = −3 and −135 + 23 × 6 = 3, so frames 22
    // and 23 straddle the centre.
    EXPECT_FLOAT_EQ (-135.0f, geo::knobPointerAngleDegrees (0));
    EXPECT_FLOAT_EQ (-3.0f, geo::knobPointerAngleDegrees (22));
    EXPECT_FLOAT_EQ (3.0f, geo::knobPointerAngleDegrees (23));
    EXPECT_FLOAT_EQ (135.0f, geo::knobPointerAngleDegrees (45));
}

TEST (ShifterFrames, FreeAndSyncedValues)
{
    struct Case
    {
        float sync, hz, division;
        int frame;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (auto c : { Case{ 0.0f, -8.0f, 15.0f, 0 },
                    Case{ 0.0f, 0.0f, 15.0f, 29 },
                    Case{ 0.0f, 8.0f, 15.0f, 59 },
                    Case{ 1.0f, 0.0f, 0.0f, 0 },
                    Case{ 1.0f, 0.0f, 15.0f, 30 },
                    Case{ 1.0f, 0.0f, 30.0f, 59 },
                    Case{ 0.5f, 0.0f, 30.0f, 59 },   // exactly a half counts as on
                    Case{ nan, 8.0f, 0.0f, 59 },     // a value that does not compare counts as off
                    Case{ 0.0f, nan, 0.0f, 29 },     // a shift that does not compare shows no shift
                    Case{ 1.0f, 0.0f, nan, 30 },     // likewise the synced "0" division
                    Case{ 0.0f, 1.0e30f, 0.0f, 59 }, // far out of range: clamped, not converted
                    Case{ 0.0f, -1.0e30f, 0.0f, 0 },
                    Case{ 1.0f, 0.0f, 1.0e30f, 59 } })
        EXPECT_EQ (c.frame, geo::shifterFrameFor (c.sync, c.hz, c.division))
            << c.sync << " " << c.hz << " " << c.division;
}

//==============================================================================
TEST (EditorLayout, EveryOverlayLiesInsideTheControlItShows)
{
    namespace e = geo::Editor;
    // Each overlay rectangle must lie wholly inside the rectangle of the control it shows.
    EXPECT_TRUE (e::vulmageSlider.contains (e::filmStrip));
    EXPECT_TRUE (e::stereoSlider.contains (e::stereoOnImage));
    EXPECT_TRUE (e::syncSlider.contains (e::syncOnImage));
    EXPECT_TRUE (e::rangeSlider.contains (e::rangeImage));
    EXPECT_TRUE (e::rangeSlider.contains (e::feedSlider));
}
} // namespace
