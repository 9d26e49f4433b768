#pragma once

#include "gui/PreparedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DualSlider;
class StateManager;

/*  An overlay that lights part of the background artwork: the STEREO tab or the SYNC button while
    its switch is on, or the stretch of the range control's track between its thumbs.

    The range graphic is the whole lit track, clipped to the band between the thumbs that the range
    control shows at that moment. The overlay reads what it shows when it paints, registers for nothing
    (the control it lies in redraws it) and keeps the framework's hit test.

    It shares its name with juce::Image; inside this class the pictures are spelled juce::Image.
*/
class Image : public juce::Component
{
public:
    enum Kind
    {
        stereoOn = 0,
        syncOn = 1,
        rangeGraphic = 2
    };

    /** rangeSlider is the control whose band clips the range graphic; null for the other kinds. */
    Image (StateManager* stateManager, int kind, DualSlider* rangeSlider);
    ~Image() override;

    void paint (juce::Graphics& g) override;

private:
    void paintSwitch (juce::Graphics& g, const juce::Image& picture, const void* pictureKey, int switchIndex);
    void paintRange (juce::Graphics& g);

    StateManager* stateManager;
    int kind;
    juce::Image stereoOnPicture;
    juce::Image syncOnPicture;
    juce::Image rangePicture;
    DualSlider* rangeSlider;
    PreparedPicture shownPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Image)
};
