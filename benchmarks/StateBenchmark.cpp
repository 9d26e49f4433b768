#include "core/PluginProcessor.h"
#include "core/StateBlockDecoder.h"

#include "StateBlock.h"

#include <benchmark/benchmark.h>

#include <functional>

// A host restores a session while the user waits: the largest states a restore reads (each about
// maxTextBytes of text), in the shapes that cost it the most, and one it refuses after working out
// how long its save would be.

namespace
{
// head, then items made by item(0), item(1)... while they fit, then tail, in at most numBytes.
juce::String filled (const juce::String& head,
                     const std::function<juce::String (int)>& item,
                     const juce::String& tail,
                     size_t numBytes)
{
    juce::String text = head;
    auto size = head.getNumBytesAsUTF8() + tail.getNumBytesAsUTF8();

    for (int i = 0;; ++i)
    {
        const auto next = item (i);
        if (size + next.getNumBytesAsUTF8() > numBytes)
            break;
        text << next;
        size += next.getNumBytesAsUTF8();
    }

    return text + tail;
}

// Room for what a restore adds to what it reads (the declaration, the missing PARAM children).
constexpr size_t addedBytes = 1024;
constexpr size_t largest = StateBlockDecoder::maxTextBytes;

juce::String stateText (int shape)
{
    switch (shape)
    {
        case 0: // a preset name of escaped non-ASCII characters, as a save writes it
            return filled (
                "<STATE><PROPERTIES/><PRESET PRESET_NAME=\"",
                [] (int) { return "&#233;"; },
                "\"/></STATE>",
                largest - addedBytes);
        case 1: // thousands of properties
            return filled (
                "<STATE><PROPERTIES",
                [] (int i) { return " p" + juce::String (i) + "=\"1\""; },
                "/></STATE>",
                largest - addedBytes);
        case 2: // thousands of PARAM children that connect to no parameter
            return filled (
                "<STATE><PARAMETERS>",
                [] (int i) { return "<PARAM id=\"X" + juce::String (i) + "\"/>"; },
                "</PARAMETERS></STATE>",
                largest - addedBytes);
        default: // refused: quotes that the writer would escape into six times as many bytes
            return filled (
                "<STATE><PROPERTIES a='", [] (int) { return "\""; }, "'/></STATE>", largest);
    }
}

void StateRestore (benchmark::State& state)
{
    PluginProcessor processor;
    const auto large = stateBlockOf (stateText ((int) state.range (0)));
    juce::MemoryBlock fresh, restored;
    processor.getStateInformation (fresh);
    processor.setStateInformation (large.getData(), (int) large.getSize());
    processor.getStateInformation (restored);
    processor.setStateInformation (fresh.getData(), (int) fresh.getSize());

    for (auto _ : state)
    {
        processor.setStateInformation (large.getData(), (int) large.getSize());

        state.PauseTiming();
        processor.setStateInformation (fresh.getData(), (int) fresh.getSize());
        state.ResumeTiming();
    }

    state.counters["text_bytes"] = (double) large.getSize() - 9;
    state.counters["accepted"] = restored != fresh ? 1.0 : 0.0;
}
} // namespace

BENCHMARK (StateRestore)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
