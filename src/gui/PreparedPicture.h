#pragma once

#include <juce_graphics/juce_graphics.h>

/*  Draws part of a large picture at a smaller, fixed size from a copy resampled once at that size.

    The editor's artwork has two to six times the resolution it is shown at, and the editor never
    changes size: scaling the picture on every paint would repeat the same resampling each time, at
    many times the cost of copying the few pixels it covers. The copy is made by the same image drawing
    a direct draw would use (the context's default resampling; the software renderer treats medium and
    high alike) into a transparent image of the destination's size, so it holds exactly the
    premultiplied pixels a direct draw would blend, and drawing it unscaled blends them the same way.

    Copies live in the framework's image cache, keyed by the picture, the part of it and the size, so
    every component of every editor that shows one frame at one size shares one copy. Each
    PreparedPicture holds only the copy it drew last; the cache lets the others go a few seconds after
    nothing holds them, so a knob turned through its range does not keep all its frames.

    Where the graphics context does not map a unit to one pixel (a scaled desktop or host window), a
    copy made at the size in units would be scaled a second time and look soft: there the picture
    itself is drawn scaled, as the framework would.
*/
class PreparedPicture
{
public:
    /** Draws area of picture stretched into destination, like juce::Graphics::drawImage without
        filling the alpha channel. pictureKey names the picture for the module-wide cache of copies:
        the address of its embedded data, which no other picture shares. */
    void draw (juce::Graphics& g,
               const juce::Image& picture,
               const void* pictureKey,
               juce::Rectangle<int> area,
               juce::Rectangle<int> destination);

private:
    juce::Image copy;
    const void* copyKey = nullptr;
    juce::Rectangle<int> copyArea;
};
