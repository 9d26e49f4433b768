#include "gui/ParameterSlider.h"

#include "VulmerImages.h"
#include "core/ParameterTable.h"
#include "core/StateManager.h"
#include "gui/ControlGeometry.h"

#include <cmath>

namespace geo = ControlGeometry;

namespace
{
constexpr int popupWidth = 60;
constexpr int popupHeight = 30;
constexpr float shiftDragFactor = 20.0f;
} // namespace

ParameterSlider::ParameterSlider (StateManager* sm, int parameterIndex)
    : index (parameterIndex)
    , stateManager (sm)
    , rotation (geo::faderRotationDegrees)
    , curvature (geo::faderCurvature)
    , gestures (*sm, parameterIndex)
{
    setName (ParameterTable::parameterShortNames[(size_t) index]);
    setOpaque (false);
    knobImage =
        juce::ImageCache::getFromMemory (VulmerImages::knob_strip_png, VulmerImages::knob_strip_pngSize);
    stateManager->addRepaintListener (index, this);
}

ParameterSlider::~ParameterSlider() { stateManager->removeRepaintListener (index, this); }

void ParameterSlider::setParameterIndex (int newIndex)
{
    if (newIndex == index)
        return;

    // The repaint list holds a plain pointer: leaving the old list keeps it from outliving the slider.
    stateManager->removeRepaintListener (index, this);
    index = newIndex;
    gestures.setParameter (index);
    setName (ParameterTable::parameterShortNames[(size_t) index]);
    stateManager->addRepaintListener (index, this);
}

void ParameterSlider::setStyle (Style newStyle)
{
    style = newStyle;
    repaint();
}

float ParameterSlider::getNormalisedValue() const
{
    const auto value = stateManager->getParameterValue (index);

    if (std::isnan (value))
        return 0.0f;

    const auto& range = ParameterTable::parameterRanges[(size_t) index];
    return range.convertTo0to1 (juce::jlimit (range.start, range.end, value));
}

//==============================================================================
bool ParameterSlider::hitTest (int x, int y)
{
    switch (style)
    {
        case FilmstripKnob:
            return geo::knobHitDisc (getWidth(), getHeight()).contains (x, y);

        case CurvedFader:
        {
            const auto toScreen = geo::faderRotation ((float) getWidth(), (float) getHeight(), rotation);
            const auto unrotated =
                juce::Point<float> ((float) x, (float) y).transformedBy (toScreen.inverted());
            return hitPath.contains (unrotated, 1.0f);
        }

        case InvisibleToggle:
            return geo::toggleHitArea (getWidth(), getHeight()).contains (x, y);
    }

    return false;
}

void ParameterSlider::setCursorFor (juce::Point<int> position)
{
    setMouseCursor (hitTest (position.x, position.y) ? juce::MouseCursor::PointingHandCursor
                                                     : juce::MouseCursor::NormalCursor);
}

void ParameterSlider::mouseMove (const juce::MouseEvent& e) { setCursorFor (e.getPosition()); }

void ParameterSlider::mouseEnter (const juce::MouseEvent& e) { setCursorFor (e.getPosition()); }

void ParameterSlider::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ParameterSlider::mouseDown (const juce::MouseEvent& e)
{
    gestures.beginPress();

    if (e.mods.isRightButtonDown())
    {
        stateManager->setParameterValue (index, ParameterTable::parameterDefaults[(size_t) index]);
        return;
    }

    if (style == InvisibleToggle)
    {
        stateManager->setParameterNormalised (index, getNormalisedValue() < 0.5f ? 1.0f : 0.0f);
        return;
    }

    dragProportion = getNormalisedValue();
    lastMouse = e.getPosition();

    if (popup != nullptr)
        return;

    popup = std::make_unique<ValuePopup>();
    popup->setText (popupText());
    positionPopup();
    addAndMakeVisible (*popup);
}

void ParameterSlider::mouseDrag (const juce::MouseEvent& e)
{
    // The right button resets at its press; dragging it on does nothing more. A drag without a press
    // of ours is the framework catching up with a button it thinks still held from a closed window.
    if (style == InvisibleToggle || e.mods.isRightButtonDown() || !gestures.isHeld())
        return;

    const auto position = e.getPosition();

    if (hitTest (position.x, position.y))
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    const auto delta = (position.x - lastMouse.x) - (position.y - lastMouse.y);
    lastMouse = position;

    const auto factor = e.mods.isShiftDown() ? shiftDragFactor : 1.0f;

    // Not clamped: after an overshoot the pointer has to come back the same way before the value moves.
    dragProportion += (float) delta / (factor * pixelsPerFullRange);
    stateManager->setParameterNormalised (index, dragProportion);

    if (popup != nullptr)
    {
        popup->setText (popupText());
        positionPopup();
    }
}

void ParameterSlider::mouseUp (const juce::MouseEvent&)
{
    // Only a release of our own press ends a gesture: a host must never see an end without a begin.
    if (!gestures.isHeld())
        return;

    if (popup != nullptr)
    {
        removeChildComponent (popup.get());
        popup.reset();
    }

    setMouseCursor (juce::MouseCursor::NormalCursor);
    gestures.endPress();
}

void ParameterSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (style == InvisibleToggle)
        return;

    gestures.performEdit (
        [this]
        { stateManager->setParameterValue (index, ParameterTable::parameterDefaults[(size_t) index]); });
    lastMouse = e.getPosition();
}

//==============================================================================
juce::String ParameterSlider::popupText() const
{
    if (!showNumericValue)
        return stateManager->getParameterText (index);

    // Whole numbers of the value as stored; a NaN or out-of-range value reads as the nearest end.
    const auto& range = ParameterTable::parameterRanges[(size_t) index];
    const auto value = stateManager->getParameterValue (index);
    const auto shown = std::isnan (value) ? range.start : juce::jlimit (range.start, range.end, value);
    const auto text = juce::String ((int) shown);
    return index == DRYWET ? text + "%" : text;
}

void ParameterSlider::positionPopup()
{
    if (popup == nullptr)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    int x0, y0;

    // The handle lies in the fader's unrotated frame; the pop-up is placed from it as it stands.
    if (style == CurvedFader)
    {
        x0 = (int) handlePosition.x - 10;
        y0 = (int) (handlePosition.y + 60.0f);
    }
    else
    {
        x0 = (w - popupWidth) / 2;
        y0 = w + w / 12;
    }

    const auto x = x0 < 0 ? 0 : std::min (x0, w - popupWidth);
    const auto y = y0 < 0 ? 0 : std::min (y0, h - popupHeight);
    popup->setBounds (x, y, popupWidth, popupHeight);
}

//==============================================================================
void ParameterSlider::paint (juce::Graphics& g)
{
    const auto proportion = getNormalisedValue();

    switch (style)
    {
        case FilmstripKnob:
            drawFilmstripKnob (g, proportion);
            break;

        case CurvedFader:
            updateFaderHandle (proportion);
            break;

        case InvisibleToggle:
            break;
    }
}

void ParameterSlider::drawFilmstripKnob (juce::Graphics& g, float proportion)
{
    const auto frame = geo::knobFrameForProportion (proportion);
    const juce::Rectangle<int> frameArea (
        (int) ((float) frame * (float) geo::knobFrameSize), 0, geo::knobFrameSize, geo::knobFrameSize);
    shownFrame.draw (g, knobImage, VulmerImages::knob_strip_png, frameArea, geo::knobSquare (getWidth()));
}

// The fader draws nothing itself: its paint pass only moves the invisible handle and its hit disc to
// the value being shown, so the mouse finds the handle where the artwork shows it.
void ParameterSlider::updateFaderHandle (float proportion)
{
    const auto arc = geo::makeFaderArc ((float) getWidth(), (float) getHeight(), curvature);
    handlePosition = arc.handleAt (proportion);

    const auto r = arc.hitRadius;
    hitPath.clear();
    hitPath.addEllipse (handlePosition.x - r, handlePosition.y - r, 2.0f * r, 2.0f * r);
}
