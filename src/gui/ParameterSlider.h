#pragma once

#include "gui/GestureGuard.h"
#include "gui/PreparedPicture.h"
#include "gui/ValuePopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class StateManager;

/*  The editor's control for one parameter, in one of three looks.

    A film-strip knob shows one frame of the shared knob strip; a curved fader and a toggle draw nothing
    and lie over artwork that shows their state. Each answers the mouse only inside its own shape, so a
    pointer outside it reaches what lies beneath. The slider reads and writes its parameter only through
    the state manager and wraps every edit in a host gesture. It never repaints itself after an edit: it
    sits on the state manager's repaint list of its parameter, and the editor's per-frame update redraws
    it whenever the value changed, whoever changed it.
*/
class ParameterSlider : public juce::SettableTooltipClient, public juce::Component
{
public:
    enum Style
    {
        FilmstripKnob,
        CurvedFader,
        InvisibleToggle
    };

    ParameterSlider (StateManager* stateManager, int index);
    ~ParameterSlider() override;

    /** Moves the slider to another parameter; its name and its place on the repaint lists follow. */
    void setParameterIndex (int newIndex);

    void setStyle (Style newStyle);

    /** The current value mapped to 0..1 by the parameter's range; a NaN value reads as 0. */
    float getNormalisedValue() const;

    /** Places the value pop-up, if there is one, under the knob square or beside the fader's handle. */
    void positionPopup();

    /** The pop-up shows the value as a whole number instead of the parameter's value text. */
    bool showNumericValue = false;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

private:
    void drawFilmstripKnob (juce::Graphics& g, float proportion);
    void updateFaderHandle (float proportion);
    juce::String popupText() const;
    void setCursorFor (juce::Point<int> position);

    int index;
    StateManager* stateManager;
    Style style = FilmstripKnob;
    float pixelsPerFullRange = 100.0f;
    float dragProportion = 0.0f;
    juce::Point<int> lastMouse;
    std::unique_ptr<ValuePopup> popup;
    juce::Path hitPath;
    juce::Point<float> handlePosition;
    juce::Image knobImage;
    PreparedPicture shownFrame;
    const float rotation;
    const float curvature;

    // The parameter's gesture, open while any press on the slider is held.
    GestureGuard gestures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};
