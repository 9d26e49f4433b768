/*
 * Computes, in single precision, the positions, hit areas and transforms the controls share: knob
 * frame choice and hit disc, the toggle area, the curved fader's arc, the shifter strip frame, and
 * the range control's frequency mapping and sagging track. The make functions fill plain structs
 * whose methods then evaluate points along the arc. The range control lays a TrackArc into the
 * inner frame and turns it with rangeDrawingTransform or rangeArcTransform, both built by
 * fitAndRotate; strokeBand then widens a path along the arc into a band. No function keeps state
 * between calls.
 */
#include "gui/ControlGeometry.h"

#include <cmath>

namespace ControlGeometry
{
namespace
{
    // Takes 20 off each side, never going below zero. Example: the 420 x 279 range control gives
    // (20, 20, 380, 239).
    juce::Rectangle<float> innerFrame (int controlWidth, int controlHeight) noexcept
    {
        const auto iw = std::max (controlWidth - 40, 0);
        const auto ih = std::max (controlHeight - 40, 0);
        return { rangeMargin, rangeMargin, (float) iw, (float) ih };
    }
} // namespace

//==============================================================================
int knobFrameForProportion (float proportion) noexcept
{
    // Clamped before the conversion: a host may send NaN or huge values, which do not fit an int.
    const auto frame = proportion * (float) (knobFrameCount - 1) + 0.5f;

    // The negated comparison sends both NaN and negatives to frame 0. Examples: p = 0.5 gives
    // 23.0, so frame 23; p = 1 gives 45.5, which clamps to 45; p = -0.1 gives -4, so frame 0.
    if (!(frame >= 0.0f))
        return 0;

    return frame >= (float) (knobFrameCount - 1) ? knobFrameCount - 1 : (int) frame;
}

// Example: frame 23 points at +3 degrees, just right of straight up.
float knobPointerAngleDegrees (int frame) noexcept { return -135.0f + 6.0f * (float) frame; }

juce::Rectangle<int> knobSquare (int controlWidth) noexcept { return { 0, 0, controlWidth, controlWidth }; }

bool KnobHitDisc::contains (int x, int y) const noexcept
{
    // Truncating a distance is taking its floor; done in double so no pointer position can overflow.
    const auto distance = std::floor (std::hypot ((double) x - centre.x, (double) y - centre.y));
    return (double) radius >= distance;
}

KnobHitDisc knobHitDisc (int controlWidth, int controlHeight) noexcept
{
    // Example: a 92 x 132 knob cuts 26 rows off (26.4 truncated), leaving 106, so the centre is
    // (46, 53) and the radius is 0.5 * min(105.6, 92) = 46.
    const auto squareHeight = controlHeight - (int) (0.2f * (float) controlHeight);
    return { { controlWidth / 2, std::max (squareHeight, 0) / 2 },
             0.5f * std::min (0.8f * (float) controlHeight, (float) controlWidth) };
}

//==============================================================================
juce::Rectangle<int> toggleHitArea (int controlWidth, int controlHeight) noexcept
{
    // Each value is truncated. Example: the 288 x 151 sync toggle gives (72, 37, 144, 75).
    return { (int) (0.25f * (float) controlWidth),
             (int) (0.25f * (float) controlHeight),
             (int) (0.5f * (float) controlWidth),
             (int) (0.5f * (float) controlHeight) };
}

//==============================================================================
float FaderArc::xAt (float y) const noexcept
{
    // The sign of the sagitta picks which half of the circle is used; clamping at zero makes
    // heights beyond the circle return centreX.
    const auto d = std::sqrt (std::max (radius * radius - (y - centreY) * (y - centreY), 0.0f));
    return sagitta > 0.0f ? centreX - d : centreX + d;
}

juce::Point<float> FaderArc::handleAt (float proportion) const noexcept
{
    // p = 1 puts the handle at top; p = 0 puts it at top + length.
    const auto y = (1.0f - proportion) * length + top;
    return { xAt (y), y };
}

// Example for 252 x 350: faderWidth 75.6, top 52.5, length 245, chordX 138.6, sagitta -41.58,
// centreY 175, radius about 201.24 and centreX about -21.06. At mid-travel the handle x is then
// about 180.2, which is chordX plus the sagitta's size.
FaderArc makeFaderArc (float width, float height, float curvature) noexcept
{
    FaderArc arc;
    const auto faderWidth = 0.3f * width;
    arc.top = 0.05f * height + 0.1f * height;
    arc.length = height - (0.1f * height + 0.1f * height + 0.05f * height + 0.05f * height);
    arc.chordX = 0.5f * faderWidth + 0.4f * width;
    arc.sagitta = -(faderWidth * curvature);
    arc.centreY = 0.5f * arc.length + arc.top;

    const auto halfLength = 0.5f * arc.length;
    const auto absSagitta = std::abs (arc.sagitta);
    arc.radius = (halfLength * halfLength + arc.sagitta * arc.sagitta) / (2.0f * absSagitta);
    arc.centreX =
        arc.sagitta > 0.0f ? arc.chordX + (arc.radius - arc.sagitta) : arc.chordX - (arc.radius - absSagitta);
    arc.hitRadius = 0.56f * faderWidth + 5.0f;
    return arc;
}

juce::AffineTransform faderRotation (float width, float height, float rotationDegrees) noexcept
{
    // Degrees are turned into radians by the factor for pi / 180, and the rotation is about the
    // frame's centre.
    return juce::AffineTransform::rotation (rotationDegrees * 0.017453292f, 0.5f * width, 0.5f * height);
}

//==============================================================================
int shifterFrameFor (float sync, float shiftHz, float divisionIndex) noexcept
{
    // Free mode: -8 Hz gives frame 0, 0 Hz gives 29 (29.5 rounds to 30 from the top), and 8 Hz
    // gives 59. Synced mode: division index 0 gives frame 0, 15 gives 30, and 30 gives 59.
    constexpr int last = shifterFrameCount - 1;
    int fromTop;

    // Clamped while still a float: a value the host should never send (NaN, huge) must not reach an
    // int conversion. A NaN setting shows as the neutral one, no shift.
    const auto toFrame = [] (float f) { return f > 0.0f ? (f < (float) last ? (int) f : last) : 0; };

    if (sync >= 0.5f)
    {
        const auto index = std::isnan (divisionIndex) ? 15.0f : divisionIndex;
        fromTop = last - toFrame (std::round (index / 30.0f * (float) last));
    }
    else
    {
        const auto hz = std::isnan (shiftHz) ? 0.0f : shiftHz;
        fromTop = toFrame (std::round ((8.0f - hz) * 0.0625f * (float) last));
    }

    return last - juce::jlimit (0, last, fromTop);
}

//==============================================================================
float frequencyToPosition (float hz) noexcept
{
    // Both branches meet at 40 Hz, position 0.5. Examples: 30 Hz gives 0.25, about 894 Hz gives
    // 0.75, and 20 kHz gives 1.
    if (hz < 40.0f)
        return (hz - 20.0f) / 20.0f * 0.5f;

    return (std::log (hz) - std::log (40.0f)) / (std::log (20000.0f) - std::log (40.0f)) * 0.5f + 0.5f;
}

float positionToFrequency (float position) noexcept
{
    // Example: 0.25 gives 30 Hz; 0.75 gives about 894 Hz.
    if (position < 0.5f)
        return (position + position) * 20.0f + 20.0f;

    return std::exp (std::log (40.0f)
                     + (std::log (20000.0f) - std::log (40.0f)) * ((position - 0.5f) + (position - 0.5f)));
}

//==============================================================================
float TrackArc::yAt (float x) const noexcept
{
    // The circle's centre lies a radius above middleY, so this is its lower half. The track sits
    // at middleY in the middle and rises by the sagitta at both ends.
    if (isFlat())
        return middleY;

    return centreY + std::sqrt (std::max (radius * radius - (x - centreX) * (x - centreX), 0.0f));
}

float TrackArc::xAtPosition (float position) const noexcept { return position * chord + left; }

juce::Point<float> TrackArc::pointAtPosition (float position) const noexcept
{
    const auto x = xAtPosition (position);
    return { x, yAt (x) };
}

float TrackArc::tangentAngleAt (float x) const noexcept
{
    // Samples half a unit each side, so the horizontal step is exactly 1.
    return std::atan2 (yAt (x + 0.5f) - yAt (x - 0.5f), 1.0f);
}

float TrackArc::positionAt (float x) const noexcept
{
    // A track without length (a control no wider than its margins) has only its left end.
    return chord > 0.0f ? (x - left) / chord : 0.0f;
}

juce::Path TrackArc::pathBetween (float x1, float x2) const
{
    juce::Path path;
    pathBetween (x1, x2, path);
    return path;
}

void TrackArc::pathBetween (float x1, float x2, juce::Path& path) const
{
    path.clear();
    // Space is reserved before the 51 points are appended, so a reused path need not grow while
    // the arc is built.
    path.preallocateSpace (3 * (rangeArcSegments + 1));
    path.startNewSubPath (x1, yAt (x1));

    for (int i = 1; i <= rangeArcSegments; ++i)
    {
        const auto x = (x2 - x1) * ((float) i / (float) rangeArcSegments) + x1;
        path.lineTo (x, yAt (x));
    }
}

// Example for the inner frame (20, 20, 380, 239): left 30, chord 360, middleY 139.5, sagitta about
// 93.21, radius about 220.41 and centreY about -80.91. The ends then sit near y 46.3.
TrackArc makeTrackArc (float x, float y, float width, float height) noexcept
{
    TrackArc arc;
    arc.left = x + 10.0f;
    arc.chord = width - 20.0f;
    arc.middleY = y + height * 0.5f;
    arc.sagitta = drawingSagittaFraction * height;

    const auto halfChord = arc.chord * 0.5f;
    arc.centreX = arc.left + halfChord;

    // A zero, negative or NaN height leaves the radius at 0, and yAt then returns middleY.
    if (arc.isFlat())
    {
        arc.centreY = arc.middleY;
        return arc;
    }

    arc.radius = (halfChord * halfChord + arc.sagitta * arc.sagitta) / (2.0f * arc.sagitta);
    arc.centreY = arc.middleY - arc.radius;
    return arc;
}

TrackArc makeDrawingTrackArc (int controlWidth, int controlHeight) noexcept
{
    const auto frame = innerFrame (controlWidth, controlHeight);
    return makeTrackArc (frame.getX(), frame.getY(), frame.getWidth(), frame.getHeight());
}

juce::AffineTransform fitAndRotate (juce::Rectangle<float> frame, float sagittaFraction, float angle) noexcept
{
    // The content is the chord plus 30 wide and twice the sagitta plus 30 tall. Its turned
    // bounding box needs a * w + b * h across and a * h + b * w down. Example: for 420 x 279 at 10
    // degrees, the content is 430 x 186.24 and needs about 455.8 x 258.1, so k = 420 / 455.8,
    // about 0.92.
    const auto contentWidth = (frame.getWidth() - 20.0f) + 30.0f;
    const auto contentHeight = 2.0f * std::abs (sagittaFraction * frame.getHeight()) + 30.0f;
    const auto a = std::abs (std::cos (angle));
    const auto b = std::abs (std::sin (angle));
    const auto k = std::min ({ 1.0f,
                               frame.getWidth() / (a * contentWidth + b * contentHeight),
                               frame.getHeight() / (a * contentHeight + b * contentWidth) });
    const auto pivotX = frame.getX() + frame.getWidth() * 0.5f;
    const auto pivotY = frame.getY() + frame.getHeight() * 0.5f;

    // Scaling comes before rotation, both about the frame's centre.
    return juce::AffineTransform::scale (k, k, pivotX, pivotY)
        .followedBy (juce::AffineTransform::rotation (angle, pivotX, pivotY));
}

juce::AffineTransform rangeDrawingTransform (int controlWidth, int controlHeight) noexcept
{
    // Uses the inner frame with the drawing sagitta and angle, whereas rangeArcTransform uses the
    // full control bounds.
    return fitAndRotate (innerFrame (controlWidth, controlHeight), drawingSagittaFraction, drawingAngle);
}

juce::AffineTransform rangeArcTransform (int controlWidth, int controlHeight) noexcept
{
    return fitAndRotate (
        { 0.0f, 0.0f, (float) controlWidth, (float) controlHeight }, arcSagittaFraction, arcAngle);
}

juce::Path strokeBand (const juce::Path& centreLine, float width)
{
    juce::Path band;
    strokeBand (centreLine, width, band);
    return band;
}

void strokeBand (const juce::Path& centreLine, float width, juce::Path& band)
{
    // Stroked with an identity transform, so the band is in the same coordinates as the centre
    // line.
    juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (band, centreLine, juce::AffineTransform(), 1.0f);
}
} // namespace ControlGeometry
