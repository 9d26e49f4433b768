/*
 * Paints one of three overlays, chosen by the kind given at construction. For the two switch
 * kinds, it draws the matching picture through a PreparedPicture while the state manager reports
 * the switch at 0.5 or more. For the range kind, it draws the range highlight stretched over the
 * whole component and clipped to the band that the range slider reports. Nothing is cached between
 * paints except the pictures themselves.
 */
#include "gui/Image.h"

#include "VulmerImages.h"
#include "core/ParameterTable.h"
#include "core/StateManager.h"
#include "gui/DualSlider.h"

// All three pictures load whatever the kind. ImageCache keys them by the embedded data's address,
// so every overlay shares one decoded copy of each.
Image::Image (StateManager* stateManagerToUse, int overlayKind, DualSlider* rangeSliderToClipBy)
    : stateManager (stateManagerToUse)
    , kind (overlayKind)
    , rangeSlider (rangeSliderToClipBy)
{
    stereoOnPicture =
        juce::ImageCache::getFromMemory (VulmerImages::stereo_on_png, VulmerImages::stereo_on_pngSize);
    syncOnPicture =
        juce::ImageCache::getFromMemory (VulmerImages::sync_on_png, VulmerImages::sync_on_pngSize);
    rangePicture = juce::ImageCache::getFromMemory (VulmerImages::range_highlight_png,
                                                    VulmerImages::range_highlight_pngSize);
}

Image::~Image() = default;

void Image::paint (juce::Graphics& g)
{
    // A kind outside the enum paints nothing.
    switch (kind)
    {
        case stereoOn:
            // The embedded data's address doubles as the picture's key in PreparedPicture's cache
            // of resampled copies.
            paintSwitch (g, stereoOnPicture, VulmerImages::stereo_on_png, STEREO);
            break;
        case syncOn:
            paintSwitch (g, syncOnPicture, VulmerImages::sync_on_png, SYNC);
            break;
        case rangeGraphic:
            paintRange (g);
            break;
        default:
            break;
    }
}

void Image::paintSwitch (juce::Graphics& g,
                         const juce::Image& picture,
                         const void* pictureKey,
                         int switchIndex)
{
    // A value that does not compare counts as off.
    if (stateManager->getParameterValue (switchIndex) >= 0.5f)
        shownPicture.draw (g, picture, pictureKey, picture.getBounds(), getLocalBounds());
}

void Image::paintRange (juce::Graphics& g)
{
    // A picture that failed to decode leaves the overlay blank rather than falling back to
    // anything.
    if (!rangePicture.isValid())
        return;

    // stretchToFit fills the local bounds exactly, whatever the picture's aspect ratio.
    const auto drawWhole = [&]
    { g.drawImage (rangePicture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit); };

    if (rangeSlider == nullptr)
    {
        drawWhole();
        return;
    }

    // The range control and this overlay share the editor as their parent.
    auto band = rangeSlider->getRangePathInParent();
    // Moves the band from parent coordinates into this overlay's own. With the overlay at (40,
    // 100), a parent point at (50, 120) becomes (10, 20).
    band.applyTransform (juce::AffineTransform::translation ((float) -getX(), (float) -getY()));

    // A range control that gives no band at all leaves the whole track lit.
    if (band.isEmpty())
    {
        drawWhole();
        return;
    }

    // The saved state restores the clip at the end of scope, so the band's clip ends with this
    // paint.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (band);
    drawWhole();
}
