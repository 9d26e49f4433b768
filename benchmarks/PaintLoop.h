#pragma once

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Paints a component with everything inside it into a software image once per iteration, the way
// the framework's software renderer paints it into a window.
inline void paintEveryIteration (benchmark::State& state,
                                 juce::Component& component,
                                 juce::Image::PixelFormat format = juce::Image::ARGB)
{
    juce::Image target (format, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (target);

    for (auto _ : state)
    {
        component.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}
