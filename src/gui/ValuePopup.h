#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The small box that shows a control's value while the user drags it.

    A control creates one at the press, keeps it as its own child while the drag lasts, updates its text
    on every drag step and deletes it at the release. The pop-up only draws: it is opaque so that the
    framework need not paint what lies behind it, and it leaves the mouse to the framework's defaults.
*/
class ValuePopup : public juce::Component
{
public:
    ValuePopup();
    ~ValuePopup() override;

    /** Stores the text and repaints, also when the text is unchanged: the owner calls this on every
        drag step and relies on the box being redrawn over whatever moved beneath it. */
    void setText (const juce::String& newText);

    void paint (juce::Graphics& g) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValuePopup)
};
