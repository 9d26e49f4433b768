#pragma once

#include "gui/ControlGeometry.h"
#include "gui/GestureGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>

class StateManager;
class ValuePopup;

/*  The frequency range control: two thumbs for the lower and upper sweep frequency on a tilted,
    sagging arc.

    The arc itself belongs to the background artwork and the lit band between the thumbs to an overlay
    beneath the control, so the control draws only the thumbs. Two paths follow the thumbs, in control
    coordinates before the arc transform: the band between them, which the overlay clips by, and the
    hit area (a narrower band plus a disc round each thumb), so that points outside it fall through to
    the knobs and the toggle laid out beneath the control. Both are worked out from the positions the
    thumbs show at the moment they are asked for, never kept from a paint: the overlay is painted
    before the control, and a change that no pointer made (automation, a restored state) brings no
    second paint that would let it catch up.

    The user drags either thumb or the stretch between them; the host gestures of both parameters are
    open while any press on the control is held, whatever it grabbed. While a drag lasts the thumbs are
    drawn where the pointer asked for them, not where the parameters' 0.01 Hz grid snapped them.
*/
class DualSlider : public juce::SettableTooltipClient, public juce::Component
{
public:
    DualSlider (StateManager* stateManager, int minIndex, int maxIndex);
    ~DualSlider() override;

    /** Frequency in Hz -> position 0..1 along the track (20 Hz to 20 kHz); not clamped. Pure, and
        safe to call from any thread. */
    static float frequencyToPosition (float hz) noexcept;

    /** Track position -> frequency in Hz; the inverse of frequencyToPosition. */
    static float positionToFrequency (float position) noexcept;

    /** Maps the stored paths into control coordinates; the hit test, the pointer mapping and the
        pop-ups follow it. */
    juce::AffineTransform getArcTransform() const;

    /** The band between the thumbs as they are shown now, in the parent's coordinates. */
    juce::Path getRangePathInParent() const;

    /** Draws the thumbs of two track positions on the arc laid into the frame. */
    void drawSlider (juce::Graphics& g,
                     float lowerPosition,
                     float upperPosition,
                     float x,
                     float y,
                     float width,
                     float height);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    /** Called after a double-click has reset the range. */
    std::function<void()> onChange;

private:
    /** The track laid into the inner frame with its corner at the origin, where the press and the
        drag measure the pointer. */
    ControlGeometry::TrackArc makeTrackFrameArc() const noexcept;

    /** The band and the hit area of one pair of thumb positions at one size of the control. */
    struct Paths
    {
        float lowerPosition = 0.0f, upperPosition = 0.0f;
        int width = -1, height = -1;
        juce::Path range, hit;
    };

    /** Track positions the thumbs show: where the drag put them while one lasts (free of the
        parameters' snapping), else the parameters' own. */
    std::pair<float, float> shownPositions() const noexcept;

    /** The paths of the positions shown now. Rebuilt only when those or the size changed: the
        framework hit-tests every pointer movement, and the overlay asks at every paint. */
    const Paths& shownPaths() const;

    juce::Point<float> toTrackFrame (juce::Point<float> position) const noexcept;
    float positionOf (juce::int64 index) const noexcept;
    void updateHoverCursor (const juce::MouseEvent& e);
    std::unique_ptr<ValuePopup> createPopup (juce::int64 index, juce::Point<float> thumb);
    void placePopup (ValuePopup& popup, juce::int64 index, juce::Point<float> thumb) const;

    juce::int64 minIndex;
    juce::int64 maxIndex;
    StateManager* stateManager;
    bool draggingMin = false;
    bool draggingMax = false;
    bool draggingRange = false;
    float rangeStartMinPosition = 0.0f;
    float rangeStartMaxPosition = 0.0f;
    float rangeGrabPosition = 0.0f;
    float visualMinPosition = -1.0f;
    float visualMaxPosition = -1.0f;
    mutable Paths paths;
    juce::Image thumbImage;
    std::unique_ptr<ValuePopup> minPopup;
    std::unique_ptr<ValuePopup> maxPopup;

    // The user sees the thumbs and their hit area only once the control has been drawn; until then
    // it takes no clicks.
    bool drawn = false;

    // Both parameters' gestures, open while any press on the control is held; drags and releases
    // while none is belong to no press of ours.
    GestureGuard gestures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DualSlider)
};
