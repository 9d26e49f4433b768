#include "core/PluginProcessor.h"
#include "core/StateBlockDecoder.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

// One input: a fresh processor restores the bytes as a host's saved state, processes a block of loud
// noise and saves again. Whatever the bytes, it must not crash, hang or trip a sanitizer, and:
// - the output and every parameter value stay finite and inside the parameter's range;
// - a refused block changes nothing: the next save equals the one before;
// - the save holds exactly one PARAM per parameter, carrying the value that parameter plays;
// - the save is a fixed point: it fits what a restore reads and, restored into another fresh
//   processor, it saves again unchanged;
// - so is the save after what a host and a user do next: the host sends every normalised value back,
//   automation moves parameters to values drawn from the input, an open editor marks the preset
//   modified.
//
// Built with libFuzzer's main for fuzzing, and with a replay main that runs stored inputs as a test.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void require (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "state fuzz target: %s\n", what);
        std::abort();
    }
}

struct PreparedProcessor
{
    PluginProcessor processor;

    PreparedProcessor()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
};

void processNoise (PluginProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            require (std::isfinite (buffer.getSample (channel, i)), "output is not finite");
}

void requireParametersInRange (StateManager& state)
{
    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto value = state.getParameterValue (i);
        const auto& range = ParameterTable::parameterRanges[(size_t) i];
        require (std::isfinite (value), "a parameter is not finite");
        require (value >= range.start && value <= range.end, "a parameter is outside its range");
    }
}

bool isAccepted (const void* data, int size)
{
    const auto xml = StateBlockDecoder::decode (data, size);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase (StateIds::STATE.toString());
}

// Every parameter's normalised value sent back as a host does, then about half of them moved to other
// values, then the modified flag set as an open editor sets it.
void editAsAHostAndAUserWould (StateManager& state, const std::uint8_t* data, std::size_t size)
{
    std::uint64_t seed = 1469598103934665603ull;

    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 1099511628211ull;

    juce::Random random ((juce::int64) seed);

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        auto& parameter = *state.getParameter (i);
        parameter.setValueNotifyingHost (parameter.getValue());

        if (random.nextBool())
            parameter.setValueNotifyingHost (random.nextFloat());
    }

    state.flushPresetModified();
}

void requireSaveRestoresToItself (const juce::MemoryBlock& saved)
{
    // The writer escapes characters that the reader took plainly, so a save can be longer than the
    // block it came from; it must still fit what a restore reads.
    require (saved.getSize() - 9 <= StateBlockDecoder::maxTextBytes,
             "the save is longer than a restore reads");
    require (isAccepted (saved.getData(), (int) saved.getSize()), "the save is refused");

    PreparedProcessor other;
    other.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    require (other.save() == saved, "the save does not restore to itself");
}

void requireOneParamPerParameterWithItsValue (const juce::MemoryBlock& saved, StateManager& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    require (xml != nullptr, "the save does not parse");
    const auto* parameters = xml->getChildByName (StateIds::PARAMETERS);
    require (parameters != nullptr, "the save has no parameters");

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        int count = 0;

        // Element names compared exactly, as the restore compares tree types: a child named "Param"
        // is kept as it came and connects to nothing.
        for (const auto* param : parameters->getChildIterator())
        {
            if (param->getTagName() == "PARAM"
                && param->getStringAttribute ("id") == ParameterTable::parameterIDs[(size_t) i])
            {
                ++count;
                require (param->getStringAttribute ("value").getFloatValue() == state.getParameterValue (i),
                         "a saved value differs from the value that plays");
            }
        }

        require (count == 1, "a parameter is not saved exactly once");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Kept for the whole process and never torn down: both mains leave through exit(), when the
    // framework's own statics may already be gone.
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    PreparedProcessor first;
    auto& state = *first.processor.stateManager;

    // Away from the defaults, so that "nothing changed" tells a refused block from one that restores
    // the defaults.
    state.setParameterValue (FEED, 0.5f);
    state.setParameterValue (SYNC, 1.0f);
    state.setParameterValue (RATE_SYNC, 3.0f);
    const auto before = first.save();

    first.processor.setStateInformation (data, (int) size);
    processNoise (first.processor);
    requireParametersInRange (state);

    const auto saved = first.save();

    if (!isAccepted (data, (int) size))
        require (saved == before, "a refused block changed the state");

    requireOneParamPerParameterWithItsValue (saved, state);

    requireSaveRestoresToItself (saved);

    editAsAHostAndAUserWould (state, data, size);
    const auto edited = first.save();
    requireOneParamPerParameterWithItsValue (edited, state);
    requireSaveRestoresToItself (edited);

    return 0;
}
