#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/*  Paints the editor's eight pictures from code.

    Everything that has to line up with a control (knob wells, the range track, the fader slot, the lit
    tab and button, the dome under the visualiser) is placed with the same geometry functions the
    controls use at run time, so moving a control in the layout moves its artwork with it. The output is
    deterministic: same fonts (loaded from their files, not through the system's font matching), same
    software renderer, same PNG encoder, hence the same bytes on every run.
*/
class ArtworkGenerator
{
public:
    /** Loads the labels' font, DejaVu Sans Bold, from the given folder. */
    explicit ArtworkGenerator (const juce::File& fontFolder);

    bool fontLoaded() const noexcept;

    /** Renders every picture, keyed by its file name. */
    std::map<juce::String, juce::Image> renderAll();

    /** The editor at its real size (scale 1) or enlarged, composed from the pictures the way the controls
        draw them, with sample values on the knobs, the strip and the range. */
    juce::Image renderPreview (const std::map<juce::String, juce::Image>& pictures, float scale);

    /** PNG bytes of a picture. */
    static juce::MemoryBlock encodePng (const juce::Image& image);

private:
    juce::Image renderBackground();
    juce::Image renderKnobStrip();
    juce::Image renderShifterStrip();
    juce::Image renderVisualiserMask (const juce::Image& background);
    juce::Image renderLitOverlay (juce::Rectangle<int> editorArea,
                                  int width,
                                  int height,
                                  void (ArtworkGenerator::*draw) (juce::Graphics&, bool));
    juce::Image renderRangeHighlight();
    juce::Image renderRangeThumb();

    // Parts of the background, in editor coordinates.
    void drawHousing (juce::Graphics& g);
    void drawScrews (juce::Graphics& g);
    void drawVents (juce::Graphics& g);
    void drawKnobWell (juce::Graphics& g, juce::Rectangle<int> control, int ticks, const juce::String& label);
    void drawRangeTrack (juce::Graphics& g);
    void drawDomeBezel (juce::Graphics& g);
    void drawFaderSlot (juce::Graphics& g);
    void drawStereoTab (juce::Graphics& g, bool lit);
    void drawSyncButton (juce::Graphics& g, bool lit);
    void drawLogo (juce::Graphics& g);
    void drawSwitch (juce::Graphics& g,
                     juce::Rectangle<float> area,
                     float corner,
                     const juce::String& text,
                     float textHeight,
                     bool lit);
    void fillDome (juce::Image& image, juce::Point<int> origin, float scale, bool asMask);

    // Pieces drawn into several pictures.
    void drawKnob (juce::Graphics& g, float pointerDegrees);
    void drawShifterHandle (juce::Graphics& g, float proportion);
    void drawTube (juce::Graphics& g);
    void drawLabel (juce::Graphics& g,
                    const juce::String& text,
                    juce::Rectangle<float> area,
                    float height,
                    juce::Colour colour);

    juce::Font labelFont (float height) const;
    static juce::Path
    textPath (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font);

    juce::Typeface::Ptr sansBold;
};
