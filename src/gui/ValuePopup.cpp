/*
 * Paints a dark box with a black border and the stored text centred in light green. setText is the
 * only way the text changes.
 */
#include "gui/ValuePopup.h"

ValuePopup::ValuePopup() { setOpaque (true); }

ValuePopup::~ValuePopup() = default;

void ValuePopup::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void ValuePopup::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    // darkgrey scaled to a quarter: 85 * 0.25 truncates to 21 on every channel.
    const auto fill = juce::Colours::darkgrey;
    g.setColour (juce::Colour ((juce::uint8) (fill.getRed() * 0.25f),
                               (juce::uint8) (fill.getGreen() * 0.25f),
                               (juce::uint8) (fill.getBlue() * 0.25f),
                               fill.getAlpha()));
    g.fillRect (bounds);

    g.setColour (juce::Colours::black);
    // JUCE draws the rectangle's outline inside the bounds, so the 2-pixel border stays within the
    // box.
    g.drawRect (bounds, 2.0f);

    g.setColour (juce::Colours::lightgreen);
    // Text too wide for the box is shortened with an ellipsis.
    g.drawText (text, bounds, juce::Justification::centred, true);
}
