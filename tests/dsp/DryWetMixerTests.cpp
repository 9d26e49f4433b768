#include "TestSignals.h"
#include "UnitTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (DryWetMixer, WetAmountIsClampedToTheUnitRange)
{
    struct Case
    {
        float requested, target;
    };

    const Case cases[] = { { 1.5f, 1.0f }, { -0.5f, 0.0f }, { 0.3f, 0.3f }, { 0.0f, 0.0f }, { 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        DryWetMixer mixer;
        mixer.setWet (c.requested);
        EXPECT_EQ (UnitTestAccess::targetWet (mixer), c.target) << c.requested;
    }

    // A NaN would never leave the glide again; it is ignored.
    DryWetMixer mixer;
    mixer.setWet (0.25f);
    mixer.setWet (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (UnitTestAccess::targetWet (mixer), 0.25f);
}

TEST (DryWetMixer, GlideHasA441SampleTimeConstantWhateverTheBlocks)
{
    // 1 - 0.5 / e after 441 sample frames, mixed in blocks shorter than the dry copy.
    const float expected = 0.816060f;
    const auto dry = noiseBuffer (2, 512, 1.0f, 1);

    for (auto blocks :
         { std::vector<int>{ 441 }, std::vector<int>{ 100, 300, 41 }, std::vector<int>{ 1, 440 } })
    {
        DryWetMixer mixer;
        mixer.setWet (1.0f);
        for (int n : blocks)
        {
            auto wet = noiseBuffer (2, n, 1.0f, 2);
            mixer.process (dry, wet);
        }
        EXPECT_NEAR (UnitTestAccess::currentWet (mixer), expected, 1.0e-5f);
    }
}

TEST (DryWetMixer, FullWetPassesTheBlockAndFullDryGivesTheDryCopy)
{
    const auto dry = noiseBuffer (2, 256, 1.0f, 3);
    const auto processed = noiseBuffer (2, 256, 1.0f, 4);

    for (float amount : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (amount);
        DryWetMixer mixer;
        mixer.setWet (amount);
        UnitTestAccess::currentWet (mixer) = amount;

        auto wet = processed;
        mixer.process (dry, wet);
        const auto& expected = amount == 1.0f ? processed : dry;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < wet.getNumSamples(); ++i)
                ASSERT_EQ (wet.getSample (ch, i), expected.getSample (ch, i));
    }
}

TEST (DryWetMixer, BothChannelsShareTheWetAmountOfTheirFrame)
{
    juce::AudioBuffer<float> dry (2, 8);
    juce::AudioBuffer<float> wet (2, 8);
    dry.clear();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (wet.getWritePointer (ch), 1.0f, 8);

    DryWetMixer mixer;
    mixer.setWet (1.0f);
    mixer.process (dry, wet);

    // With a dry copy of 0 and a wet block of 1 the output is the wet amount itself.
    const float step = 1.0f - std::exp (-1.0f / 441.0f);
    EXPECT_FLOAT_EQ (wet.getSample (0, 0), 0.5f + 0.5f * step);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (wet.getSample (0, i), wet.getSample (1, i));
        if (i > 0)
        {
            EXPECT_GT (wet.getSample (0, i), wet.getSample (0, i - 1));
        }
    }
    EXPECT_EQ (UnitTestAccess::currentWet (mixer), wet.getSample (0, 7));
}
