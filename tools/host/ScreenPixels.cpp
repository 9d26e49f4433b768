/*
 * Opens its own X connection and reads the clipped rectangle from the root window as one image.
 * Each pixel is converted to 0xRRGGBB through the image's colour masks, and the connection is
 * closed on every path after it opens.
 */
#include "host/ScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace
{
// Counts trailing zero bits, which gives the position of the mask's lowest set bit: 0xff00 gives
// 8, and a zero mask gives 0.
int shiftOf (unsigned long mask)
{
    auto shift = 0;

    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }

    return shift;
}

// A channel of any depth, scaled to 0..255.
std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    // Scales to the nearest value in 0..255. A 5-bit mask of 0xf800 has a maximum of 31, so a
    // value of 31 becomes 255 and 16 becomes (4080 + 15) / 31 = 132.
    const auto value = (pixel & mask) >> shiftOf (mask);
    const auto maximum = mask >> shiftOf (mask);
    return (std::uint32_t) ((value * 255 + maximum / 2) / maximum);
}
} // namespace

ScreenPixels ScreenPixels::grab (int x, int y, int width, int height)
{
    ScreenPixels result;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return result;

    const auto root = DefaultRootWindow (display);
    XWindowAttributes rootAttributes{};
    XGetWindowAttributes (display, root, &rootAttributes);

    // Clips the rectangle to the screen: x = -10 with a width of 50 gives left 0 and right 40.
    const auto left = std::max (x, 0), top = std::max (y, 0);
    const auto right = std::min (x + width, rootAttributes.width);
    const auto bottom = std::min (y + height, rootAttributes.height);

    if (right > left && bottom > top)
    {
        // Waits until the server has handled every request sent on this connection before reading.
        XSync (display, False);

        if (auto* image = XGetImage (display,
                                     root,
                                     left,
                                     top,
                                     (unsigned int) (right - left),
                                     (unsigned int) (bottom - top),
                                     AllPlanes,
                                     ZPixmap))
        {
            // The result's origin and size are those of the clipped rectangle, not the requested
            // one.
            result = { left, top, right - left, bottom - top, {} };
            result.rgb.reserve ((size_t) result.width * (size_t) result.height);

            for (int row = 0; row < result.height; ++row)
                for (int column = 0; column < result.width; ++column)
                {
                    const auto pixel = XGetPixel (image, column, row);
                    result.rgb.push_back (channel (pixel, image->red_mask) << 16
                                          | channel (pixel, image->green_mask) << 8
                                          | channel (pixel, image->blue_mask));
                }

            XDestroyImage (image);
        }
    }

    XCloseDisplay (display);
    return result;
}
