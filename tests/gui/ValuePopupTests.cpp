/*
 * Paints a ValuePopup into an image and checks its pixels: a black frame along the edges, a fixed
 * near-black fill inside it, light green text centred in the box, only the box for empty text, and
 * a single line ending in dots for text that does not fit. inkBounds finds the text by scanning
 * inside the frame for pixels whose green stands well above the fill, and the layout checks all
 * work from those bounds. The last test puts a cached image on the popup that counts whole-area
 * invalidations, to show that setting the same text twice asks for two repaints.
 */
#include "gui/ValuePopup.h"

#include <gtest/gtest.h>

namespace
{
// The fill expected inside the frame; isInk measures text against its green channel of 21.
const juce::Colour fill (21, 21, 21);

// The snapshot is taken at scale 1.0, so image pixels match component units; the default 60 by 30
// box puts the centre at (30, 15).
juce::Image paintPopup (const juce::String& text, int width = 60, int height = 30)
{
    ValuePopup popup;
    popup.setBounds (0, 0, width, height);
    popup.setText (text);
    return popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f);
}

// Green above 61 counts as text, so neither the black frame nor the fill (21) is ever taken for
// ink.
bool isInk (juce::Colour c) { return c.getGreen() > fill.getGreen() + 40; }

/** Bounds of the text's pixels inside the frame, empty when there are none. */
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;

    // Skips the two outer rows and columns on each side, where the frame is drawn.
    for (int y = 2; y < image.getHeight() - 2; ++y)
        for (int x = 2; x < image.getWidth() - 2; ++x)
            if (isInk (image.getPixelAt (x, y)))
                bounds =
                    bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}

// Counts how often the component asks for its whole area to be redrawn.
struct RepaintCounter : juce::CachedComponentImage
{
    int& count;
    explicit RepaintCounter (int& c)
        : count (c)
    {
    }
    void paint (juce::Graphics&) override {}
    // The comma expression bumps the test's counter through the reference, then returns true.
    bool invalidateAll() override { return ++count, true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}
};

TEST (ValuePopup, IsOpaqueNearBlackWithABlackFrameAndLightGreenText)
{
    ValuePopup popup;
    EXPECT_TRUE (popup.isOpaque());

    const auto image = paintPopup ("100%");

    // Points on the two outermost rows and columns on each side, which the frame covers.
    for (auto [x, y] : { std::pair{ 0, 0 }, { 1, 15 }, { 59, 29 }, { 58, 10 }, { 30, 0 }, { 30, 29 } })
        EXPECT_EQ (juce::Colours::black, image.getPixelAt (x, y)) << x << ", " << y;

    // Points just inside the frame and at the ends of the middle row, clear of centred text.
    for (auto [x, y] : { std::pair{ 2, 2 }, { 57, 27 }, { 4, 15 }, { 55, 15 } })
        EXPECT_EQ (fill, image.getPixelAt (x, y)) << x << ", " << y;

    const auto ink = inkBounds (image);
    ASSERT_FALSE (ink.isEmpty());
    // Two pixels of slack either way for where the font's glyphs happen to fall.
    EXPECT_NEAR (30.0f, ink.getCentreX(), 2.0f);
    EXPECT_NEAR (15.0f, ink.getCentreY(), 2.0f);

    // Somewhere the text is drawn at full strength in light green.
    bool solid = false;

    for (int y = ink.getY(); y < ink.getBottom(); ++y)
        for (int x = ink.getX(); x < ink.getRight(); ++x)
            solid = solid || image.getPixelAt (x, y) == juce::Colours::lightgreen;

    EXPECT_TRUE (solid);
}

TEST (ValuePopup, EmptyTextDrawsTheBoxOnly)
{
    const auto image = paintPopup ({});
    EXPECT_TRUE (inkBounds (image).isEmpty());

    for (int y = 2; y < 28; ++y)
        for (int x = 2; x < 58; ++x)
            ASSERT_EQ (fill, image.getPixelAt (x, y)) << x << ", " << y;
}

TEST (ValuePopup, OverlongTextStaysOnOneLineAndEndsInAnEllipsis)
{
    const auto image = paintPopup ("WWWW WWWW WWWW WWWW");
    const auto ink = inkBounds (image);
    ASSERT_FALSE (ink.isEmpty());

    // A single W gives the height of one line of this font, for comparison.
    const auto single = inkBounds (paintPopup ("W"));
    EXPECT_LE (ink.getHeight(), single.getHeight()) << "wrapped onto a second line";

    // The last few pixel columns of the text hold the dots: low, short marks on the baseline,
    // unlike the full-height letters before them.
    const auto tail = ink.withLeft (ink.getRight() - 6);
    // Starts below every row, so any ink found in the tail lowers it.
    int top = image.getHeight();

    for (int y = tail.getY(); y < tail.getBottom(); ++y)
        for (int x = tail.getX(); x < tail.getRight(); ++x)
            if (isInk (image.getPixelAt (x, y)))
                top = std::min (top, y);

    // The highest ink in the last six columns lies within four rows of the text's bottom.
    EXPECT_GE (top, ink.getBottom() - 4);
    // The text ends inside the two-pixel frame on the right of the 60-pixel box.
    EXPECT_LE (ink.getRight(), 58);
}

TEST (ValuePopup, SettingTheSameTextRepaintsAgain)
{
    ValuePopup popup;
    popup.setBounds (0, 0, 60, 30);
    // Repaint requests from a hidden component are dropped, so it has to be visible to be counted.
    popup.setVisible (true);
    int repaints = 0;
    popup.setCachedComponentImage (new RepaintCounter (repaints));
    // Taken after setup, so repaints from setBounds or setVisible are not counted.
    const auto before = repaints;

    popup.setText ("0.25 hz");
    popup.setText ("0.25 hz");
    EXPECT_EQ (before + 2, repaints);
}
} // namespace
