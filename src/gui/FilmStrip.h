#pragma once

#include "gui/PreparedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

class StateManager;

/*  The frequency-shift handle as the user sees it: one frame of a 60-frame film strip laid over the
    invisible fader, chosen from the free shift or, while the shift is tempo-synced, from its division.

    It reads the parameters each time it paints and registers for nothing: it lies inside the fader's
    rectangle, and the fader's repaint redraws it. It keeps the framework's hit test, so a click on it
    that nothing in front of it takes ends here.
*/
class FilmStrip : public juce::Component
{
public:
    explicit FilmStrip (StateManager* stateManager);
    ~FilmStrip() override;

    void paint (juce::Graphics& g) override;

private:
    StateManager* stateManager;
    juce::Image strip;
    PreparedPicture shownFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStrip)
};
