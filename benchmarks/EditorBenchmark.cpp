#include "core/PluginProcessor.h"
#include "core/StateManager.h"
#include "gui/AudioPluginAudioProcessorEditor.h"
#include "gui/ControlGeometry.h"

#include "PaintLoop.h"

#include <benchmark/benchmark.h>

// The whole editor on the message thread: one full paint with JUCE's software renderer (the
// background, every control, the overlays and the visualiser's placeholder before its first frame),
// and the per-blank update when nothing changed, which an idle editor pays at every vertical blank,
// and when every parameter changed since the last blank.
namespace
{
void EditorPaint (benchmark::State& state)
{
    PluginProcessor processor;
    AudioPluginAudioProcessorEditor editor (processor);
    editor.setVisible (true);

    paintEveryIteration (state, editor, juce::Image::RGB);
}
BENCHMARK (EditorPaint)->Unit (benchmark::kMillisecond);

// The peer: the framework's generic editor for the same processor, one row per parameter, at the
// editor's size and painted the same way.
void PeerEditorPaint (benchmark::State& state)
{
    PluginProcessor processor;
    juce::GenericAudioProcessorEditor editor (processor);
    editor.setSize (ControlGeometry::Editor::width, ControlGeometry::Editor::height);
    editor.setVisible (true);

    paintEveryIteration (state, editor, juce::Image::RGB);
}
BENCHMARK (PeerEditorPaint)->Unit (benchmark::kMillisecond);

void EditorVBlank (benchmark::State& state)
{
    const auto everythingChanged = state.range (0) != 0;

    PluginProcessor processor;
    auto& stateManager = *processor.stateManager;
    AudioPluginAudioProcessorEditor editor (processor);
    editor.setVisible (true);
    editor.updateOnVBlank();

    auto toggle = 0.0f;

    for (auto _ : state)
    {
        if (everythingChanged)
        {
            // Host automation of all 14 parameters, as the framework's client delivers it; SYNC
            // flips too, so the update also swaps the free and the synced controls.
            state.PauseTiming();
            toggle = 1.0f - toggle;

            for (int i = 0; i < ParameterTable::numParameters; ++i)
            {
                auto* parameter = stateManager.getParameter (i);
                parameter->setValue (toggle);
                parameter->sendValueChangedMessageToListeners (toggle);
            }

            state.ResumeTiming();
        }

        editor.updateOnVBlank();
    }

    state.SetLabel (everythingChanged ? "every parameter changed" : "nothing changed");
}
BENCHMARK (EditorVBlank)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
