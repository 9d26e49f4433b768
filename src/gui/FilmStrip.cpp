/*
 * Paints one frame of an embedded film-strip image, picked by the geometry helper from the sync,
 * free-shift and synced-shift parameters. The frame is read again at every paint and drawn
 * stretched over the whole component.
 */
#include "gui/FilmStrip.h"

#include "VulmerImages.h"
#include "core/ParameterTable.h"
#include "core/StateManager.h"
#include "gui/ControlGeometry.h"

FilmStrip::FilmStrip (StateManager* stateManagerToUse)
    : stateManager (stateManagerToUse)
{
    strip = juce::ImageCache::getFromMemory (VulmerImages::shifter_strip_png,
                                             VulmerImages::shifter_strip_pngSize);
}

FilmStrip::~FilmStrip() = default;

void FilmStrip::paint (juce::Graphics& g)
{
    if (!strip.isValid())
        return;

    namespace geo = ControlGeometry;
    const auto frame = geo::shifterFrameFor (stateManager->getParameterValue (SYNC),
                                             stateManager->getParameterValue (VULMAGE),
                                             stateManager->getParameterValue (VULMAGE_SYNC));

    shownFrame.draw (g,
                     strip,
                     VulmerImages::shifter_strip_png,
                     { frame * geo::shifterFrameWidth, 0, geo::shifterFrameWidth, geo::shifterFrameHeight },
                     getLocalBounds());
}
