#pragma once

#include <juce_graphics/juce_graphics.h>

/*  Geometry shared by the editor's controls and the artwork generator.

    The background picture, the film strips and the overlays are drawn offline, but they have to line up
    with where the controls put their thumbs, handles and hit areas at run time. Both sides therefore
    call these functions instead of carrying their own copies of the numbers. Everything is single
    precision, in the order the controls evaluate it, so that the artwork and the controls agree to the
    last bit.
*/
namespace ControlGeometry
{
//==============================================================================
// Editor layout: fixed child bounds in editor coordinates (the editor is 960 x 540).
namespace Editor
{
    constexpr int width = 960;
    constexpr int height = 540;

    inline const juce::Rectangle<int> openGLView{ 382, 101, 270, 180 };
    inline const juce::Rectangle<int> vulmsSlider{ 90, 144, 182, 222 };
    inline const juce::Rectangle<int> feedSlider{ 292, 334, 92, 132 };
    inline const juce::Rectangle<int> rateSlider{ 555, 406, 92, 132 };
    inline const juce::Rectangle<int> spreadSlider{ 649, 355, 92, 132 };
    inline const juce::Rectangle<int> dryWetSlider{ 692, 155, 124, 164 };
    inline const juce::Rectangle<int> rangeSlider{ 292, 236, 420, 279 };
    inline const juce::Rectangle<int> syncSlider{ 341, 340, 288, 151 };
    inline const juce::Rectangle<int> stereoSlider{ 586, 27, 235, 124 };
    inline const juce::Rectangle<int> vulmageSlider{ 726, 66, 252, 350 };
    inline const juce::Rectangle<int> filmStrip{ 766, 91, 183, 307 };
    inline const juce::Rectangle<int> syncOnImage{ 397, 376, 151, 87 };
    inline const juce::Rectangle<int> stereoOnImage{ 630, 58, 129, 75 };
    inline const juce::Rectangle<int> rangeImage{ 326, 240, 368, 154 };
    inline const juce::Rectangle<int> linkButton{ 736, 445, 215, 90 };
} // namespace Editor

//==============================================================================
// Film-strip knob: 46 square frames of 540 pixels side by side, drawn into the control's top-left
// w x w square.
constexpr int knobFrameCount = 46;
constexpr int knobFrameSize = 540;

/** The strip frame that shows a normalised value p, clamped to the strip; NaN shows frame 0. */
int knobFrameForProportion (float proportion) noexcept;

/** Pointer direction of a strip frame in degrees clockwise from straight up: 6 degrees a frame,
    from -135 at frame 0 to +135 at frame 45. */
float knobPointerAngleDegrees (int frame) noexcept;

/** The square a knob of the given control width draws its frame into. */
juce::Rectangle<int> knobSquare (int controlWidth) noexcept;

/** The disc a knob answers the mouse in: it sits in the upper four fifths of the control, so a pointer
    over the value pop-up's strip below the square reaches what lies beneath. */
struct KnobHitDisc
{
    juce::Point<int> centre;
    float radius = 0.0f;

    /** Distances are truncated to whole pixels, so a point a fraction beyond the radius still hits. */
    bool contains (int x, int y) const noexcept;
};

KnobHitDisc knobHitDisc (int controlWidth, int controlHeight) noexcept;

//==============================================================================
// Invisible toggle: only the central half of its rectangle takes the mouse.
juce::Rectangle<int> toggleHitArea (int controlWidth, int controlHeight) noexcept;

//==============================================================================
// Curved fader: an arc defined in an unrotated frame of the control's size and shown turned about
// the control's centre.
constexpr float faderRotationDegrees = 14.8f;
constexpr float faderCurvature = 0.55f;

struct FaderArc
{
    float top = 0.0f;     // y where the travel starts (the maximum)
    float length = 0.0f;  // vertical length of the travel
    float chordX = 0.0f;  // x of the chord joining both ends
    float sagitta = 0.0f; // signed; negative bulges towards larger x
    float centreX = 0.0f;
    float centreY = 0.0f;
    float radius = 0.0f;
    float hitRadius = 0.0f;

    /** The arc's x at height y. */
    float xAt (float y) const noexcept;

    /** Handle centre for a normalised value p (1 at the top) in the unrotated frame. */
    juce::Point<float> handleAt (float proportion) const noexcept;
};

FaderArc makeFaderArc (float width, float height, float curvature = faderCurvature) noexcept;

/** Unrotated frame -> control coordinates. */
juce::AffineTransform
faderRotation (float width, float height, float rotationDegrees = faderRotationDegrees) noexcept;

//==============================================================================
// Film strip of the frequency-shift handle: 60 frames, 0 with the handle at the bottom.
constexpr int shifterFrameCount = 60;
constexpr int shifterFrameWidth = 366;
constexpr int shifterFrameHeight = 613;

/** The strip frame for the sync switch, the free shift in Hz and the synced division index. */
int shifterFrameFor (float sync, float shiftHz, float divisionIndex) noexcept;

//==============================================================================
// Frequency range control.

/** Frequency in Hz -> position 0..1 on the track: linear 20..40 Hz, logarithmic 40 Hz..20 kHz. */
float frequencyToPosition (float hz) noexcept;

/** Inverse of frequencyToPosition. */
float positionToFrequency (float position) noexcept;

constexpr float drawingSagittaFraction = 0.39f;
constexpr float drawingAngle = 0.099483766f; // 5.7 degrees
constexpr float arcSagittaFraction = 0.28f;
constexpr float arcAngle = 0.17453292f; // 10 degrees
constexpr float rangeMargin = 20.0f;
constexpr float rangeBandWidth = 80.0f;
constexpr float rangeHitBandWidth = 40.0f;
constexpr int rangeArcSegments = 50;

/** The sagging arc the thumbs ride on, laid into a frame (x, y, width, height). A frame without
    height has no sagitta and would need an infinite radius: it gets a straight track along its
    middle instead. */
struct TrackArc
{
    float left = 0.0f;  // x of the track's left end (position 0)
    float chord = 0.0f; // horizontal length of the track
    float middleY = 0.0f;
    float sagitta = 0.0f;
    float radius = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;

    bool isFlat() const noexcept { return !(sagitta > 0.0f); }

    float yAt (float x) const noexcept;
    float xAtPosition (float position) const noexcept;

    /** Track position of x, not clamped to the track; 0 on a track without length. */
    float positionAt (float x) const noexcept;
    juce::Point<float> pointAtPosition (float position) const noexcept;

    /** Slope angle of the arc at x in radians, by a central difference over one unit. */
    float tangentAngleAt (float x) const noexcept;

    /** The arc from x1 to x2 as 51 points joined by straight segments. */
    juce::Path pathBetween (float x1, float x2) const;

    /** The same, written into an existing path so that repeated calls can reuse its storage. */
    void pathBetween (float x1, float x2, juce::Path& path) const;
};

TrackArc makeTrackArc (float x, float y, float width, float height) noexcept;

/** The arc of a control of size w x h laid into its inner frame (margins of 20 on each side). */
TrackArc makeDrawingTrackArc (int controlWidth, int controlHeight) noexcept;

/** Scales the arc's content to fit the frame (never enlarging) and turns it by angle about the
    frame's centre. */
juce::AffineTransform
fitAndRotate (juce::Rectangle<float> frame, float sagittaFraction, float angle) noexcept;

/** The transform the thumbs are drawn with. */
juce::AffineTransform rangeDrawingTransform (int controlWidth, int controlHeight) noexcept;

/** The transform of the hit test, the pop-ups and the range path in the parent. */
juce::AffineTransform rangeArcTransform (int controlWidth, int controlHeight) noexcept;

/** The outline of a path stroked with the given width, mitered joints and butt ends. */
juce::Path strokeBand (const juce::Path& centreLine, float width);

/** The same, replacing the contents of an existing path (its storage is reused). */
void strokeBand (const juce::Path& centreLine, float width, juce::Path& band);
} // namespace ControlGeometry
