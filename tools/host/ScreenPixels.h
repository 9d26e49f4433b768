#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/*  What the X server shows in a rectangle of the screen, read straight from the root window, so
    that it includes every window on it, also ones from other processes and toolkits. Plain Xlib:
    the test host and the tests that link the plug-in's code (each with a framework copy of its own)
    both use it.
*/
struct ScreenPixels
{
    // The part of the rectangle on the screen, in screen pixels.
    int x = 0, y = 0, width = 0, height = 0;

    // 0xRRGGBB per pixel, rows from the top.
    std::vector<std::uint32_t> rgb;

    std::uint32_t at (int column, int row) const
    {
        return rgb[(std::size_t) row * (std::size_t) width + (std::size_t) column];
    }

    // Empty if there is no display or the rectangle is off the screen.
    static ScreenPixels grab (int x, int y, int width, int height);
};
