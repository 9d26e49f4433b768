/*
 * Runs the hosted plug-in block by block on its own thread, feeding it a looped input and pacing
 * itself to the sample rate. Automation from another thread passes through a lock-free fifo of
 * changes, which run() drains before each block. The block count and the finite flag are atomics
 * that the message thread reads while the loop runs.
 */
#include "host/HostAudioThread.h"

HostAudioThread::HostAudioThread (PluginHost& h, juce::AudioBuffer<float> signal)
    : juce::Thread ("vulmer-host audio")
    , host (h)
    , input (std::move (signal))
{
    const auto& instance = host.getInstance();
    // The block buffer takes the larger of the input and output channel counts, so one buffer
    // serves processBlock both ways. Its length is fixed at the host's block size.
    const auto numChannels =
        juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    block.setSize (numChannels, host.getBlockSize());

    for (auto* parameter : host.getParameters())
        parameters.add (parameter);
}

HostAudioThread::~HostAudioThread() { stop(); }

void HostAudioThread::start()
{
    if (!isThreadRunning())
        startThread (juce::Thread::Priority::high);
}

void HostAudioThread::stop() { stopThread (2000); }

bool HostAudioThread::automate (int parameterIndex, float normalisedValue)
{
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
        return false;

    // One slot is reserved and the change goes into whichever part of the ring it fell in. The
    // scope finishes the write when it is destroyed at return, so the reader only sees the change
    // after it is complete.
    changes[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { parameterIndex,
                                                                                         normalisedValue };
    return true;
}

bool HostAudioThread::waitForBlocks (int count, int timeoutMilliseconds) const
{
    const auto target = getBlocksProcessed() + count;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (getBlocksProcessed() < target)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        PluginHost::pumpMessages (5);
    }

    return true;
}

void HostAudioThread::applyAutomation()
{
    const auto scope = fifo.read (fifo.getNumReady());
    scope.forEach (
        [this] (int i)
        {
            const auto& change = changes[(size_t) i];

            // Juce::Array yields nullptr for an index outside the list, so such a change is
            // dropped.
            if (auto* parameter = parameters[change.parameterIndex])
                parameter->setValue (change.value);
        });
}

void HostAudioThread::run()
{
    const auto blockSize = block.getNumSamples();
    const auto blockMilliseconds = 1000.0 * blockSize / host.getSampleRate();
    auto due = juce::Time::getMillisecondCounterHiRes();

    while (!threadShouldExit())
    {
        applyAutomation();

        block.clear();

        if (input.getNumChannels() > 0 && input.getNumSamples() > 0)
        {
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
            {
                // A channel beyond the input's count reuses the input's last channel, so a mono
                // input feeds both sides of a stereo block.
                const auto* source = input.getReadPointer (juce::jmin (channel, input.getNumChannels() - 1));

                for (int i = 0; i < blockSize; ++i)
                    block.setSample (channel, i, source[(inputPosition + i) % input.getNumSamples()]);
            }

            // With 1000 input samples and blocks of 512, the position goes 0, 512, 24, and the
            // modulo above wraps reads inside a block.
            inputPosition = (inputPosition + blockSize) % input.getNumSamples();
        }

        host.processBlock (block);

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (!std::isfinite (block.getSample (channel, i)))
                    outputFinite = false;

        ++blocksProcessed;

        // Keep to the pace of a sound card; never fall behind by more than one block.
        due = juce::jmax (due + blockMilliseconds,
                          juce::Time::getMillisecondCounterHiRes() - blockMilliseconds);
        const auto remaining = due - juce::Time::getMillisecondCounterHiRes();

        // At 48000 Hz a 512-sample block lasts about 10.67 ms. After a 50 ms stall, due becomes
        // now minus one block, so the next block starts at once instead of all missed blocks being
        // rushed through. Waits under 1 ms are skipped.
        if (remaining >= 1.0)
            wait ((int) remaining);
    }
}
