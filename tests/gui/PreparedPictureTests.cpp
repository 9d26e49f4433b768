#include "VulmerImages.h"
#include "core/PluginProcessor.h"
#include "core/StateManager.h"
#include "gui/AudioPluginAudioProcessorEditor.h"
#include "gui/ControlGeometry.h"
#include "gui/FilmStrip.h"
#include "gui/Image.h"
#include "gui/ParameterSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace geo = ControlGeometry;

// The largest difference of any colour channel between two pictures of one size.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);

            for (auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                largest = std::max (largest, std::abs (d));
        }

    return largest;
}

// What a window at the given display scale shows of a component at its place in the editor, over the
// black the plug-in's window has beneath the editor.
juce::Image paintAt (float scale,
                     juce::Point<int> place,
                     juce::Rectangle<int> size,
                     const std::function<void (juce::Graphics&)>& paint)
{
    const auto physical = (size + place).getBottomRight().toFloat() * scale;
    juce::Image window (juce::Image::RGB,
                        (int) std::ceil (physical.x),
                        (int) std::ceil (physical.y),
                        true,
                        juce::SoftwareImageType());
    juce::Graphics g (window);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setOrigin (place);
    paint (g);
    return window;
}

struct Shown
{
    int parameter; // -1: the picture does not depend on a parameter
    float value;
    juce::Rectangle<int> area; // the part of the picture that the value shows
};

struct Row
{
    const char* name;
    const char* png;
    int pngSize;
    juce::Rectangle<int> bounds;      // in the editor
    juce::Rectangle<int> destination; // in the component
    std::function<std::unique_ptr<juce::Component> (PluginProcessor&)> make;
    std::vector<Shown> shown;
};

juce::Rectangle<int> knobFrame (int k)
{
    return { k * geo::knobFrameSize, 0, geo::knobFrameSize, geo::knobFrameSize };
}

juce::Rectangle<int> shifterFrame (int k)
{
    return { k * geo::shifterFrameWidth, 0, geo::shifterFrameWidth, geo::shifterFrameHeight };
}

std::function<std::unique_ptr<juce::Component> (PluginProcessor&)> knob (int index)
{
    return [index] (PluginProcessor& p)
    { return std::make_unique<ParameterSlider> (p.stateManager.get(), index); };
}

std::function<std::unique_ptr<juce::Component> (PluginProcessor&)> overlay (int kind)
{
    return [kind] (PluginProcessor& p)
    { return std::make_unique<Image> (p.stateManager.get(), kind, nullptr); };
}

//==============================================================================
// Each picture of the editor at each size it is shown, through the component that shows it, against
// the framework's own scaled draw of the embedded picture: the same pixels at the window's own scale
// (where the components draw copies made once), and at desktop scales where they must not draw a copy
// made for one pixel per unit scaled up again. Values change between paints, and come back, so each
// paint shows the part of the picture its value asks for.
TEST (PreparedPicture, EveryPictureLooksLikeTheFrameworksScaledDrawAtEveryDisplayScale)
{
    namespace layout = geo::Editor;

    const Row rows[] = {
        { "VULMS knob",
          VulmerImages::knob_strip_png,
          VulmerImages::knob_strip_pngSize,
          layout::vulmsSlider,
          { 0, 0, 182, 182 },
          knob (VULMS),
          { { VULMS, 2.0f, knobFrame (18) },
            { VULMS, 5.0f, knobFrame (45) },
            { VULMS, 2.0f, knobFrame (18) } } },
        { "DRYWET knob",
          VulmerImages::knob_strip_png,
          VulmerImages::knob_strip_pngSize,
          layout::dryWetSlider,
          { 0, 0, 124, 124 },
          knob (DRYWET),
          { { DRYWET, 50.0f, knobFrame (23) }, { DRYWET, 0.0f, knobFrame (0) } } },
        { "FEED knob",
          VulmerImages::knob_strip_png,
          VulmerImages::knob_strip_pngSize,
          layout::feedSlider,
          { 0, 0, 92, 92 },
          knob (FEED),
          { { FEED, 0.0f, knobFrame (23) }, { FEED, 0.95f, knobFrame (45) } } },
        { "shift film strip",
          VulmerImages::shifter_strip_png,
          VulmerImages::shifter_strip_pngSize,
          layout::filmStrip,
          { 0, 0, 183, 307 },
          [] (PluginProcessor& p) { return std::make_unique<FilmStrip> (p.stateManager.get()); },
          { { VULMAGE, -8.0f, shifterFrame (0) }, { VULMAGE, 0.0f, shifterFrame (29) } } },
        { "stereo-on overlay",
          VulmerImages::stereo_on_png,
          VulmerImages::stereo_on_pngSize,
          layout::stereoOnImage,
          { 0, 0, 129, 75 },
          overlay (Image::stereoOn),
          { { STEREO, 1.0f, { 0, 0, 264, 148 } } } },
        { "sync-on overlay",
          VulmerImages::sync_on_png,
          VulmerImages::sync_on_pngSize,
          layout::syncOnImage,
          { 0, 0, 151, 87 },
          overlay (Image::syncOn),
          { { SYNC, 1.0f, { 0, 0, 306, 172 } } } },
        { "background",
          VulmerImages::background_png,
          VulmerImages::background_pngSize,
          { 0, 0, layout::width, layout::height },
          { 0, 0, layout::width, layout::height },
          [] (PluginProcessor& p) { return std::make_unique<AudioPluginAudioProcessorEditor> (p); },
          { { -1, 0.0f, { 0, 0, 1920, 1080 } } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto picture = juce::ImageFileFormat::loadFrom (row.png, (size_t) row.pngSize);
        ASSERT_TRUE (picture.isValid());

        PluginProcessor processor;
        auto component = row.make (processor);
        component->setBounds (row.bounds);

        for (auto scale : { 1.0f, 1.25f, 2.0f })
            for (const auto& shown : row.shown)
            {
                SCOPED_TRACE (juce::String ("scale ") + juce::String (scale) + ", value "
                              + juce::String (shown.value));

                if (shown.parameter >= 0)
                    processor.stateManager->setParameterValue (shown.parameter, shown.value);

                const auto local = component->getLocalBounds();
                const auto place = row.bounds.getPosition();
                const auto drawn =
                    paintAt (scale, place, local, [&] (juce::Graphics& g) { component->paint (g); });
                const auto expected = paintAt (scale,
                                               place,
                                               local,
                                               [&] (juce::Graphics& g)
                                               {
                                                   const auto d = row.destination;
                                                   const auto a = shown.area;
                                                   g.drawImage (picture,
                                                                d.getX(),
                                                                d.getY(),
                                                                d.getWidth(),
                                                                d.getHeight(),
                                                                a.getX(),
                                                                a.getY(),
                                                                a.getWidth(),
                                                                a.getHeight());
                                               });

                // Sample positions computed from other origins may round a level apart.
                EXPECT_LE (largestDifference (drawn, expected), 1);
            }
    }
}
} // namespace
