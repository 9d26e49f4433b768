/*
 * Checks the fixed shape PluginProcessor shows to a host. The tests cover which bus layouts it
 * accepts, its name, MIDI and editor flags, its bus names and parameter count, and a tail length
 * that does not depend on the sample rate. They also check a single program whose selection and
 * renaming change nothing in the saved state.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout makeLayout (std::initializer_list<Set> inputs,
                                              std::initializer_list<Set> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.addArray (inputs);
    layout.outputBuses.addArray (outputs);
    return layout;
}
} // namespace

TEST (ProcessorShell, OnlyStereoInToStereoOutIsAccepted)
{
    PluginProcessor processor;

    struct Case
    {
        const char* name;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };

    // Only stereo input to stereo output is accepted. A missing or disabled bus on either side,
    // mono on either side, or any multichannel layout is refused.
    const Case cases[] = {
        { "stereo -> stereo", makeLayout ({ Set::stereo() }, { Set::stereo() }), true },
        { "mono -> stereo", makeLayout ({ Set::mono() }, { Set::stereo() }), false },
        { "stereo -> mono", makeLayout ({ Set::stereo() }, { Set::mono() }), false },
        { "mono -> mono", makeLayout ({ Set::mono() }, { Set::mono() }), false },
        { "none -> stereo", makeLayout ({}, { Set::stereo() }), false },
        { "disabled -> stereo", makeLayout ({ Set::disabled() }, { Set::stereo() }), false },
        { "stereo -> none", makeLayout ({ Set::stereo() }, {}), false },
        { "5.1 -> 5.1", makeLayout ({ Set::create5point1() }, { Set::create5point1() }), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted) << c.name;
}

TEST (ProcessorShell, FixedFaceTowardsTheHost)
{
    PluginProcessor processor;

    EXPECT_EQ (processor.getName(), "vulmer");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getParameters().size(), ParameterTable::numParameters);

    // The tail stays at 10 seconds whatever the sample rate.
    for (double rate : { 44100.0, 96000.0 })
    {
        processor.setRateAndBufferSizeDetails (rate, 512);
        EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 10.0);
    }
}

TEST (ProcessorShell, SingleProgramNamedAsAFreshPreset)
{
    PluginProcessor processor;
    // The state is captured as XML text first, so that a later comparison can show the program
    // calls left it untouched.
    const auto before = processor.stateManager->getState().createXml()->toString();

    // Program 3 does not exist and renaming is ignored, so afterwards the current program is still
    // 0, its name is still INIT and the state is unchanged.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "INIT");
    EXPECT_EQ (processor.stateManager->getState().createXml()->toString(), before);
}
