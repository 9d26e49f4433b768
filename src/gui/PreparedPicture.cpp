#include "gui/PreparedPicture.h"

#include <cstdint>
#include <initializer_list>

namespace
{
void drawScaled (juce::Graphics& g,
                 const juce::Image& picture,
                 juce::Rectangle<int> area,
                 juce::Rectangle<int> destination)
{
    g.drawImage (picture,
                 destination.getX(),
                 destination.getY(),
                 destination.getWidth(),
                 destination.getHeight(),
                 area.getX(),
                 area.getY(),
                 area.getWidth(),
                 area.getHeight(),
                 false);
}

// Mixes the picture, the part of it and the size into one key of the image cache, whose other keys
// (the embedded data's addresses) it is unlikely to meet.
juce::int64 cacheKey (const void* pictureKey, juce::Rectangle<int> area, int width, int height) noexcept
{
    auto hash = (std::uint64_t) (juce::pointer_sized_int) pictureKey ^ 0xcbf29ce484222325ull;

    for (auto v : { area.getX(), area.getY(), area.getWidth(), area.getHeight(), width, height })
        hash = (hash ^ (std::uint32_t) v) * 0x100000001b3ull;

    return (juce::int64) hash;
}

bool isOpaque (const juce::Image& picture, juce::Rectangle<int> area)
{
    if (picture.getFormat() != juce::Image::ARGB)
        return !picture.hasAlphaChannel();

    const juce::Image::BitmapData pixels (
        picture, area.getX(), area.getY(), area.getWidth(), area.getHeight());

    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));

        for (int x = 0; x < pixels.width; ++x)
            if (line[x].getAlpha() != 0xff)
                return false;
    }

    return true;
}

juce::Image preparedCopy (const juce::Image& picture,
                          const void* pictureKey,
                          juce::Rectangle<int> area,
                          int width,
                          int height)
{
    const auto key = cacheKey (pictureKey, area, width, height);
    auto copy = juce::ImageCache::getFromHashCode (key);

    if (copy.isNull())
    {
        // An opaque picture is kept without alpha, which the renderer copies a row at a time instead
        // of blending pixel by pixel. It is drawn over black, as the window beneath the editor is:
        // the renderer covers the last column of a scaled draw a few levels short of full.
        const auto format = isOpaque (picture, area) ? juce::Image::RGB : juce::Image::ARGB;
        copy = juce::Image (format, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (copy);
        drawScaled (g, picture, area, copy.getBounds());
        juce::ImageCache::addImageToCache (copy, key);
    }

    return copy;
}
} // namespace

void PreparedPicture::draw (juce::Graphics& g,
                            const juce::Image& picture,
                            const void* pictureKey,
                            juce::Rectangle<int> area,
                            juce::Rectangle<int> destination)
{
    if (!picture.isValid() || area.isEmpty() || destination.isEmpty())
        return;

    // A picture shown at its own size is copied without resampling anyway.
    const auto unscaled =
        area.getWidth() == destination.getWidth() && area.getHeight() == destination.getHeight();

    // A context that scales (a HiDPI desktop, a host's content scale) would scale the copy once more.
    // The scale it reports is that of its whole transform; no caller is ever drawn turned.
    if (unscaled || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        drawScaled (g, picture, area, destination);
        return;
    }

    if (copy.isNull() || copyKey != pictureKey || copyArea != area
        || copy.getWidth() != destination.getWidth() || copy.getHeight() != destination.getHeight())
    {
        copy = preparedCopy (picture, pictureKey, area, destination.getWidth(), destination.getHeight());
        copyKey = pictureKey;
        copyArea = area;
    }

    g.drawImageAt (copy, destination.getX(), destination.getY());
}
