/*
 * Validates the PNG pictures embedded in the plug-in against the way the GUI draws them. A table
 * gives each picture's size, its count of side-by-side frames and its kind of transparency, and
 * parameterised tests check the raw header bytes and the decoded alpha. Further tests measure
 * single pictures against the control geometry, and one checks that the image cache decodes
 * repeated requests once.
 */
#include "VulmerImages.h"
#include "gui/ControlGeometry.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
namespace geo = ControlGeometry;

// Selects the alpha check a picture gets. Opaque and translucent pictures are judged by their
// lowest alpha over every pixel, and transparent ones only at the four corners of each frame.
enum class Ground
{
    opaque,      // every pixel alpha 255
    translucent, // no pixel alpha 0
    transparent  // clear outside its shapes: the corners of every frame are alpha 0
};

struct PictureCase
{
    const char* name;
    const char* data;
    int size;
    int width;
    int height;
    // Frames are laid left to right across the width, so each is width / frames wide; the shifter
    // strip's 21960 over 60 gives 366.
    int frames;
    Ground ground;
};

// Lets the test framework print a case by its name in failure messages.
std::ostream& operator<< (std::ostream& out, const PictureCase& c) { return out << c.name; }

const PictureCase pictures[] = {
    { "background",
      VulmerImages::background_png,
      VulmerImages::background_pngSize,
      1920,
      1080,
      1,
      Ground::opaque },
    { "shifter_strip",
      VulmerImages::shifter_strip_png,
      VulmerImages::shifter_strip_pngSize,
      21960,
      613,
      60,
      Ground::transparent },
    { "visualiser_mask",
      VulmerImages::visualiser_mask_png,
      VulmerImages::visualiser_mask_pngSize,
      540,
      360,
      1,
      Ground::translucent },
    { "stereo_on",
      VulmerImages::stereo_on_png,
      VulmerImages::stereo_on_pngSize,
      264,
      148,
      1,
      Ground::transparent },
    { "sync_on", VulmerImages::sync_on_png, VulmerImages::sync_on_pngSize, 306, 172, 1, Ground::transparent },
    { "range_highlight",
      VulmerImages::range_highlight_png,
      VulmerImages::range_highlight_pngSize,
      368,
      154,
      1,
      Ground::transparent },
    { "range_thumb",
      VulmerImages::range_thumb_png,
      VulmerImages::range_thumb_pngSize,
      108,
      108,
      1,
      Ground::transparent },
    { "knob_strip",
      VulmerImages::knob_strip_png,
      VulmerImages::knob_strip_pngSize,
      24840,
      540,
      46,
      Ground::transparent },
};

// Reads the four bytes at p as one unsigned number, most significant byte first, which is the byte
// order PNG uses for header fields.
juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return (juce::uint32 (p[0]) << 24) | (juce::uint32 (p[1]) << 16) | (juce::uint32 (p[2]) << 8) | p[3];
}

juce::Image decode (const char* data, int size)
{
    juce::MemoryInputStream stream (data, (size_t) size, false);
    // The stream reads the embedded bytes in place. A picture that cannot be decoded comes back as
    // an invalid image, which each caller asserts against.
    return juce::PNGImageFormat().decodeImage (stream);
}

int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

class PictureTest : public ::testing::TestWithParam<PictureCase>
{
};

TEST_P (PictureTest, HeaderIsEightBitRgbaWithoutInterlace)
{
    const auto& c = GetParam();
    // The signature (8 bytes), the IHDR length and type (4 each), its data (13) and its CRC (4)
    // make 33 bytes, so a shorter block cannot hold the fields read below.
    ASSERT_GT (c.size, 33);
    const auto* bytes = reinterpret_cast<const juce::uint8*> (c.data);
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    ASSERT_EQ (0, std::memcmp (bytes, signature, sizeof (signature)));
    // Bytes 8 to 11 hold the chunk length, so the type starts at 12 and the data at 16: width,
    // height, then bit depth at 24 and colour type at 25.
    ASSERT_EQ (0, std::memcmp (bytes + 12, "IHDR", 4));

    EXPECT_EQ (juce::uint32 (c.width), bigEndian32 (bytes + 16));
    EXPECT_EQ (juce::uint32 (c.height), bigEndian32 (bytes + 20));
    EXPECT_EQ (8, bytes[24]) << "bit depth";
    // In PNG, colour type 6 is RGB with an alpha channel.
    EXPECT_EQ (6, bytes[25]) << "colour type";
    EXPECT_EQ (0, bytes[28]) << "interlace method";
    EXPECT_EQ (0, c.width % c.frames) << "frames lie side by side without a gap";
}

TEST_P (PictureTest, TransparencyFollowsHowThePictureIsDrawn)
{
    const auto& c = GetParam();
    const auto image = decode (c.data, c.size);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (c.width, image.getWidth());
    ASSERT_EQ (c.height, image.getHeight());

    if (c.ground == Ground::transparent)
    {
        // The division is exact only because every table entry's width is a multiple of its frame
        // count, which the header test also checks.
        const auto frameWidth = c.width / c.frames;

        for (int k = 0; k < c.frames; ++k)
        {
            const auto left = k * frameWidth;
            // This is the last column of frame k; for the knob strip's 540-pixel frames, frame 1
            // spans x 540 to 1079.
            const auto right = left + frameWidth - 1;
            const auto bottom = c.height - 1;
            EXPECT_EQ (0, alphaAt (image, left, 0)) << "frame " << k;
            EXPECT_EQ (0, alphaAt (image, right, 0)) << "frame " << k;
            EXPECT_EQ (0, alphaAt (image, left, bottom)) << "frame " << k;
            EXPECT_EQ (0, alphaAt (image, right, bottom)) << "frame " << k;
        }

        return;
    }

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // Starts at the highest alpha, so any lower pixel pulls it down. One pixel below 255 fails an
    // opaque picture, and one at 0 fails a translucent one.
    int lowest = 255;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            lowest = std::min (lowest, (int) pixels.getPixelColour (x, y).getAlpha());

    if (c.ground == Ground::opaque)
        EXPECT_EQ (255, lowest);
    else
        EXPECT_GT (lowest, 0);
}

INSTANTIATE_TEST_SUITE_P (EmbeddedPictures,
                          PictureTest,
                          ::testing::ValuesIn (pictures),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (VisualiserMask, DomeIsTranslucentInTheCentreAndOpaqueAtItsRim)
{
    const auto mask = decode (VulmerImages::visualiser_mask_png, VulmerImages::visualiser_mask_pngSize);
    ASSERT_TRUE (mask.isValid());
    const auto cx = mask.getWidth() / 2;
    const auto cy = mask.getHeight() / 2;

    EXPECT_NEAR (85, alphaAt (mask, cx, cy), 3);

    // Along the middle row the alpha rises without steps back from the centre to the rim, then stays
    // opaque out to the edge.
    int previous = alphaAt (mask, cx, cy);

    for (int x = cx + 1; x < mask.getWidth(); ++x)
    {
        const auto alpha = alphaAt (mask, x, cy);
        // Each pixel may sit at most one step below the highest alpha seen so far on the row.
        // Comparing against the running maximum rather than the last pixel keeps a slow downward
        // drift from passing.
        EXPECT_GE (alpha, previous - 1) << "x " << x;
        previous = std::max (previous, alpha);
    }

    EXPECT_EQ (255, alphaAt (mask, mask.getWidth() - 1, cy));
    EXPECT_EQ (255, alphaAt (mask, 0, 0));
}

//==============================================================================
TEST (KnobStrip, PointerTurnsSixDegreesAFrameFromMinus135)
{
    const auto strip = decode (VulmerImages::knob_strip_png, VulmerImages::knob_strip_pngSize);
    ASSERT_TRUE (strip.isValid());
    const auto size = geo::knobFrameSize;
    const auto centre = 0.5f * (float) size;

    for (int frame : { 0, 22, 23, 45 })
    {
        // The pointer is the only near-black part of the body between the hub and the rim.
        double sumX = 0.0, sumY = 0.0;
        int count = 0;

        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const auto dx = (float) x + 0.5f - centre;
                const auto dy = (float) y + 0.5f - centre;
                // Measures the distance of the pixel's centre from the frame's centre. Only the
                // ring from 70 to 200 pixels is searched, which leaves out the hub.
                const auto r = std::hypot (dx, dy);

                if (r < 70.0f || r > 200.0f)
                    continue;

                const auto colour = strip.getPixelAt (frame * size + x, y);

                // Fully opaque pixels darker than a quarter of full brightness are taken as the
                // pointer.
                if (colour.getAlpha() == 255 && colour.getPerceivedBrightness() < 0.25f)
                {
                    sumX += dx;
                    sumY += dy;
                    ++count;
                }
            }
        }

        // Fewer than 1000 matches means no pointer was found in the ring, and the mean direction
        // would mean nothing.
        ASSERT_GT (count, 1000) << "frame " << frame;
        // Gives the mean offset as a clockwise angle from straight up. Screen y grows downward, so
        // -sumY points up, and atan2 of x against up gives 0 at twelve o'clock and 90 at three
        // o'clock.
        const auto degrees = juce::radiansToDegrees (std::atan2 (sumX, -sumY));
        // Frames 0, 22, 23 and 45 must point at -135, -3, 3 and 135 degrees: the two ends and the
        // frames on either side of the top.
        EXPECT_NEAR (-135.0 + 6.0 * frame, degrees, 2.0) << "frame " << frame;
    }
}

TEST (ShifterStrip, HandleSitsWhereTheCurvedFaderPutsItsHandle)
{
    const auto strip = decode (VulmerImages::shifter_strip_png, VulmerImages::shifter_strip_pngSize);
    ASSERT_TRUE (strip.isValid());

    const auto fader = geo::Editor::vulmageSlider.toFloat();
    const auto arc = geo::makeFaderArc (fader.getWidth(), fader.getHeight());
    const auto rotation = geo::faderRotation (fader.getWidth(), fader.getHeight());
    const auto area = geo::Editor::filmStrip.toFloat();
    const auto w = geo::shifterFrameWidth;
    const auto h = geo::shifterFrameHeight;

    // Frame k stands for the value k / 59, so frames 0 and 59 are the fader's ends and 29 is just
    // under the middle. The arc point is rotated and shifted by the fader's position into editor
    // coordinates.
    for (int frame : { 0, 29, 59 })
    {
        // Where frame k is drawn on screen, the fader's handle for the matching value must be.
        const auto onScreen =
            arc.handleAt ((float) frame / 59.0f).transformedBy (rotation) + fader.getPosition();
        // Maps the editor point into the frame's own pixels by scaling the film strip's on-screen
        // area to the frame's width and height.
        const juce::Point<float> expected ((onScreen.x - area.getX()) * (float) w / area.getWidth(),
                                           (onScreen.y - area.getY()) * (float) h / area.getHeight());

        // Centre of the fully opaque disc; its soft shadow is translucent and does not count.
        double sumX = 0.0, sumY = 0.0;
        int count = 0;

        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                if (strip.getPixelAt (frame * w + x, y).getAlpha() == 255)
                {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++count;
                }
            }
        }

        ASSERT_GT (count, 100) << "frame " << frame;
        // The centroid of the opaque disc must land within 1.5 pixels of the mapped handle on each
        // axis.
        EXPECT_NEAR (expected.x, sumX / count, 1.5) << "frame " << frame;
        EXPECT_NEAR (expected.y, sumY / count, 1.5) << "frame " << frame;
    }
}

TEST (RangeHighlight, TubeFollowsTheArcTheThumbsAreDrawnOn)
{
    const auto picture = decode (VulmerImages::range_highlight_png, VulmerImages::range_highlight_pngSize);
    ASSERT_TRUE (picture.isValid());

    const auto range = geo::Editor::rangeSlider;
    const auto arc = geo::makeDrawingTrackArc (range.getWidth(), range.getHeight());
    // Maps track coordinates to the picture's pixels: the drawing transform first, then the
    // slider's offset from the picture's top-left, since both are placed in editor coordinates.
    const auto toPicture =
        geo::rangeDrawingTransform (range.getWidth(), range.getHeight())
            .translated ((range.getPosition() - geo::Editor::rangeImage.getPosition()).toFloat());

    for (float position : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        const auto centre = arc.pointAtPosition (position).transformedBy (toPicture);
        EXPECT_EQ (255, alphaAt (picture, (int) centre.x, (int) centre.y)) << "position " << position;

        // Well off the track on either side the picture is clear.
        const auto along = arc.pointAtPosition (position + 0.001f).transformedBy (toPicture)
                           - arc.pointAtPosition (position - 0.001f).transformedBy (toPicture);
        // Builds a unit normal to the track by taking the tangent between two points 0.001 apart,
        // turning it a quarter turn and dividing by its length.
        const auto across = juce::Point<float> (-along.y, along.x) / along.getDistanceFromOrigin();

        for (float offset : { -25.0f, 25.0f })
        {
            const auto off = centre + across * offset;

            // Near the ends an offset point can fall outside the picture; such points are skipped.
            if (picture.getBounds().contains (off.toInt()))
            {
                EXPECT_EQ (0, alphaAt (picture, (int) off.x, (int) off.y)) << "position " << position;
            }
        }
    }

    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    int clear = 0;

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            clear += pixels.getPixelColour (x, y).getAlpha() == 0 ? 1 : 0;

    const auto clearShare = (double) clear / (picture.getWidth() * picture.getHeight());
    // Between 74 and 86 percent of all pixels must be fully clear.
    EXPECT_NEAR (0.8, clearShare, 0.06);
}

TEST (RangeThumb, BodyOccupiesRows15To93)
{
    const auto thumb = decode (VulmerImages::range_thumb_png, VulmerImages::range_thumb_pngSize);
    ASSERT_TRUE (thumb.isValid());
    const auto middle = thumb.getWidth() / 2;

    for (int y = 0; y < thumb.getHeight(); ++y)
    {
        int rowMaximum = 0;

        for (int x = 0; x < thumb.getWidth(); ++x)
            rowMaximum = std::max (rowMaximum, alphaAt (thumb, x, y));

        // Rows 0 to 14 and 94 onward must hold no visible pixel. Every row in between must be
        // opaque at its middle column, so the body has no gap.
        if (y < 15 || y > 93)
            EXPECT_EQ (0, rowMaximum) << "row " << y;
        else
            EXPECT_EQ (255, alphaAt (thumb, middle, y)) << "row " << y;
    }
}

//==============================================================================
TEST (ImageCache, RepeatedRequestsShareOneDecodedPicture)
{
    const auto first =
        juce::ImageCache::getFromMemory (VulmerImages::range_thumb_png, VulmerImages::range_thumb_pngSize);
    const auto second =
        juce::ImageCache::getFromMemory (VulmerImages::range_thumb_png, VulmerImages::range_thumb_pngSize);
    ASSERT_TRUE (first.isValid());
    // Image equality holds when both refer to one underlying image, and the raw data pointers
    // below confirm that both requests read a single buffer.
    EXPECT_TRUE (first == second);

    const juce::Image::BitmapData a (first, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (second, juce::Image::BitmapData::readOnly);
    EXPECT_EQ (a.data, b.data);
}
} // namespace
