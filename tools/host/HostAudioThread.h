#pragma once

#include "host/PluginHost.h"

#include <array>
#include <atomic>

// Processes audio through the hosted plug-in on a thread of its own, in real time, as a host's
// audio device would while the editor is open: block after block of a looped input signal, the
// play head moving on, and host automation applied at the start of a block. The host's other
// calls (parameters, state, the editor) stay on the message thread meanwhile, as in a real host.
// The host must not be prepared again while the thread runs.
class HostAudioThread : private juce::Thread
{
public:
    // The input is looped; it needs at least as many channels as the plug-in takes.
    HostAudioThread (PluginHost& host, juce::AudioBuffer<float> input);
    ~HostAudioThread() override;

    void start();
    void stop();

    // Host automation played back by the audio thread: the value is handed to the parameter at the
    // start of the next block. Call from one thread at a time. False if the queue is full.
    bool automate (int parameterIndex, float normalisedValue);

    // Blocks processed so far, and whether every output sample of them was finite.
    juce::int64 getBlocksProcessed() const { return blocksProcessed.load(); }
    bool allOutputFinite() const { return outputFinite.load(); }

    // Waits (running the message loop) until at least this many more blocks were processed.
    bool waitForBlocks (int count, int timeoutMilliseconds = 5000) const;

private:
    struct Change
    {
        int parameterIndex = 0;
        float value = 0.0f;
    };

    void run() override;
    void applyAutomation();

    PluginHost& host;
    juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> block;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    int inputPosition = 0;

    juce::AbstractFifo fifo{ 1024 };
    std::array<Change, 1024> changes{};

    std::atomic<juce::int64> blocksProcessed{ 0 };
    std::atomic<bool> outputFinite{ true };
};
