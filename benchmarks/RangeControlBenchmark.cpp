#include "core/PluginProcessor.h"
#include "gui/ControlGeometry.h"
#include "gui/DualSlider.h"
#include "gui/Image.h"

#include <benchmark/benchmark.h>

// Paint cost of the range control and of its lit-track overlay, each at its place in an editor-sized
// picture with the software renderer. The control draws its two thumbs; the overlay clips the lit track
// by the band between them, which is rebuilt only when the thumbs move.
namespace
{
namespace layout = ControlGeometry::Editor;

struct RangeScene
{
    PluginProcessor processor;
    DualSlider slider{ processor.stateManager.get(), MIN, MAX };
    Image highlight{ processor.stateManager.get(), Image::rangeGraphic, &slider };
    juce::Component editor;
    juce::Image canvas{ juce::Image::ARGB, layout::width, layout::height, true, juce::SoftwareImageType() };

    RangeScene()
    {
        processor.stateManager->setParameterValue (MIN, 120.0f);
        processor.stateManager->setParameterValue (MAX, 6000.0f);
        editor.setSize (layout::width, layout::height);
        highlight.setBounds (layout::rangeImage);
        slider.setBounds (layout::rangeSlider);
        editor.addAndMakeVisible (highlight);
        editor.addAndMakeVisible (slider);
        paint (slider); // the control takes clicks once it has been drawn
    }

    void paint (juce::Component& c)
    {
        juce::Graphics g (canvas);
        g.setOrigin (c.getPosition());
        c.paint (g);
    }
};

void RangeControlPaint (benchmark::State& state)
{
    RangeScene scene;

    for (auto _ : state)
        scene.paint (scene.slider);
}

void RangeGraphicPaint (benchmark::State& state)
{
    RangeScene scene;

    for (auto _ : state)
        scene.paint (scene.highlight);
}

// The hit tests the framework runs for every pointer movement over the control: each iteration tests
// a 16 x 16 grid of points spread over and around it, with the range still or moved by automation
// before each grid (the hit area then follows it once).
void RangeControlHitTest (benchmark::State& state)
{
    RangeScene scene;
    const auto moving = state.range (0) != 0;
    const auto bounds = scene.slider.getLocalBounds().expanded (20);
    const auto stepX = bounds.getWidth() / 16;
    const auto stepY = bounds.getHeight() / 16;
    auto lowHz = 120.0f;

    for (auto _ : state)
    {
        if (moving)
        {
            lowHz = lowHz < 200.0f ? lowHz + 1.0f : 120.0f;
            scene.processor.stateManager->setParameterValue (MIN, lowHz);
        }

        int hits = 0;

        for (int y = bounds.getY(); y < bounds.getBottom(); y += stepY)
            for (int x = bounds.getX(); x < bounds.getRight(); x += stepX)
                hits += scene.slider.hitTest (x, y) ? 1 : 0;

        benchmark::DoNotOptimize (hits);
    }

    state.SetItemsProcessed (state.iterations() * 17 * 17);
    state.SetLabel (moving ? "range moving" : "range still");
}

// The peer: a stock two-value slider drawn by the default look and feel at the control's place,
// holding the same band on a logarithmic audio range.
void PeerRangeControlPaint (benchmark::State& state)
{
    juce::Component editor;
    juce::Slider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    juce::Image canvas (juce::Image::ARGB, layout::width, layout::height, true, juce::SoftwareImageType());

    slider.setRange (20.0, 20000.0);
    slider.setSkewFactorFromMidPoint (1000.0);
    slider.setMinAndMaxValues (120.0, 6000.0, juce::dontSendNotification);
    editor.setSize (layout::width, layout::height);
    slider.setBounds (layout::rangeSlider);
    editor.addAndMakeVisible (slider);

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        g.setOrigin (slider.getPosition());
        slider.paint (g);
    }
}
} // namespace

BENCHMARK (RangeControlPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (RangeGraphicPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (RangeControlHitTest)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (PeerRangeControlPaint)->Unit (benchmark::kMicrosecond);
