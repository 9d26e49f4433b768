#include "core/PluginProcessor.h"
#include "gui/ParameterSlider.h"

#include "PaintLoop.h"

#include <benchmark/benchmark.h>

// Cost of the editor's controls on the message thread, with JUCE's software renderer: one knob
// repaint (a frame of the shared strip scaled into the knob square) and the hit tests the framework
// runs for every pointer movement over a control.
namespace
{
void KnobPaint (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const auto height = (int) state.range (1);

    PluginProcessor processor;
    ParameterSlider knob (processor.stateManager.get(), VULMS);
    knob.setSize (width, height);

    paintEveryIteration (state, knob);

    state.SetLabel ((juce::String (width) + " x " + juce::String (height)).toStdString());
}
BENCHMARK (KnobPaint)->Args ({ 92, 132 })->Args ({ 182, 222 })->Unit (benchmark::kMicrosecond);

// The peer: a stock rotary slider drawn by the default look and feel, painted the same way.
void PeerKnobPaint (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const auto height = (int) state.range (1);

    juce::Slider knob (juce::Slider::Rotary, juce::Slider::NoTextBox);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.3, juce::dontSendNotification);
    knob.setSize (width, height);

    paintEveryIteration (state, knob);

    state.SetLabel ((juce::String (width) + " x " + juce::String (height)).toStdString());
}
BENCHMARK (PeerKnobPaint)->Args ({ 92, 132 })->Args ({ 182, 222 })->Unit (benchmark::kMicrosecond);

// Each iteration tests a 16 x 16 grid of points spread over and around the control.
void HitTest (benchmark::State& state)
{
    const auto style = (ParameterSlider::Style) state.range (0);

    PluginProcessor processor;
    ParameterSlider slider (processor.stateManager.get(), VULMAGE);
    slider.setStyle (style);
    slider.setSize (252, 350);

    // The fader's hit disc exists only once it has been painted.
    juce::Image target (juce::Image::ARGB, 252, 350, true, juce::SoftwareImageType());
    juce::Graphics g (target);
    slider.paintEntireComponent (g, false);

    for (auto _ : state)
    {
        int hits = 0;

        for (int y = -20; y < 370; y += 24)
            for (int x = -20; x < 272; x += 18)
                hits += slider.hitTest (x, y) ? 1 : 0;

        benchmark::DoNotOptimize (hits);
    }

    state.SetItemsProcessed (state.iterations() * 17 * 17);
    state.SetLabel (style == ParameterSlider::CurvedFader ? "curved fader" : "knob");
}
BENCHMARK (HitTest)
    ->Arg (ParameterSlider::FilmstripKnob)
    ->Arg (ParameterSlider::CurvedFader)
    ->Unit (benchmark::kMicrosecond);
} // namespace
