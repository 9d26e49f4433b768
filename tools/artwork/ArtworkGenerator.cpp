/*
 * Paints the plug-in's artwork in software with JUCE Graphics and returns each picture under its
 * file name; renderPreview then composites those pictures the way the editor stacks them. All
 * placement comes from ControlGeometry, so the art lines up with where the controls draw. The
 * helper structs RangeTrack, FaderTrack and Dome map those curves into editor coordinates and are
 * shared by the background, the overlays and the strips. renderAll must render the background
 * before the visualiser mask, which is cut from it. The glass is computed per pixel in fillDome
 * for both pictures, so they match exactly.
 */
#include "ArtworkGenerator.h"

#include "ArtworkPalette.h"
#include "gui/ControlGeometry.h"
#include "gui/ValuePopup.h"

#include <cmath>

namespace geo = ControlGeometry;
namespace pal = ArtworkPalette;

namespace
{
// Only the background and the visualiser mask are painted at this scale; the strips and overlays
// set their own size-to-editor transforms.
constexpr float artScale = 2.0f; // artwork is authored at twice the editor's size
constexpr float pi = juce::MathConstants<float>::pi;

/** A curve through a parametric point function, sampled at steps + 1 points from 'from' to 'to'. */
template <typename PointFunction>
juce::Path sampledPath (float from, float to, int steps, PointFunction pointAt)
{
    juce::Path path;
    // The path gets steps + 1 points. For example, steps 4 from 0 to 1 samples at 0, 0.25, 0.5,
    // 0.75 and 1.
    path.startNewSubPath (pointAt (from));

    for (int i = 1; i <= steps; ++i)
        path.lineTo (pointAt (from + (to - from) * (float) i / (float) steps));

    return path;
}

juce::ColourGradient verticalGradient (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> area)
{
    // Both ends share x = 0, so the colour changes only from the area's top edge to its bottom
    // edge.
    return juce::ColourGradient (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false);
}

// The range control's tilted arc in editor coordinates, where the control draws its thumbs.
struct RangeTrack
{
    // The arc and its transform are built from the range slider's size, as the control builds
    // them, so the art follows the control's own curve.
    geo::TrackArc arc =
        geo::makeDrawingTrackArc (geo::Editor::rangeSlider.getWidth(), geo::Editor::rangeSlider.getHeight());
    juce::AffineTransform toEditor =
        geo::rangeDrawingTransform (geo::Editor::rangeSlider.getWidth(), geo::Editor::rangeSlider.getHeight())
            .translated (geo::Editor::rangeSlider.getPosition().toFloat());

    juce::Point<float> at (float position) const
    {
        // The arc point in the slider's drawing space, moved into editor coordinates by toEditor.
        return arc.pointAtPosition (position).transformedBy (toEditor);
    }

    /** Unit normal pointing into the arc's bowl (upwards at its lowest point). */
    juce::Point<float> normal (float position) const
    {
        // A central difference over ±0.001 gives the tangent, and (y, -x) turns it by a quarter
        // turn. A tangent of (1, 0) gives (0, -1), which points up on screen because y grows
        // downwards.
        const auto d = at (position + 0.001f) - at (position - 0.001f);
        const auto length = d.getDistanceFromOrigin();
        return { d.y / length, -d.x / length };
    }

    juce::Path line (float from, float to, float offset, int steps = 240) const
    {
        // Each sample is shifted along the normal, so the result is a parallel curve, moved into
        // the bowl for a positive offset.
        return sampledPath (
            from, to, steps, [this, offset] (float t) { return at (t) + normal (t) * offset; });
    }
};

// The channel runs 3.5% past each end of the 0 to 1 travel, so a thumb at either end still sits
// inside it.
constexpr float trackStart = -0.035f;
constexpr float trackEnd = 1.035f;
constexpr float channelWidth = 34.0f;
// The lit tube is 10 units narrower than the channel it lies in.
constexpr float tubeWidth = 24.0f;

// The curved fader's handle path in editor coordinates.
struct FaderTrack
{
    juce::Rectangle<float> bounds = geo::Editor::vulmageSlider.toFloat();
    geo::FaderArc arc = geo::makeFaderArc (bounds.getWidth(), bounds.getHeight());
    juce::AffineTransform toEditor =
        geo::faderRotation (bounds.getWidth(), bounds.getHeight()).translated (bounds.getPosition());

    juce::Point<float> at (float proportion) const
    {
        return arc.handleAt (proportion).transformedBy (toEditor);
    }

    /** Unit vector across the slot, pointing away from the bulge's centre (to the right). */
    juce::Point<float> normal (float proportion) const
    {
        const auto d = at (proportion + 0.001f) - at (proportion - 0.001f);
        const auto length = d.getDistanceFromOrigin();
        // The tangent is turned the other way from RangeTrack's normal, (-y, x), so the vector
        // points to the right across the slot.
        return { -d.y / length, d.x / length };
    }

    juce::Path line (float from, float to, int steps = 160) const
    {
        return sampledPath (from, to, steps, [this] (float p) { return at (p); });
    }
};

// The slot marks and the fader handle frames share this radius, so the marks clear the handle at
// every position.
constexpr float handleRadius = 15.0f;

// The glass dome behind the visualiser: a squircle inside the view rectangle.
struct Dome
{
    juce::Point<float> centre = geo::Editor::openGLView.toFloat().getCentre();
    float halfWidth = 124.0f;
    float halfHeight = 78.0f;

    /** 0 at the centre, 1 on the rim, larger outside. */
    float radiusAt (juce::Point<float> p) const
    {
        // Each axis is divided by its half-size, so the rim is at 1 along both axes whatever the
        // aspect ratio.
        const auto u = std::abs (p.x - centre.x) / halfWidth;
        const auto v = std::abs (p.y - centre.y) / halfHeight;
        // A superellipse of exponent 4. A point at (halfWidth, 0) from the centre gives 1, while
        // the corner (halfWidth, halfHeight) gives 2^0.25, about 1.19, which lies outside.
        return std::pow (std::pow (u, 4.0f) + std::pow (v, 4.0f), 0.25f);
    }

    juce::Path outline (float scale) const
    {
        juce::Path path;
        constexpr int steps = 256;

        for (int i = 0; i < steps; ++i)
        {
            const auto a = 2.0f * pi * (float) i / (float) steps;
            const auto c = std::cos (a);
            const auto s = std::sin (a);
            // x follows sign(c)·√|c| and y follows sign(s)·√|s|, so u⁴ + v⁴ = c² + s² = 1, the
            // same rim that radiusAt gives. A scale above 1 draws larger copies for the bezel
            // rings.
            const auto x = centre.x + scale * halfWidth * std::copysign (std::sqrt (std::abs (c)), c);
            const auto y = centre.y + scale * halfHeight * std::copysign (std::sqrt (std::abs (s)), s);

            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }

        path.closeSubPath();
        return path;
    }
};

float smoothStep (float edge0, float edge1, float x)
{
    // A clamped Hermite ramp: 0 below edge0 and 1 above edge1. For example, edges 0.35 and 0.9
    // with x = 0.625 give t = 0.5 and a result of 0.5.
    const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

juce::Image newImage (int width, int height)
{
    // true clears the image to transparent, so anything not painted stays see-through in the PNG.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** A soft shadow: the shape filled several times, each pass grown by a stroke and faint. */
void softShadow (juce::Graphics& g,
                 const juce::Path& shape,
                 float alpha,
                 float radius,
                 juce::Point<float> offset)
{
    juce::Path shifted (shape);
    shifted.applyTransform (juce::AffineTransform::translation (offset));
    constexpr int layers = 8;

    // The widest layer is drawn first and each layer is faint, so the overlap darkens towards the
    // shape. Its inner part gets all eight passes, its outer edge only one.
    for (int i = layers; i >= 1; --i)
    {
        const auto grow = radius * (float) i / (float) layers;
        juce::Path layer (shifted);
        juce::Path outline;
        // A stroke of width 2·grow reaches grow beyond the outline on both sides. Non-zero winding
        // then fills the union of the shape and that stroke.
        juce::PathStrokeType (2.0f * grow, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, shifted);
        layer.addPath (outline);
        layer.setUsingNonZeroWinding (true);
        g.setColour (pal::shadow.withAlpha (alpha / (float) layers));
        g.fillPath (layer);
    }
}

juce::Path circle (juce::Point<float> centre, float radius)
{
    juce::Path path;
    path.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    return path;
}

juce::Point<float> polar (juce::Point<float> centre, float radius, float degreesFromUp)
{
    const auto a = juce::degreesToRadians (degreesFromUp);
    // Angles run clockwise from straight up: 0 degrees gives a point above the centre and 90 a
    // point to its right, since screen y grows downwards.
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

/** Draws a picture like the controls do: stretched into a rectangle, high-quality resampling. */
void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    // The resampling quality is whatever the Graphics context has set; renderPreview sets it to
    // high.
    g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
}

} // namespace

//==============================================================================
ArtworkGenerator::ArtworkGenerator (const juce::File& fontFolder)
{
    // A font missing from the folder, unreadable or empty leaves the typeface null, which
    // fontLoaded reports.
    auto load = [&fontFolder] (const char* name) -> juce::Typeface::Ptr
    {
        juce::MemoryBlock data;

        if (!fontFolder.getChildFile (name).loadFileAsData (data) || data.isEmpty())
            return nullptr;

        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    };

    sansBold = load ("DejaVuSans-Bold.ttf");
}

bool ArtworkGenerator::fontLoaded() const noexcept { return sansBold != nullptr; }

juce::Font ArtworkGenerator::labelFont (float height) const
{
    return juce::Font (sansBold).withHeight (height);
}

juce::Path
ArtworkGenerator::textPath (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    // The text is laid out on one line, centred, with a minimum horizontal scale of 1.0. It
    // becomes a path so that callers can shadow, offset and gradient-fill the glyphs.
    glyphs.addFittedText (font,
                          text,
                          area.getX(),
                          area.getY(),
                          area.getWidth(),
                          area.getHeight(),
                          juce::Justification::centred,
                          1,
                          1.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

std::map<juce::String, juce::Image> ArtworkGenerator::renderAll()
{
    std::map<juce::String, juce::Image> pictures;
    pictures["background.png"] = renderBackground();
    // This must come after the background line, because the mask is a crop of the finished
    // background.
    pictures["visualiser_mask.png"] = renderVisualiserMask (pictures["background.png"]);
    pictures["knob_strip.png"] = renderKnobStrip();
    pictures["shifter_strip.png"] = renderShifterStrip();
    // 264×148 and 306×172 are the overlay pictures' pixel sizes; renderLitOverlay stretches the
    // editor rectangle onto them.
    pictures["stereo_on.png"] =
        renderLitOverlay (geo::Editor::stereoOnImage, 264, 148, &ArtworkGenerator::drawStereoTab);
    pictures["sync_on.png"] =
        renderLitOverlay (geo::Editor::syncOnImage, 306, 172, &ArtworkGenerator::drawSyncButton);
    pictures["range_highlight.png"] = renderRangeHighlight();
    pictures["range_thumb.png"] = renderRangeThumb();
    return pictures;
}

juce::MemoryBlock ArtworkGenerator::encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return stream.getMemoryBlock();
}

//==============================================================================
void ArtworkGenerator::drawLabel (juce::Graphics& g,
                                  const juce::String& text,
                                  juce::Rectangle<float> area,
                                  float height,
                                  juce::Colour colour)
{
    // The text is a path, so the same shape can be filled twice: once 0.75 units lower as the
    // engraving, then in the label colour.
    const auto path = textPath (text, area, labelFont (height).withExtraKerningFactor (0.04f));

    // A one-pixel dark engraving under the text keeps it legible on every ground.
    juce::Path shadowPath (path);
    shadowPath.applyTransform (juce::AffineTransform::translation (0.0f, 0.75f));
    g.setColour (pal::shadow.withAlpha (0.55f));
    g.fillPath (shadowPath);
    g.setColour (colour);
    g.fillPath (path);
}

//==============================================================================
juce::Image ArtworkGenerator::renderBackground()
{
    // The image is twice the editor size, and the scale transform lets every draw call below use
    // editor coordinates.
    auto image = newImage (2 * geo::Editor::width, 2 * geo::Editor::height);

    {
        // The Graphics lives in an inner scope and is destroyed before fillDome writes pixels
        // directly into the same image.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (artScale));
        drawHousing (g);
        drawScrews (g);
        drawVents (g);
        drawDomeBezel (g);
        drawRangeTrack (g);
        drawFaderSlot (g);
        drawKnobWell (g, geo::Editor::vulmsSlider, 6, "vulms");
        drawKnobWell (g, geo::Editor::feedSlider, 11, "feed");
        drawKnobWell (g, geo::Editor::rateSlider, 11, "rate");
        drawKnobWell (g, geo::Editor::spreadSlider, 11, "variation");
        drawKnobWell (g, geo::Editor::dryWetSlider, 11, "dry/wet");
        drawStereoTab (g, false);
        drawSyncButton (g, false);
        drawLogo (g);
    }

    // Origin (0, 0) and scale 2 map each background pixel back to its editor point.
    fillDome (image, { 0, 0 }, artScale, false);
    return image;
}

void ArtworkGenerator::drawHousing (juce::Graphics& g)
{
    // The ground shows only in the 8-unit margin and the corners outside the rounded housing.
    const juce::Rectangle<float> all (0.0f, 0.0f, (float) geo::Editor::width, (float) geo::Editor::height);
    g.setColour (pal::ground);
    g.fillRect (all);

    const auto body = all.reduced (8.0f);
    juce::Path housing;
    housing.addRoundedRectangle (body, 22.0f);
    // The shadow goes down before the housing fill, which then covers the part of the shadow under
    // the plate.
    softShadow (g, housing, 0.6f, 6.0f, { 0.0f, 2.0f });

    g.setGradientFill (verticalGradient (pal::housingTop, pal::housingBottom, body));
    g.fillPath (housing);

    // A broad, faint light from the upper left gives the flat plate some volume.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.07f),
                                180.0f,
                                60.0f,
                                juce::Colours::white.withAlpha (0.0f),
                                700.0f,
                                520.0f,
                                true);
    g.setGradientFill (sheen);
    g.fillPath (housing);

    // Bevelled edge: light on top, dark below.
    g.setGradientFill (verticalGradient (pal::housingEdgeLight, pal::housingEdgeDark, body));
    g.strokePath (housing, juce::PathStrokeType (2.0f));
}

void ArtworkGenerator::drawScrews (juce::Graphics& g)
{
    // The lower right corner belongs to the logo, so no screw sits there.
    const juce::Point<float> screws[] = { { 34.0f, 34.0f }, { 926.0f, 34.0f }, { 34.0f, 506.0f } };

    for (auto centre : screws)
    {
        const auto head = circle (centre, 7.0f);
        softShadow (g, head, 0.5f, 2.0f, { 0.6f, 1.2f });
        g.setGradientFill (juce::ColourGradient (pal::rimLight.brighter (0.6f),
                                                 centre.x - 4.0f,
                                                 centre.y - 5.0f,
                                                 pal::rim,
                                                 centre.x + 4.0f,
                                                 centre.y + 6.0f,
                                                 false));
        g.fillPath (head);
        g.setColour (pal::housingEdgeDark);
        g.strokePath (head, juce::PathStrokeType (0.8f));

        juce::Path slot;
        slot.addRoundedRectangle (-5.0f, -1.1f, 10.0f, 2.2f, 1.0f);
        // The slot is built centred on the origin, turned by 0.6 radians and then moved onto the
        // screw's centre.
        slot.applyTransform (juce::AffineTransform::rotation (0.6f).translated (centre));
        g.setColour (pal::recessDeep);
        g.fillPath (slot);
    }
}

void ArtworkGenerator::drawVents (juce::Graphics& g)
{
    // Cooling slots in the two empty corners, a quiet texture that balances the right-hand controls.
    auto ventBlock = [&g] (float x, float y, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            juce::Path slot;
            slot.addRoundedRectangle (x, y + 12.0f * (float) i, 150.0f, 5.0f, 2.5f);
            g.setColour (pal::recessDeep.withAlpha (0.85f));
            g.fillPath (slot);
            // The same slot moved 5.5 units down and stroked lightly reads as a lit lower lip.
            slot.applyTransform (juce::AffineTransform::translation (0.0f, 5.5f));
            g.setColour (pal::housingEdgeLight.withAlpha (0.18f));
            g.strokePath (slot, juce::PathStrokeType (0.6f));
        }
    };

    // The lower block spans y 420 to 485 and the upper block y 44 to 97, 12 units apart per slot.
    ventBlock (56.0f, 420.0f, 6);
    ventBlock (56.0f, 44.0f, 5);
}

void ArtworkGenerator::drawKnobWell (juce::Graphics& g,
                                     juce::Rectangle<int> control,
                                     int ticks,
                                     const juce::String& label)
{
    const auto square =
        geo::knobSquare (control.getWidth()).translated (control.getX(), control.getY()).toFloat();
    const auto centre = square.getCentre();
    // scale converts knob-frame pixels to editor units. The 250-pixel radius is drawKnob's
    // rimRadius, so the well follows the knob picture's edge.
    const auto scale = square.getWidth() / (float) geo::knobFrameSize;
    const auto knobRadius = 250.0f * scale;

    // The recess the knob sits in, lit from above: dark upper edge, light lower lip.
    const auto well = circle (centre, knobRadius + 5.0f);
    g.setGradientFill (juce::ColourGradient (pal::housingEdgeDark,
                                             centre.x,
                                             centre.y - knobRadius,
                                             pal::housingEdgeLight.withAlpha (0.7f),
                                             centre.x,
                                             centre.y + knobRadius,
                                             false));
    // This ring is 1.5 units wider than the well filled next, so only a thin lit edge of it shows.
    g.fillPath (circle (centre, knobRadius + 6.5f));
    g.setGradientFill (juce::ColourGradient (pal::recessDeep,
                                             centre.x,
                                             centre.y - knobRadius,
                                             pal::recess,
                                             centre.x,
                                             centre.y + knobRadius,
                                             false));
    g.fillPath (well);
    // The shadow is offset down and right; in the editor the knob picture covers its centre,
    // leaving only the part past the knob's edge.
    softShadow (g, circle (centre, knobRadius - 1.0f), 0.7f, 4.0f + 0.04f * knobRadius, { 1.5f, 3.0f });

    // Scale marks from the minimum to the maximum pointer direction.
    const auto inner = knobRadius + 8.0f;
    const auto outer = inner + juce::jmax (4.0f, 0.07f * knobRadius);

    for (int i = 0; i < ticks; ++i)
    {
        // The ticks spread evenly from -135 to +135 degrees, so ticks must be at least 2. For
        // example, 11 ticks are 27 degrees apart and 6 ticks 54.
        const auto degrees = -135.0f + 270.0f * (float) i / (float) (ticks - 1);
        // The end ticks are major, and so is the middle one when the count is odd: with 11 it is
        // index 5 at 0 degrees, while 6 has no middle tick.
        const auto major = i == 0 || i == ticks - 1 || (ticks % 2 == 1 && i == ticks / 2);
        juce::Path tick;
        tick.startNewSubPath (polar (centre, inner, degrees));
        tick.lineTo (polar (centre, major ? outer + 2.0f : outer, degrees));
        g.setColour (pal::recessDeep.withAlpha (0.8f));
        g.strokePath (tick,
                      juce::PathStrokeType (
                          major ? 3.2f : 2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (0.0f, 0.8f));
        g.setColour (major ? pal::label : pal::labelDim);
        g.strokePath (tick,
                      juce::PathStrokeType (
                          major ? 2.0f : 1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The name on a small engraved tab below the scale.
    const auto textHeight = 13.0f;
    // The width is measured with the same kerning drawLabel uses, so the tab leaves 9 units on
    // each side of the text.
    const auto textWidth = labelFont (textHeight).withExtraKerningFactor (0.04f).getStringWidthFloat (label);
    const juce::Rectangle<float> tabArea (
        centre.x - textWidth * 0.5f - 9.0f, centre.y + outer + 4.0f, textWidth + 18.0f, 19.0f);
    juce::Path tabShape;
    tabShape.addRoundedRectangle (tabArea, 6.0f);
    g.setColour (pal::housingEdgeLight.withAlpha (0.35f));
    g.fillPath (tabShape, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (pal::tab);
    g.fillPath (tabShape);
    drawLabel (g, label, tabArea.translated (0.0f, -0.5f), textHeight, pal::label);
}

void ArtworkGenerator::drawRangeTrack (juce::Graphics& g)
{
    const RangeTrack track;
    // The centre line runs from trackStart to trackEnd, past both ends of the travel.
    const auto centreLine = track.line (trackStart, trackEnd, 0.0f);
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;

    // Raised lip around the channel, then the channel itself.
    g.setColour (pal::housingEdgeLight.withAlpha (0.55f));
    // The light stroke 1.2 units lower is mostly covered by the dark stroke of the same width,
    // leaving a light lip along the lower side only.
    g.strokePath (centreLine,
                  juce::PathStrokeType (channelWidth + 6.0f, joint, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (0.0f, 1.2f));
    g.setColour (pal::housingEdgeDark);
    g.strokePath (centreLine,
                  juce::PathStrokeType (channelWidth + 6.0f, joint, juce::PathStrokeType::rounded));
    g.setColour (pal::recessDeep);
    g.strokePath (centreLine, juce::PathStrokeType (channelWidth, joint, juce::PathStrokeType::rounded));

    // Ribs across the channel, and a shadow on its upper wall so that it reads as a groove.
    {
        juce::Path channel;
        // The clip is the channel narrowed by 3 units per side, so the ribs and the wall shadow
        // stay inside the groove.
        juce::PathStrokeType (channelWidth - 6.0f, joint, juce::PathStrokeType::rounded)
            .createStrokedPath (channel, centreLine);
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (channel);

        constexpr int ribs = 72;

        for (int i = 0; i <= ribs; ++i)
        {
            // With i from 0 to 72 inclusive there are 73 ribs, the first and last exactly at the
            // channel's ends.
            const auto t = trackStart + (trackEnd - trackStart) * (float) i / (float) ribs;
            const auto p = track.at (t);
            const auto n = track.normal (t);
            juce::Path rib;
            rib.startNewSubPath (p + n * (channelWidth * 0.5f));
            rib.lineTo (p - n * (channelWidth * 0.5f));
            g.setColour (pal::housingTop.withAlpha (0.9f));
            g.strokePath (rib, juce::PathStrokeType (2.2f));
        }

        g.setColour (pal::shadow.withAlpha (0.45f));
        // Shifted 0.35 of the channel width along the normal, which points up at the bowl's lowest
        // point, so the dark band lies on the upper wall.
        g.strokePath (track.line (trackStart - 0.02f, trackEnd + 0.02f, channelWidth * 0.35f),
                      juce::PathStrokeType (channelWidth * 0.35f));
    }

    // The two ends of the travel.
    const juce::Rectangle<float> labelArea (0.0f, 0.0f, 44.0f, 18.0f);
    const auto outward = [&track] (float t, float direction)
    {
        // direction -1 looks back from the start and +1 forward from the end, so each label moves
        // outward past its end of the track.
        const auto d = track.at (t + 0.001f * direction) - track.at (t);
        return d / d.getDistanceFromOrigin();
    };
    const auto endLabel = [&] (const char* text, float t, float direction)
    {
        // The label centre lies 4 units past the end and 34 units along the normal, beside the
        // channel.
        const auto centre = track.at (t) + outward (t, direction) * 4.0f + track.normal (t) * 34.0f;
        drawLabel (g, text, labelArea.withCentre (centre), 13.0f, pal::label);
    };
    endLabel ("min", trackStart, -1.0f);
    endLabel ("max", trackEnd, 1.0f);
}

void ArtworkGenerator::drawDomeBezel (juce::Graphics& g)
{
    const Dome dome;
    // The outlines at 1.13, 1.09 and 1.045 nest, each fill covering the middle of the one before.
    // The glass that fillDome paints fills the inside of 1.0.
    softShadow (g, dome.outline (1.13f), 0.6f, 5.0f, { 0.0f, 2.5f });

    // Outer chrome-like ring, lit from above, then the dark rim the glass meets.
    const auto bounds = dome.outline (1.13f).getBounds();
    g.setGradientFill (
        verticalGradient (pal::housingEdgeLight.brighter (0.4f), pal::housingEdgeDark, bounds));
    g.fillPath (dome.outline (1.13f));
    g.setGradientFill (verticalGradient (pal::housingEdgeDark, pal::housingTop, bounds));
    g.fillPath (dome.outline (1.09f));
    g.setColour (pal::rim);
    g.fillPath (dome.outline (1.045f));
}

void ArtworkGenerator::fillDome (juce::Image& image, juce::Point<int> origin, float scale, bool asMask)
{
    // The glass, computed per pixel so that the background and the mask agree exactly: over an opaque
    // dark screen in the background, on its own (translucent) in the mask. At the rim the glass is opaque
    // and takes the rim's colour, so both join the bezel without a seam.
    const Dome dome;
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // p is the pixel's centre in the full picture: origin places a cropped image within
            // the full picture, and dividing by scale gives the editor point.
            const juce::Point<float> p ((float) (x + origin.x) + 0.5f, (float) (y + origin.y) + 0.5f);
            const auto editorPoint = p / scale;
            const auto r = dome.radiusAt (editorPoint);

            // Pixels outside the glass are left as they are, so the bezel already painted shows
            // there.
            if (r >= 1.0f)
                continue;

            const auto u = (editorPoint.x - dome.centre.x) / dome.halfWidth;
            const auto v = (editorPoint.y - dome.centre.y) / dome.halfHeight;

            // Reflection of a window: a soft band near the top and a faint spot low on the right.
            const auto upward = -v / std::max (std::hypot (u, v), 1.0e-3f);
            const auto band =
                std::exp (-std::pow ((r - 0.83f) / 0.055f, 2.0f)) * smoothStep (0.35f, 0.9f, upward);
            const auto spot =
                std::exp (-(std::pow ((u - 0.62f) / 0.14f, 2.0f) + std::pow ((v - 0.62f) / 0.10f, 2.0f)));
            // The band of the window reflection counts for at most 0.30 and the spot low on the
            // right, peaking at u = v = 0.62, for at most 0.12.
            const auto highlight = 0.30f * band + 0.12f * spot;

            // Alpha is 85/255 inside r = 0.35 and rises to 1 at the rim, which makes the rim
            // opaque.
            auto alpha = 85.0f / 255.0f + (170.0f / 255.0f) * smoothStep (0.35f, 1.0f, r);
            // The highlight pushes alpha towards 1 by up to 0.6 of the remaining gap.
            alpha += (1.0f - alpha) * highlight * 0.6f;

            const auto edge = smoothStep (0.6f, 1.0f, r);
            // The colour moves from glass to rim over r 0.6 to 1, then towards limeLight by the
            // highlight.
            auto colour =
                pal::glass.interpolatedWith (pal::rim, edge).interpolatedWith (pal::limeLight, highlight);

            if (!asMask)
                colour = pal::screen.interpolatedWith (colour, alpha);
            else
                colour = colour.withAlpha (alpha);

            data.setPixelColour (x, y, colour);
        }
    }
}

void ArtworkGenerator::drawFaderSlot (juce::Graphics& g)
{
    const FaderTrack fader;
    // The slot runs 2% past each end so the handle at 0 and 1 still sits inside it.
    const auto slot = fader.line (-0.02f, 1.02f);

    g.setColour (pal::housingEdgeLight.withAlpha (0.5f));
    g.strokePath (slot,
                  juce::PathStrokeType (14.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (0.0f, 1.2f));
    g.setColour (pal::housingEdgeDark);
    g.strokePath (slot,
                  juce::PathStrokeType (14.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (pal::recessDeep);
    g.strokePath (slot,
                  juce::PathStrokeType (10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Marks beside the slot every quarter of the travel; the middle one (no shift) is the longest.
    for (int i = 0; i <= 8; ++i)
    {
        const auto p = (float) i / 8.0f;
        const auto major = i % 4 == 0;
        // Each mark starts 4 units beyond the handle's radius, measured along the normal, so the
        // handle never covers it.
        const auto start = fader.at (p) + fader.normal (p) * (handleRadius + 4.0f);
        const auto end = start + fader.normal (p) * (major ? 10.0f : 6.0f);
        juce::Path tick;
        tick.startNewSubPath (start);
        tick.lineTo (end);
        g.setColour (major ? pal::label : pal::labelDim);
        g.strokePath (tick,
                      juce::PathStrokeType (
                          major ? 2.0f : 1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const auto top = fader.at (1.0f);
    const auto bottom = fader.at (0.0f);
    // The "+" sign sits beside the top end (proportion 1) and the other sign beside the bottom
    // end, 24 units beyond the handle's edge.
    drawLabel (
        g,
        "+",
        juce::Rectangle<float> (24.0f, 16.0f).withCentre (top + fader.normal (1.0f) * (handleRadius + 24.0f)),
        15.0f,
        pal::label);
    drawLabel (g,
               juce::String::fromUTF8 ("\xe2\x88\x92"),
               juce::Rectangle<float> (24.0f, 16.0f)
                   .withCentre (bottom + fader.normal (0.0f) * (handleRadius + 24.0f)),
               15.0f,
               pal::label);

    const juce::Rectangle<float> labelArea (0.0f, 0.0f, 100.0f, 20.0f);
    // The name goes above the top end of the slot, clear of the handle there.
    drawLabel (g,
               "vulmifier",
               labelArea.withCentre ({ top.x - 4.0f, top.y - handleRadius - 18.0f }),
               13.0f,
               pal::label);
}

void ArtworkGenerator::drawSwitch (juce::Graphics& g,
                                   juce::Rectangle<float> area,
                                   float corner,
                                   const juce::String& text,
                                   float textHeight,
                                   bool lit)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, corner);
    juce::Path face;
    face.addRoundedRectangle (area.reduced (2.0f), corner - 2.0f);

    // The unlit switch is a shadow, a dark frame, a grey gradient face and a dim label, and then
    // the function returns before the lit drawing.
    if (!lit)
    {
        softShadow (g, shape, 0.6f, 4.0f, { 0.5f, 2.0f });
        g.setColour (pal::housingEdgeDark);
        g.fillPath (shape);
        g.setGradientFill (verticalGradient (pal::tab.brighter (0.4f), pal::tab, area));
        g.fillPath (face);
        drawLabel (g, text, area, textHeight, pal::labelDim);
        return;
    }

    // Lit: a faint glow around it, a lime face with a glossy upper half and a dark label.
    softShadow (g, shape, 0.35f, 7.0f, { 0.0f, 0.0f });
    g.setColour (pal::lime.withAlpha (0.22f));
    g.strokePath (shape, juce::PathStrokeType (7.0f));
    g.setColour (pal::housingEdgeDark);
    g.fillPath (shape);
    g.setGradientFill (verticalGradient (pal::limeLight, pal::limeDark, area));
    g.fillPath (face);

    const auto glossArea =
        area.reduced (juce::jmin (12.0f, corner), 4.0f).withHeight (area.getHeight() * 0.36f);
    juce::Path gloss;
    // The corner is limited to half the gloss height so that short gloss strips still round
    // correctly.
    gloss.addRoundedRectangle (glossArea, juce::jmin (corner, glossArea.getHeight() * 0.5f));
    g.setGradientFill (verticalGradient (juce::Colours::white.withAlpha (0.5f),
                                         juce::Colours::white.withAlpha (0.0f),
                                         area.withHeight (area.getHeight() * 0.45f)));
    g.fillPath (gloss);
    drawLabel (g, text, area, textHeight, pal::labelOnLime);
}

void ArtworkGenerator::drawStereoTab (juce::Graphics& g, bool lit)
{
    // The tab keeps clear of the visualiser, which is stacked above the overlay and would cover its
    // left edge.
    const auto area = geo::Editor::stereoOnImage.toFloat();
    // The tab starts 9 units right of the visualiser's right edge and is inset 10 units at top and
    // bottom and 8 on the right.
    const auto tabArea = area.withLeft ((float) geo::Editor::openGLView.getRight() + 9.0f)
                             .reduced (0.0f, 10.0f)
                             .withTrimmedRight (8.0f);
    drawSwitch (g, tabArea, 11.0f, "stereo", 17.0f, lit);
}

void ArtworkGenerator::drawSyncButton (juce::Graphics& g, bool lit)
{
    // The top rows of the overlay lie under the range track; the button sits below it.
    const auto area = geo::Editor::syncOnImage.toFloat();
    // The top 22 rows are skipped, then the area is inset 12 across and 8 down. A corner of half
    // the height gives a pill shape.
    const auto buttonArea = area.withTrimmedTop (22.0f).reduced (12.0f, 8.0f);
    drawSwitch (g, buttonArea, buttonArea.getHeight() * 0.5f, "sync", 19.0f, lit);
}

void ArtworkGenerator::drawLogo (juce::Graphics& g)
{
    // The logo text is fitted into the link button's rectangle.
    const auto area = geo::Editor::linkButton.toFloat().reduced (6.0f, 12.0f);

    const auto text = textPath ("vulmer", area, labelFont (60.0f).withExtraKerningFactor (-0.02f));

    softShadow (g, text, 0.7f, 3.0f, { 1.0f, 2.5f });
    const auto bounds = text.getBounds();
    g.setGradientFill (verticalGradient (pal::limeLight, pal::limeDark, bounds));
    g.fillPath (text);
    g.setColour (pal::limeDeep.withAlpha (0.9f));
    g.strokePath (text, juce::PathStrokeType (1.0f));
}

//==============================================================================
void ArtworkGenerator::drawKnob (juce::Graphics& g, float pointerDegrees)
{
    // Drawn in knob-frame pixels: with the centre at 270 the 250-pixel rim fits a 540-pixel frame,
    // the frame size renderPreview cuts, with 20 pixels to spare.
    const juce::Point<float> c (270.0f, 270.0f);
    constexpr float rimRadius = 250.0f;
    constexpr float bodyRadius = 224.0f;
    constexpr float capRadius = 168.0f;

    // Dark rim: a bevelled ring lit from the upper left.
    g.setGradientFill (juce::ColourGradient (pal::rimLight,
                                             c.x - 150.0f,
                                             c.y - 200.0f,
                                             pal::rim.darker (0.6f),
                                             c.x + 150.0f,
                                             c.y + 220.0f,
                                             false));
    g.fillPath (circle (c, rimRadius));
    g.setColour (pal::rim);
    g.fillPath (circle (c, rimRadius - 9.0f));

    // Lime body, domed: light where the light falls, deeper towards the lower right.
    juce::ColourGradient body (
        pal::limeLight, c.x - 90.0f, c.y - 110.0f, pal::limeDark, c.x + 150.0f, c.y + 190.0f, true);
    body.addColour (0.45, pal::lime);
    g.setGradientFill (body);
    g.fillPath (circle (c, bodyRadius));

    // Edge shading of the body, then a slightly dished cap.
    g.setColour (pal::limeDeep.withAlpha (0.45f));
    g.strokePath (circle (c, bodyRadius - 3.0f), juce::PathStrokeType (6.0f));
    g.setGradientFill (juce::ColourGradient (
        pal::limeDark.brighter (0.25f), c.x, c.y - capRadius, pal::limeLight, c.x, c.y + capRadius, false));
    g.fillPath (circle (c, capRadius + 3.0f));
    juce::ColourGradient cap (pal::lime.brighter (0.15f),
                              c.x - 40.0f,
                              c.y - 60.0f,
                              pal::lime.darker (0.05f),
                              c.x + 120.0f,
                              c.y + 140.0f,
                              true);
    g.setGradientFill (cap);
    g.fillPath (circle (c, capRadius));

    // Specular highlight.
    juce::ColourGradient spec (juce::Colours::white.withAlpha (0.55f),
                               c.x - 95.0f,
                               c.y - 120.0f,
                               juce::Colours::white.withAlpha (0.0f),
                               c.x - 95.0f + 120.0f,
                               c.y - 120.0f,
                               true);
    g.setGradientFill (spec);
    g.fillPath (circle ({ c.x - 95.0f, c.y - 120.0f }, 120.0f));

    // Pointer: a black bar from near the centre to the edge of the body.
    juce::Path bar;
    // In a frame pointing up, the bar runs from 12 units inside the body's edge to 52 units from
    // the centre and is 30 wide. The rotation then turns it to pointerDegrees clockwise from up.
    bar.addRoundedRectangle (-15.0f, -bodyRadius + 12.0f, 30.0f, bodyRadius - 12.0f - 52.0f, 15.0f);
    const auto rotate =
        juce::AffineTransform::rotation (juce::degreesToRadians (pointerDegrees)).translated (c);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // A faint white copy 3 units lower is drawn first, so a light edge shows below the dark
    // pointer.
    g.fillPath (bar, juce::AffineTransform::translation (0.0f, 3.0f).followedBy (rotate));
    g.setColour (pal::pointer);
    g.fillPath (bar, rotate);
}

juce::Image ArtworkGenerator::renderKnobStrip()
{
    const auto size = geo::knobFrameSize;
    auto image = newImage (size * geo::knobFrameCount, size);
    juce::Graphics g (image);

    for (int k = 0; k < geo::knobFrameCount; ++k)
    {
        juce::Graphics::ScopedSaveState state (g);
        // Clip to frame k, then translate, so drawKnob's fixed frame coordinates land inside that
        // frame.
        g.reduceClipRegion (k * size, 0, size, size);
        g.addTransform (juce::AffineTransform::translation ((float) (k * size), 0.0f));
        // Each frame takes its pointer angle from the geometry shared with the knob control, so
        // frame k matches the control's k.
        drawKnob (g, geo::knobPointerAngleDegrees (k));
    }

    return image;
}

//==============================================================================
void ArtworkGenerator::drawShifterHandle (juce::Graphics& g, float proportion)
{
    const FaderTrack fader;
    const auto centre = fader.at (proportion);
    const auto across = fader.normal (proportion);

    const auto outline = circle (centre, handleRadius);
    softShadow (g, outline, 0.55f, 4.0f, { 1.5f, 3.0f });
    g.setGradientFill (juce::ColourGradient (pal::rimLight,
                                             centre.x - 8.0f,
                                             centre.y - 12.0f,
                                             pal::rim.darker (0.5f),
                                             centre.x + 8.0f,
                                             centre.y + 12.0f,
                                             false));
    g.fillPath (outline);

    juce::ColourGradient body (pal::limeLight,
                               centre.x - 4.0f,
                               centre.y - 6.0f,
                               pal::limeDark,
                               centre.x + 8.0f,
                               centre.y + 10.0f,
                               true);
    body.addColour (0.5, pal::lime);
    g.setGradientFill (body);
    g.fillPath (circle (centre, handleRadius - 2.5f));

    // The black tab runs across the slot, the way a fader cap's line does.
    juce::Path tab;
    tab.addRoundedRectangle (-handleRadius + 3.0f, -2.4f, 2.0f * handleRadius - 6.0f, 4.8f, 2.0f);
    // The tab is turned to the normal's angle, so it lies across the slot at any point along the
    // curve.
    const auto angle = std::atan2 (across.y, across.x);
    g.setColour (pal::pointer);
    g.fillPath (tab, juce::AffineTransform::rotation (angle).translated (centre));
}

juce::Image ArtworkGenerator::renderShifterStrip()
{
    const auto w = geo::shifterFrameWidth;
    const auto h = geo::shifterFrameHeight;
    auto image = newImage (w * geo::shifterFrameCount, h);
    juce::Graphics g (image);
    const auto area = geo::Editor::filmStrip;

    for (int k = 0; k < geo::shifterFrameCount; ++k)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (k * w, 0, w, h);
        // Maps the film strip's editor rectangle onto one frame: first subtract the rectangle's
        // position, then scale to the frame size, then move to frame k. The handle itself is drawn
        // in editor coordinates through FaderTrack.
        g.addTransform (
            juce::AffineTransform::translation (-area.getPosition().toFloat())
                .scaled ((float) w / (float) area.getWidth(), (float) h / (float) area.getHeight())
                .translated ((float) (k * w), 0.0f));
        // k / (count - 1) puts the first frame at 0 and the last at 1.
        drawShifterHandle (g, (float) k / (float) (geo::shifterFrameCount - 1));
    }

    return image;
}

//==============================================================================
juce::Image ArtworkGenerator::renderVisualiserMask (const juce::Image& background)
{
    // The view rectangle doubled to the background's pixel scale.
    const auto view = geo::Editor::openGLView * 2;
    // createCopy gives the mask its own pixels, so fillDome writes into the mask and not into the
    // background.
    auto mask = background.getClippedImage (view).createCopy();
    // The origin is the view's pixel position, so each mask pixel gets the same glass values as
    // the same background pixel, only without the screen beneath.
    fillDome (mask, view.getPosition(), artScale, true);
    return mask;
}

juce::Image ArtworkGenerator::renderLitOverlay (juce::Rectangle<int> editorArea,
                                                int width,
                                                int height,
                                                void (ArtworkGenerator::*draw) (juce::Graphics&, bool))
{
    // The overlay picture is stretched over its editor rectangle, so it is painted through the inverse of
    // that stretch: the lit switch lands exactly on the unlit one of the background.
    auto image = newImage (width, height);
    juce::Graphics g (image);
    // Subtract the editor position, then scale the editor rectangle to the picture size; the draw
    // function then paints in editor coordinates as it does for the background.
    g.addTransform (juce::AffineTransform::translation (-editorArea.getPosition().toFloat())
                        .scaled ((float) width / (float) editorArea.getWidth(),
                                 (float) height / (float) editorArea.getHeight()));
    (this->*draw) (g, true);
    return image;
}

void ArtworkGenerator::drawTube (juce::Graphics& g)
{
    // A lit glass tube: dark lime at its edges, bright in the middle, a white gloss line towards the
    // bowl of the arc where the light from above catches it.
    const RangeTrack track;
    // The tube stops 0.01 short of each channel end, inside the groove.
    const auto from = trackStart + 0.01f;
    const auto to = trackEnd - 0.01f;
    const auto stroke = [] (float width)
    { return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };

    g.setColour (pal::limeDeep);
    g.strokePath (track.line (from, to, 0.0f), stroke (tubeWidth));

    constexpr int layers = 7;

    // Seven strokes, each narrower (down to 25% of tubeWidth), shifted up to 1.2 units into the
    // bowl and brighter, build a rounded highlight above the dark core.
    for (int i = 1; i <= layers; ++i)
    {
        const auto f = (float) i / (float) layers;
        g.setColour (
            pal::limeDark.interpolatedWith (pal::lime, f).interpolatedWith (pal::limeLight, f * f * 0.6f));
        g.strokePath (track.line (from, to, 1.2f * f), stroke (tubeWidth * (1.0f - 0.75f * f)));
    }

    g.setColour (juce::Colours::white.withAlpha (0.6f));
    // The white line runs 0.22 of the tube width into the bowl, on the upper side.
    g.strokePath (track.line (from + 0.01f, to - 0.01f, tubeWidth * 0.22f), stroke (2.6f));
}

juce::Image ArtworkGenerator::renderRangeHighlight()
{
    const auto area = geo::Editor::rangeImage;
    auto image = newImage (area.getWidth(), area.getHeight());
    juce::Graphics g (image);
    // The image is sized to rangeImage, and this translation maps editor coordinates into it.
    g.addTransform (juce::AffineTransform::translation (-area.getPosition().toFloat()));
    drawTube (g);
    return image;
}

juce::Image ArtworkGenerator::renderRangeThumb()
{
    // A 108-pixel square; the body spans x 4 to 104 and y 15 to 94 within it.
    auto image = newImage (108, 108);
    juce::Graphics g (image);
    const juce::Rectangle<float> body (4.0f, 15.0f, 100.0f, 79.0f);

    juce::Path shape;
    shape.addRoundedRectangle (body, 16.0f);
    g.setGradientFill (verticalGradient (pal::rimLight, pal::rim.darker (0.6f), body));
    g.fillPath (shape);
    juce::Path face;
    face.addRoundedRectangle (body.reduced (3.0f), 13.0f);
    g.setGradientFill (verticalGradient (pal::rim.brighter (0.3f), pal::rim, body));
    g.fillPath (face);

    // Two ribbed grips either side of a dark gap.
    for (auto gripX : { 14.0f, 60.0f })
    {
        const juce::Rectangle<float> grip (gripX, 26.0f, 34.0f, 57.0f);
        juce::Path gripShape;
        gripShape.addRoundedRectangle (grip, 7.0f);
        g.setGradientFill (verticalGradient (pal::limeLight, pal::limeDark, grip));
        g.fillPath (gripShape);

        for (int i = 0; i < 4; ++i)
        {
            // Four ribs 7.3 units apart start 6 units into each grip; each dark rib has a 1-unit
            // light line to its right.
            const auto x = grip.getX() + 6.0f + 7.3f * (float) i;
            g.setColour (pal::limeDeep);
            g.fillRoundedRectangle (x, grip.getY() + 5.0f, 2.6f, grip.getHeight() - 10.0f, 1.3f);
            g.setColour (pal::limeLight.withAlpha (0.8f));
            g.fillRect (x + 2.6f, grip.getY() + 5.0f, 1.0f, grip.getHeight() - 10.0f);
        }
    }

    return image;
}

//==============================================================================
juce::Image ArtworkGenerator::renderPreview (const std::map<juce::String, juce::Image>& pictures, float scale)
{
    // Sized from the editor size times scale; for example, scale 0.5 gives a half-size preview.
    auto image = newImage ((int) std::lround (geo::Editor::width * scale),
                           (int) std::lround (geo::Editor::height * scale));
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.addTransform (juce::AffineTransform::scale (scale));

    // map::at throws for a missing name, so the map must hold every picture renderAll makes.
    const auto picture = [&pictures] (const char* name) { return pictures.at (name); };

    drawStretched (g,
                   picture ("background.png"),
                   { 0.0f, 0.0f, (float) geo::Editor::width, (float) geo::Editor::height });

    // The visualiser: something colourful under the mask.
    {
        const auto view = geo::Editor::openGLView.toFloat();
        // The gradient fills the view beneath the mask so that the glass's translucency shows in
        // the preview.
        juce::ColourGradient glow (juce::Colour (0xffff3cc8),
                                   view.getX() + 90.0f,
                                   view.getY() + 80.0f,
                                   juce::Colour (0xff1030a0),
                                   view.getRight(),
                                   view.getBottom(),
                                   true);
        glow.addColour (0.5, juce::Colour (0xff20d0ff));
        g.setGradientFill (glow);
        g.fillRect (view);
        drawStretched (g, picture ("visualiser_mask.png"), view);
    }

    // Overlays, as the editor stacks them: stereo-on, sync-on, film strip.
    drawStretched (g, picture ("stereo_on.png"), geo::Editor::stereoOnImage.toFloat());
    drawStretched (g, picture ("sync_on.png"), geo::Editor::syncOnImage.toFloat());

    {
        const auto strip = picture ("shifter_strip.png");
        // The strip frame is chosen by shifterFrameFor for these arguments and clipped out by its
        // index.
        const auto frame = geo::shifterFrameFor (0.0f, 4.3f, 15.0f);
        const auto source = strip.getClippedImage (
            { frame * geo::shifterFrameWidth, 0, geo::shifterFrameWidth, geo::shifterFrameHeight });
        drawStretched (g, source, geo::Editor::filmStrip.toFloat());
    }

    // Knobs at sample values.
    const std::pair<juce::Rectangle<int>, float> knobs[] = { { geo::Editor::vulmsSlider, 0.4f },
                                                             { geo::Editor::dryWetSlider, 1.0f },
                                                             { geo::Editor::feedSlider, 0.5f },
                                                             { geo::Editor::rateSlider, 0.1f },
                                                             { geo::Editor::spreadSlider, 0.72f } };

    for (const auto& [bounds, proportion] : knobs)
    {
        const auto strip = picture ("knob_strip.png");
        const auto frame = geo::knobFrameForProportion (proportion);
        // Frames are read at a 540-pixel pitch from the strip; the frame comes from the knob's
        // proportion.
        const auto source = strip.getClippedImage ({ (int) ((float) frame * 540.0f), 0, 540, 540 });
        drawStretched (
            g,
            source,
            geo::knobSquare (bounds.getWidth()).translated (bounds.getX(), bounds.getY()).toFloat());
    }

    // The range: highlight clipped by the band between the thumbs, then the thumbs on the tilted arc.
    {
        const auto range = geo::Editor::rangeSlider;
        const auto arc = geo::makeDrawingTrackArc (range.getWidth(), range.getHeight());
        // The thumbs are placed at 120 Hz and 6000 Hz through the same frequency mapping the range
        // control uses.
        const auto p1 = geo::frequencyToPosition (120.0f);
        const auto p2 = geo::frequencyToPosition (6000.0f);
        const auto x1 = arc.xAtPosition (p1);
        const auto x2 = arc.xAtPosition (p2);
        // The band is stroked along the arc between the two thumbs in arc space and then moved
        // into editor coordinates. The highlight is drawn only inside it.
        auto band = geo::strokeBand (arc.pathBetween (x1, x2), geo::rangeBandWidth);
        band.applyTransform (geo::rangeArcTransform (range.getWidth(), range.getHeight())
                                 .translated (range.getPosition().toFloat()));

        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (band);
            drawStretched (g, picture ("range_highlight.png"), geo::Editor::rangeImage.toFloat());
        }

        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (geo::rangeDrawingTransform (range.getWidth(), range.getHeight())
                            .translated (range.getPosition().toFloat()));
        const auto thumb = picture ("range_thumb.png");

        for (auto x : { x1, x2 })
        {
            juce::Graphics::ScopedSaveState thumbState (g);
            const auto y = arc.yAt (x);
            // Each thumb is rotated about its arc point to follow the tangent. The 108-pixel
            // picture is drawn 54 pixels square, centred 27 off that point.
            g.addTransform (juce::AffineTransform::rotation (arc.tangentAngleAt (x), x, y));
            g.drawImage (thumb,
                         (int) (x - 27.0f),
                         (int) (y - 27.0f),
                         54,
                         54,
                         0,
                         0,
                         thumb.getWidth(),
                         thumb.getHeight());
        }
    }

    // A value pop-up where the vulms knob shows it while dragged.
    {
        ValuePopup popup;
        // The popup sits at (61, 192) inside the vulms slider, placed relative to the slider's
        // position.
        popup.setBounds (juce::Rectangle<int> (61, 192, 60, 30) + geo::Editor::vulmsSlider.getPosition());
        popup.setText ("2");
        juce::Graphics::ScopedSaveState state (g);
        // paintEntireComponent paints from the component's own origin, so the Graphics origin is
        // moved to the popup's position first.
        g.setOrigin (popup.getPosition());
        popup.paintEntireComponent (g, false);
    }

    return image;
}
