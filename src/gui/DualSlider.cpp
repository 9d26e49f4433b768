/*
 * Draws the two thumbs of a frequency range on a tilted arc and turns pointer presses into edits
 * of the minimum and maximum parameters. A press is mapped through the inverse arc transform into
 * the track frame, where it takes the nearer thumb inside the grab radius or the stretch between
 * the thumbs. Drags then write frequencies to the state manager and keep the unsnapped positions
 * for drawing. The band and hit paths are cached for the shown positions and the control's size.
 * Every press opens the gestures with beginPress before anything else, and mouseUp closes them
 * with endPress after its last write.
 */
#include "gui/DualSlider.h"

#include "VulmerImages.h"
#include "core/ParameterTable.h"
#include "core/StateManager.h"
#include "gui/ValuePopup.h"

#include <cmath>

namespace geo = ControlGeometry;

namespace
{
// Distance from a thumb, in track-frame units before the arc transform's scale, within which a press
// takes that thumb.
constexpr float grabRadius = 35.0f;

// The thumb image is scaled into a square of this side, centred on the thumb's point in the
// drawing frame.
constexpr int thumbSize = 54;
// The pop-up is centred horizontally on its anchor, and its height also sets how far below the
// anchor its top edge sits.
constexpr int popupWidth = 80;
constexpr int popupHeight = 30;

// The release keeps the upper frequency above the sweep's lowest value; the parameter's 0.01 Hz grid
// snaps it, so a value of exactly 20 Hz stays.
constexpr float lowestUpperFrequency = 20.001f;

// Offset between the control's corner and the inner frame in which the track is laid.
const juce::Point<float> margin{ geo::rangeMargin, geo::rangeMargin };

// A control smaller than twice the margin gives an empty frame rather than a negative size.
int innerSize (int size) noexcept { return std::max (size - 2 * (int) geo::rangeMargin, 0); }

juce::String popupText (float hz) { return juce::String ((double) hz, 0, false) + " Hz"; }
} // namespace

DualSlider::DualSlider (StateManager* stateManagerToUse, int minParameterIndex, int maxParameterIndex)
    : minIndex (minParameterIndex)
    , maxIndex (maxParameterIndex)
    , stateManager (stateManagerToUse)
    , gestures (*stateManagerToUse, minParameterIndex, maxParameterIndex)
{
    setOpaque (false);
    // The image can come back invalid, and drawSlider then draws nothing.
    thumbImage =
        juce::ImageCache::getFromMemory (VulmerImages::range_thumb_png, VulmerImages::range_thumb_pngSize);
    // Listening on both parameters lets changes that no pointer made, such as automation, repaint
    // the thumbs.
    stateManager->addRepaintListener ((int) minIndex, this);
    stateManager->addRepaintListener ((int) maxIndex, this);
}

DualSlider::~DualSlider()
{
    stateManager->removeRepaintListener ((int) minIndex, this);
    stateManager->removeRepaintListener ((int) maxIndex, this);
    // The pop-ups are child components, so they are released here before the Component base is
    // torn down.
    maxPopup.reset();
    minPopup.reset();
}

//==============================================================================
float DualSlider::frequencyToPosition (float hz) noexcept { return geo::frequencyToPosition (hz); }

float DualSlider::positionToFrequency (float position) noexcept
{
    return geo::positionToFrequency (position);
}

juce::AffineTransform DualSlider::getArcTransform() const
{
    return geo::rangeArcTransform (getWidth(), getHeight());
}

// The arc transform is applied before the offset to the control's position, so the band is shaped
// in control coordinates first and then moved into the parent's.
juce::Path DualSlider::getRangePathInParent() const
{
    juce::Path path (shownPaths().range);
    path.applyTransform (getArcTransform());
    path.applyTransform (juce::AffineTransform::translation ((float) getX(), (float) getY()));
    return path;
}

geo::TrackArc DualSlider::makeTrackFrameArc() const noexcept
{
    // Only the inner size is used and the corner is at the origin, so it matches points that
    // toTrackFrame has already shifted by the margin.
    return geo::makeTrackArc (0.0f, 0.0f, (float) innerSize (getWidth()), (float) innerSize (getHeight()));
}

juce::Point<float> DualSlider::toTrackFrame (juce::Point<float> position) const noexcept
{
    return (position - margin).transformedBy (getArcTransform().inverted());
}

float DualSlider::positionOf (juce::int64 index) const noexcept
{
    // Host automation can deliver anything; the thumbs and the paths only ever see the parameter's own
    // range, and a value that does not compare shows as the default.
    const auto& range = ParameterTable::parameterRanges[(size_t) index];
    auto hz = stateManager->getParameterValue ((int) index);

    if (std::isnan (hz))
        hz = ParameterTable::parameterDefaults[(size_t) index];

    // Clamping to the parameter's range keeps the position within what frequencyToPosition gives
    // for the range's ends.
    return frequencyToPosition (juce::jlimit (range.start, range.end, hz));
}

std::pair<float, float> DualSlider::shownPositions() const noexcept
{
    // A visual position of -1 means no drag has placed the thumb yet. Between a press and its
    // first drag, the parameter's value is shown.
    const auto lower = (draggingMin || draggingRange) && visualMinPosition >= 0.0f ? visualMinPosition
                                                                                   : positionOf (minIndex);
    const auto upper = (draggingMax || draggingRange) && visualMaxPosition >= 0.0f ? visualMaxPosition
                                                                                   : positionOf (maxIndex);
    return { lower, upper };
}

const DualSlider::Paths& DualSlider::shownPaths() const
{
    const auto [lower, upper] = shownPositions();

    // The cache is checked with exact float comparison, so any movement of either thumb or any
    // resize rebuilds both paths.
    if (lower == paths.lowerPosition && upper == paths.upperPosition && getWidth() == paths.width
        && getHeight() == paths.height)
        return paths;

    const auto arc = geo::makeDrawingTrackArc (getWidth(), getHeight());
    const auto lowerThumb = arc.pointAtPosition (lower);
    const auto upperThumb = arc.pointAtPosition (upper);

    juce::Path centreLine;
    // The centre line runs along the arc between the thumbs' x coordinates, and both bands are
    // stroked around it.
    arc.pathBetween (lowerThumb.x, upperThumb.x, centreLine);
    geo::strokeBand (centreLine, geo::rangeBandWidth, paths.range);
    geo::strokeBand (centreLine, geo::rangeHitBandWidth, paths.hit);

    // Each disc has a radius of 30 around a thumb's centre, so a thumb can be grabbed across its
    // whole drawn image.
    for (auto thumb : { lowerThumb, upperThumb })
        paths.hit.addEllipse (thumb.x - 30.0f, thumb.y - 30.0f, 60.0f, 60.0f);

    // With non-zero winding, the discs and the band add up to one area. Under even-odd filling,
    // the places where they overlap would become holes.
    paths.hit.setUsingNonZeroWinding (true);
    paths.lowerPosition = lower;
    paths.upperPosition = upper;
    paths.width = getWidth();
    paths.height = getHeight();
    return paths;
}

//==============================================================================
void DualSlider::placePopup (ValuePopup& popup, juce::int64 index, juce::Point<float> thumb) const
{
    const auto anchor = (thumb + margin).transformedBy (getArcTransform());
    // For an anchor at (200, 100) the bounds are (160, 130, 80, 30): centred, with the top one
    // pop-up height below the thumb.
    popup.setBounds ((int) anchor.x - popupWidth / 2, (int) anchor.y + popupHeight, popupWidth, popupHeight);
    // The text shows the parameter's stored value, not the unsnapped drag position.
    popup.setText (popupText (stateManager->getParameterValue ((int) index)));
}

std::unique_ptr<ValuePopup> DualSlider::createPopup (juce::int64 index, juce::Point<float> thumb)
{
    auto popup = std::make_unique<ValuePopup>();
    placePopup (*popup, index, thumb);
    addAndMakeVisible (*popup);
    popup->toFront (true);
    return popup;
}

void DualSlider::updateHoverCursor (const juce::MouseEvent& e)
{
    setMouseCursor (hitTest (e.x, e.y) ? juce::MouseCursor::PointingHandCursor
                                       : juce::MouseCursor::NormalCursor);
}

void DualSlider::mouseMove (const juce::MouseEvent& e) { updateHoverCursor (e); }

void DualSlider::mouseEnter (const juce::MouseEvent& e) { updateHoverCursor (e); }

void DualSlider::mouseExit (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::NormalCursor); }

void DualSlider::mouseDown (const juce::MouseEvent& e)
{
    // The press is counted before any check, so even a press that grabs nothing holds the
    // gestures, and its release balances them.
    gestures.beginPress();

    const auto q = toTrackFrame (e.position);
    const auto arc = makeTrackFrameArc();
    const auto pMin = positionOf (minIndex);
    const auto pMax = positionOf (maxIndex);
    const auto thumbMin = arc.pointAtPosition (pMin);
    const auto thumbMax = arc.pointAtPosition (pMax);
    const auto dMin = std::hypot (q.x - thumbMin.x, q.y - thumbMin.y);
    const auto dMax = std::hypot (q.x - thumbMax.x, q.y - thumbMax.y);

    draggingMin = draggingMax = draggingRange = false;

    // Ties go to the minimum thumb, and so does a press on two thumbs that sit on the same point.
    // For example, dMin 10 and dMax 20 take the minimum; dMin 40 and dMax 20 take the maximum.
    if (dMin < grabRadius && dMax >= dMin)
    {
        draggingMin = true;
    }
    else if (dMax < grabRadius)
    {
        draggingMax = true;
    }
    else
    {
        // Only the position along the track counts, not the distance from the arc.
        const auto t = arc.positionAt (q.x);

        // A press beyond both thumbs and outside the stretch drags nothing, but it still holds the
        // gestures until its release.
        if (std::min (pMin, pMax) <= t && t <= std::max (pMin, pMax))
        {
            draggingRange = true;
            // The grab point and both start positions are kept so that the drag can move the pair
            // by the pointer's travel from here.
            rangeGrabPosition = t;
            rangeStartMinPosition = pMin;
            rangeStartMaxPosition = pMax;
        }
    }

    // A pop-up that already exists, from an overlapping press, is reused rather than stacked.
    if ((draggingMin || draggingRange) && minPopup == nullptr)
        minPopup = createPopup (minIndex, thumbMin);

    if ((draggingMax || draggingRange) && maxPopup == nullptr)
        maxPopup = createPopup (maxIndex, thumbMax);
}

void DualSlider::mouseDrag (const juce::MouseEvent& e)
{
    // A drag without a press of ours is the framework catching up with a button it thinks still held
    // from a closed window.
    if (!gestures.isHeld())
        return;

    if (hitTest (e.x, e.y))
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    const auto arc = makeTrackFrameArc();
    const auto t = arc.positionAt (toTrackFrame (e.position).x);
    // Single-thumb drags use the position clamped to 0..1; the range drag below uses the raw value
    // so that its travel is measured from the grab point.
    const auto onTrack = t < 0.0f ? 0.0f : std::min (1.0f, t);

    if (draggingMin)
    {
        // The minimum thumb stops at the maximum parameter's position: with the maximum at 0.6 and
        // the pointer at 0.8, it stays at 0.6.
        const auto v = std::min (positionOf (maxIndex), onTrack);
        visualMinPosition = v;
        // The parameter may snap the frequency to its grid, while the thumb keeps the unsnapped
        // visual position.
        stateManager->setParameterValue ((int) minIndex, positionToFrequency (v));
    }
    else if (draggingMax)
    {
        const auto v = std::max (positionOf (minIndex), onTrack);
        visualMaxPosition = v;
        stateManager->setParameterValue ((int) maxIndex, positionToFrequency (v));
    }
    else if (draggingRange)
    {
        // The pair moves by the pointer's travel and keeps its width; at either end it stops.
        const auto d = t - rangeGrabPosition;
        // For example, with a start of 0.1..0.4, a grab at 0.3 and the pointer at 0.1, the shift
        // is -0.2. That gives -0.1..0.2, which the first correction moves to 0..0.3.
        auto a = rangeStartMinPosition + d;
        auto b = rangeStartMaxPosition + d;

        if (a < 0.0f)
        {
            const auto shift = -a;
            a += shift;
            b += shift;
        }

        if (b > 1.0f)
        {
            const auto shift = 1.0f - b;
            a += shift;
            b += shift;
        }

        // If an end is still outside the track after both corrections, the parameters and visual
        // positions stay as they were.
        if (a >= 0.0f && b <= 1.0f)
        {
            visualMinPosition = a;
            visualMaxPosition = b;
            stateManager->setParameterValue ((int) minIndex, positionToFrequency (a));
            stateManager->setParameterValue ((int) maxIndex, positionToFrequency (b));
        }
    }

    // The pop-ups show the values as the parameters hold them, after snapping.
    if (minPopup != nullptr)
        placePopup (*minPopup, minIndex, arc.pointAtPosition (positionOf (minIndex)));

    if (maxPopup != nullptr)
        placePopup (*maxPopup, maxIndex, arc.pointAtPosition (positionOf (maxIndex)));

    repaint();
}

void DualSlider::mouseUp (const juce::MouseEvent&)
{
    // Only a release of our own press ends the gestures: a host must never see an end without a begin.
    if (!gestures.isHeld())
        return;

    // The thumbs go back from where the drag put them to the parameters' snapped values, and the band
    // and the hit area with them.
    if (draggingMin || draggingMax || draggingRange)
        repaint();

    setMouseCursor (juce::MouseCursor::NormalCursor);

    // This runs before endPress, so the host sees the correction inside the gesture that is still
    // open.
    if (stateManager->getParameterValue ((int) maxIndex) < lowestUpperFrequency)
        stateManager->setParameterValue ((int) maxIndex, lowestUpperFrequency);

    draggingMin = draggingMax = draggingRange = false;
    // Setting these back to the sentinel makes shownPositions fall back to the parameters' snapped
    // values.
    visualMinPosition = -1.0f;
    visualMaxPosition = -1.0f;

    for (auto* popup : { &minPopup, &maxPopup })
    {
        if (*popup != nullptr)
        {
            removeChildComponent (popup->get());
            popup->reset();
        }
    }

    // The gestures end last, after every parameter write of the release.
    gestures.endPress();
}

void DualSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // The reset goes through the gesture guard, so the host sees both defaults written inside a
    // gesture.
    gestures.performEdit (
        [this]
        {
            for (auto index : { minIndex, maxIndex })
                stateManager->setParameterValue ((int) index,
                                                 ParameterTable::parameterDefaults[(size_t) index]);
        });

    // Only a double-click reset reports through onChange; drags do not.
    if (onChange)
        onChange();
}

bool DualSlider::hitTest (int x, int y)
{
    if (!drawn)
        return false;

    // The hit path is in the arc transform's input frame, so the point only needs inverting, and
    // it is tested with a tolerance of one unit.
    const auto point = juce::Point<float> ((float) x, (float) y).transformedBy (getArcTransform().inverted());
    return shownPaths().hit.contains (point, 1.0f);
}

//==============================================================================
void DualSlider::paint (juce::Graphics& g)
{
    // From now on hitTest lets presses on the thumbs and the band through.
    drawn = true;
    const auto [lower, upper] = shownPositions();

    drawSlider (g,
                lower,
                upper,
                geo::rangeMargin,
                geo::rangeMargin,
                (float) innerSize (getWidth()),
                (float) innerSize (getHeight()));
}

void DualSlider::drawSlider (juce::Graphics& g,
                             float lowerPosition,
                             float upperPosition,
                             float x,
                             float y,
                             float width,
                             float height)
{
    // Saving the state keeps the arc transform and the per-thumb rotations from leaking to later
    // drawing with the same context.
    juce::Graphics::ScopedSaveState state (g);

    const auto arc = geo::makeTrackArc (x, y, width, height);
    const auto transform =
        geo::fitAndRotate ({ x, y, width, height }, geo::drawingSagittaFraction, geo::drawingAngle);
    g.addTransform (transform);

    // A control squeezed to nothing has a transform without an inverse; there is nothing to show.
    if (thumbImage.isValid() && !transform.isSingularity())
    {
        for (auto position : { lowerPosition, upperPosition })
        {
            const auto [tx, ty] = arc.pointAtPosition (position);
            juce::Graphics::ScopedSaveState thumbState (g);
            // The image is rotated about its own centre by the arc's tangent angle, so each thumb
            // lies along the track.
            g.addTransform (juce::AffineTransform::rotation (arc.tangentAngleAt (tx), tx, ty));
            g.drawImage (thumbImage,
                         (int) (tx - (float) thumbSize / 2),
                         (int) (ty - (float) thumbSize / 2),
                         thumbSize,
                         thumbSize,
                         0,
                         0,
                         thumbImage.getWidth(),
                         thumbImage.getHeight());
        }
    }
}
