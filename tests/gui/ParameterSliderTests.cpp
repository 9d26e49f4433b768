/*
 * Tests what ParameterSlider draws and where it takes the mouse, without any window. A knob's
 * snapshot is matched against the 46 frames of the embedded strip. Each frame is drawn scaled to
 * the knob's width and compared by mean absolute byte difference. Other tests probe hitTest for
 * the knob's disc, the toggle's central region and the fader's handle disc, which moves only when
 * the fader is painted. The last tests check that the fader and toggle paint nothing, and that a
 * slider registers as a repaint listener for its parameter only while it lives.
 */
#include "ParameterSliderTestSupport.h"

#include "VulmerImages.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
using slidertest::SliderTest;

using guitest::snapshotOf;

// The strip's frame k scaled into a side x side square, cut straight from the embedded picture.
juce::Image referenceFrame (int frame, int side)
{
    // Keyed by frame and side, so frameShown's 46 lookups per snapshot draw each reference only
    // once per run.
    static std::map<std::pair<int, int>, juce::Image> cache;
    auto& image = cache[{ frame, side }];

    if (image.isNull())
    {
        // The strip holds 540 x 540 frames side by side, so frame k starts at x = k × 540.
        static const auto strip =
            juce::ImageFileFormat::loadFrom (VulmerImages::knob_strip_png, VulmerImages::knob_strip_pngSize);
        // Starts transparent, so the corners the round frame leaves unpainted have zero alpha, as
        // in the knob's snapshot.
        image = juce::Image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (image);
        g.drawImage (strip.getClippedImage ({ frame * 540, 0, 540, 540 }),
                     juce::Rectangle<float> (0, 0, side, side));
    }

    return image;
}

// Mean absolute difference per channel over a square at the top left.
double difference (const juce::Image& a, const juce::Image& b, int side)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    // The sum is raw byte differences over the side × side square.
    long sum = 0;

    for (int y = 0; y < side; ++y)
    {
        const auto* ra = pa.getLinePointer (y);
        const auto* rb = pb.getLinePointer (y);

        // Reads 4 bytes per pixel, so both images must be ARGB and at least side × side. For side
        // 92 that is 368 bytes a row, and the divisor is 4 × 92 × 92 = 33856.
        for (int i = 0; i < side * 4; ++i)
            sum += std::abs ((int) ra[i] - (int) rb[i]);
    }

    return (double) sum / (4.0 * side * side);
}

/** The strip frame a knob's snapshot shows: the one it differs least from. */
int frameShown (const juce::Image& snapshot, int side)
{
    // The first frame's difference is always below 1.0e9, so best is set on the first pass.
    int best = -1;
    double bestDifference = 1.0e9;

    for (int k = 0; k < 46; ++k)
    {
        const auto d = difference (snapshot, referenceFrame (k, side), side);

        // The comparison is strict, so on a tie the lower frame number wins.
        if (d < bestDifference)
            std::tie (best, bestDifference) = std::pair (k, d);
    }

    // Below 1.0 means the snapshot is on average less than one level per channel away from the
    // best frame.
    EXPECT_LT (bestDifference, 1.0) << "no strip frame matches the knob's pixels";
    return best;
}

// Only alpha is checked. An empty area counts as empty.
bool isEmpty (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

//==============================================================================
TEST_F (SliderTest, KnobShowsTheFrameOfItsValue)
{
    struct Case
    {
        int index;
        float value;
        int frame;
    };

    // One knob is reused across the parameters through setParameterIndex. Its square is width ×
    // width at the top, with the strip below it left for the pop-up.
    for (auto [width, height] : { std::pair{ 92, 132 }, { 182, 222 } })
    {
        ParameterSlider knob (&state, VULMS);
        knob.setSize (width, height);

        // DRYWET at 50 is half of 0..100, and 0.5 × 45 = 22.5, shown as frame 23. FEED at 0 also
        // shows 23, and VULMS at 5 shows the last frame, 45.
        for (auto c : { Case{ VULMS, 2.0f, 18 },
                        Case{ VULMS, 5.0f, 45 },
                        Case{ DRYWET, 50.0f, 23 },
                        Case{ DRYWET, 0.0f, 0 },
                        Case{ FEED, 0.0f, 23 } })
        {
            knob.setParameterIndex (c.index);
            hostSets (c.index, c.value);
            const auto image = snapshotOf (knob);

            EXPECT_EQ (c.frame, frameShown (image, width)) << knob.getName() << " at " << c.value;
            // The area below the square, from y = width to the bottom, must stay fully
            // transparent.
            EXPECT_TRUE (isEmpty (image, { 0, width, width, height - width }))
                << "drawn below the knob square";
        }
    }
}

TEST_F (SliderTest, ValuesAHostMaySendShowAnEndFrame)
{
    struct Case
    {
        float normalised;
        int frame;
    };

    ParameterSlider knob (&state, FEED);
    knob.setSize (92, 132);

    // What the framework's VST3 client hands the parameter, unchecked, from the host. A NaN leaves
    // the parameter as it was (here its default, the middle frame).
    for (auto c : { Case{ std::numeric_limits<float>::quiet_NaN(), 23 },
                    Case{ std::numeric_limits<float>::infinity(), 45 },
                    Case{ -std::numeric_limits<float>::infinity(), 0 },
                    Case{ 7.0f, 45 },
                    Case{ -3.0f, 0 } })
    {
        // This bypasses any range check on the parameter, so the knob itself must cope with
        // out-of-range and non-finite values.
        hostSendsNormalised (FEED, c.normalised);
        EXPECT_EQ (c.frame, frameShown (snapshotOf (knob), 92)) << c.normalised;
        const auto p = knob.getNormalisedValue();
        // The slider's own reading stays within 0..1 whatever the host sent.
        EXPECT_TRUE (p >= 0.0f && p <= 1.0f) << c.normalised << " reads as " << p;
    }
}

//==============================================================================
TEST_F (SliderTest, KnobAnswersTheMouseInsideItsDiscOnly)
{
    struct Case
    {
        int width, height, x, y;
        bool hits;
    };

    // 92 x 132: centre (46, 53), radius 46. 182 x 222: centre (91, 89), radius 88.8. Distances are
    // truncated before they are compared.
    for (auto c :
         { Case{ 92, 132, 46, 53, true },
           Case{ 92, 132, 92, 53, true },   // exactly 46 away
           Case{ 92, 132, 46, 7, true },    // exactly 46 away, above
           Case{ 92, 132, 0, 53, true },    // exactly 46 away, left edge
           Case{ 92, 132, 79, 86, true },   // 46.67 away
           Case{ 92, 132, 80, 86, false },  // 47.42 away
           Case{ 92, 132, 46, 100, false }, // 47 away, over the pop-up's strip
           Case{ 92, 132, 46, 6, false },
           Case{ 182, 222, 91, 89, true },
           Case{ 182, 222, 179, 89, true }, // 88 away
           Case{ 182, 222, 180, 89, false },
           Case{ 182, 222, 91, 177, true },
           Case{ 182, 222, 91, 178, false },
           Case{ 182, 222, 91, 0, false }, // 89 away
           Case{ 182, 222, 91, 1, true },
           Case{ 92, 132, 100000, -100000, false },
           Case{ 92, 132, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), false } })
    {
        // A new knob is made for each case, left at its default style.
        ParameterSlider knob (&state, VULMS);
        knob.setSize (c.width, c.height);
        EXPECT_EQ (c.hits, knob.hitTest (c.x, c.y))
            << c.width << " x " << c.height << " at " << c.x << ", " << c.y;
    }
}

TEST_F (SliderTest, ToggleAnswersInItsCentralHalf)
{
    ParameterSlider toggle (&state, STEREO);
    toggle.setStyle (ParameterSlider::InvisibleToggle);
    toggle.setSize (235, 124);

    // 58 <= x < 175, 31 <= y < 93.
    for (auto [x, y, hits] : { std::tuple{ 58, 31, true },
                               { 174, 92, true },
                               { 117, 62, true },
                               { 57, 62, false },
                               { 175, 62, false },
                               { 117, 30, false },
                               { 117, 93, false },
                               { 0, 0, false } })
        EXPECT_EQ (hits, toggle.hitTest (x, y)) << x << ", " << y;
}

//==============================================================================
// The fader's handle in its unrotated frame, shown turned by 14.8 degrees about the control's centre.
juce::Point<int> onScreen (juce::Point<float> unrotated, float dx = 0.0f, float dy = 0.0f)
{
    // (126, 175) is the centre of a 252 x 350 control. The result is rounded, because hitTest
    // takes whole pixels.
    const auto turn = juce::AffineTransform::rotation (juce::degreesToRadians (14.8f), 126.0f, 175.0f);
    return (unrotated + juce::Point<float> (dx, dy)).transformedBy (turn).roundToInt();
}

TEST_F (SliderTest, FaderHitDiscFollowsTheValueAtEachPaint)
{
    ParameterSlider fader (&state, VULMAGE);
    fader.setStyle (ParameterSlider::CurvedFader);
    fader.setSize (252, 350);

    // The handle's points in the unrotated frame for the values 0, 8 and -8.
    const juce::Point<float> middle (180.18f, 175.0f), top (138.6f, 52.5f), bottom (138.6f, 297.5f);

    // Nothing takes the mouse before the first paint.
    EXPECT_FALSE (fader.hitTest (126, 175));
    EXPECT_FALSE (fader.hitTest (onScreen (middle).x, onScreen (middle).y));

    struct Case
    {
        float value;
        juce::Point<float> handle;
    };

    auto hits = [&fader] (juce::Point<int> p) { return fader.hitTest (p.x, p.y); };
    std::optional<juce::Point<float>> painted;

    for (auto c : { Case{ 0.0f, middle }, Case{ 8.0f, top }, Case{ -8.0f, bottom } })
    {
        // A value change alone moves nothing: the disc stays where the last paint put it.
        hostSets (VULMAGE, c.value);

        // From the second case on, the old handle spot still hits and the new one does not, until
        // the next paint.
        if (painted)
        {
            EXPECT_TRUE (hits (onScreen (*painted))) << c.value;
            EXPECT_FALSE (hits (onScreen (c.handle))) << c.value;
        }

        // Painting through a snapshot is what moves the hit disc to the current handle.
        snapshotOf (fader);
        painted = c.handle;

        // Radius 47.336, drawn as a polygon within a pixel of the circle: 45 pixels from the handle's
        // centre hits and 49 does not, in every direction.
        for (auto [dx, dy] : { std::pair{ 0.0f, 0.0f },
                               { 45.0f, 0.0f },
                               { -45.0f, 0.0f },
                               { 0.0f, 45.0f },
                               { 0.0f, -45.0f },
                               { 32.0f, 32.0f } })
        {
            const auto p = onScreen (c.handle, dx, dy);
            EXPECT_TRUE (fader.hitTest (p.x, p.y)) << c.value << ": " << dx << ", " << dy;
        }

        for (auto [dx, dy] : { std::pair{ 49.0f, 0.0f },
                               { -49.0f, 0.0f },
                               { 0.0f, 49.0f },
                               { 0.0f, -49.0f },
                               { 35.0f, 35.0f } })
        {
            const auto p = onScreen (c.handle, dx, dy);
            EXPECT_FALSE (fader.hitTest (p.x, p.y)) << c.value << ": " << dx << ", " << dy;
        }
    }
}

TEST_F (SliderTest, FaderAndToggleDrawNothing)
{
    // Both sizes are 252 x 350. Every pixel must have zero alpha.
    for (auto [index, style] :
         { std::pair{ VULMAGE, ParameterSlider::CurvedFader }, { STEREO, ParameterSlider::InvisibleToggle } })
    {
        ParameterSlider slider (&state, index);
        slider.setStyle (style);
        slider.setSize (252, 350);
        const auto image = snapshotOf (slider);
        EXPECT_TRUE (isEmpty (image, slider.getLocalBounds())) << slider.getName();
    }
}

//==============================================================================
TEST_F (SliderTest, NamedAfterItsParameterAndOnItsRepaintListWhileItLives)
{
    auto isListed = [this] (int index, juce::Component* c)
    { return state.getRepaintListeners (index).contains (c); };

    {
        // The slider is named after its parameter. RATE_SYNC shows as "rate".
        ParameterSlider slider (&state, RATE_SYNC);
        EXPECT_EQ (juce::String ("rate"), slider.getName());
        EXPECT_TRUE (isListed (RATE_SYNC, &slider));
        EXPECT_FALSE (slider.isOpaque());

        // Changing the index moves both the name and the repaint registration to the new
        // parameter.
        slider.setParameterIndex (DRYWET);
        EXPECT_EQ (juce::String ("dry/wet"), slider.getName());
        EXPECT_FALSE (isListed (RATE_SYNC, &slider));
        EXPECT_TRUE (isListed (DRYWET, &slider));
    }

    // Once the slider is destroyed, no parameter's repaint list still holds it.
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        EXPECT_TRUE (state.getRepaintListeners (i).isEmpty()) << i;
}
} // namespace
