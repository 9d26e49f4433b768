/*
 * Checks which frame of the shifter strip the film strip shows. With SYNC at 0 it follows VULMAGE,
 * so -8, 0 and 8 give frames 0, 29 and 59. With SYNC at 1 it follows VULMAGE_SYNC, so 0, 15 and 30
 * give frames 0, 30 and 59, even with the free rate at either extreme.
 */
#include "VulmerImages.h"
#include "core/PluginProcessor.h"
#include "gui/FilmStrip.h"
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using guitest::samePixels;
using guitest::snapshotOf;

TEST (FilmStrip, ShowsTheFrameOfTheFreeShiftOrOfTheSyncedDivision)
{
    PluginProcessor processor;
    auto& state = *processor.stateManager;
    const auto strip = juce::ImageCache::getFromMemory (VulmerImages::shifter_strip_png,
                                                        VulmerImages::shifter_strip_pngSize);
    // Frame k is the k-th 366-pixel-wide column of the strip; frame 3 starts at x 1098.
    const auto frame = [&] (int k) { return strip.getClippedImage ({ k * 366, 0, 366, 613 }); };

    struct Case
    {
        float sync, hz, division;
        int frame;
    };

    for (auto c : { Case{ 0.0f, -8.0f, 30.0f, 0 },
                    Case{ 0.0f, 0.0f, 30.0f, 29 },
                    Case{ 0.0f, 8.0f, 0.0f, 59 },
                    Case{ 1.0f, 8.0f, 0.0f, 0 },
                    Case{ 1.0f, -8.0f, 15.0f, 30 },
                    Case{ 1.0f, -8.0f, 30.0f, 59 } })
    {
        state.setParameterValue (SYNC, c.sync);
        state.setParameterValue (VULMAGE, c.hz);
        state.setParameterValue (VULMAGE_SYNC, c.division);

        // At the strip's own frame size the shown frame is an exact copy of one strip frame.
        FilmStrip filmStrip (&state);
        filmStrip.setSize (366, 613);
        const auto shown = snapshotOf (filmStrip);

        EXPECT_TRUE (samePixels (frame (c.frame), shown)) << c.sync << " " << c.hz << " " << c.division;
        // Frame 0 is compared with frame 1 and any other frame with the one before, so a match
        // cannot come from two adjacent frames that look alike.
        EXPECT_FALSE (samePixels (frame (c.frame == 0 ? 1 : c.frame - 1), shown)) << c.frame;
    }
}
} // namespace
