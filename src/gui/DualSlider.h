#pragma once

#include "gui/ControlGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class StateManager;
class ValuePopup;

/*  The frequency range control: two thumbs for the lower and upper sweep frequency on a tilted,
    sagging arc.

    The arc itself belongs to the background artwork and the lit band between the thumbs to an overlay
    beneath the control, so the control draws only the thumbs. Every paint leaves two paths behind, in
    control coordinates before the arc transform: the band between the thumbs, which the overlay clips
    by, and the hit area (a narrower band plus a disc round each thumb), so that points outside it fall
    through to the knobs and the toggle laid out beneath the control.

    The user drags either thumb or the stretch between them; every press opens the host gestures of
    both parameters and its release closes them, whatever was grabbed. While a drag lasts the thumbs are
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

    /** The band between the thumbs as last painted, in the parent's coordinates; empty until the
        first paint. */
    juce::Path getRangePathInParent() const;

    /** Draws the thumbs of two track positions on the arc laid into the frame and rebuilds the band
        and the hit area from them. */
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
    juce::Path hitPath;
    juce::Path rangePath;
    juce::Image thumbImage;
    std::unique_ptr<ValuePopup> minPopup;
    std::unique_ptr<ValuePopup> maxPopup;

    // Set from a press to its release. A control destroyed in between (the editor closed mid-drag)
    // ends the gestures itself, so the host never keeps a parameter in an open gesture; drags and
    // releases while it is clear belong to no press of ours.
    bool gesturesOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DualSlider)
};
