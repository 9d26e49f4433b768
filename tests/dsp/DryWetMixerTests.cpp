#include "TestSignals.h"
#include "UnitTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// With a dry copy of 0 and a processed block of 1 the output is the wet amount of each frame. The
// dry copy is longer than the block, as the processor's is.
std::vector<float> wetAmounts (DryWetMixer& mixer, int numFrames)
{
    juce::AudioBuffer<float> dry (2, numFrames + 100), wet (2, numFrames);
    dry.clear();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (wet.getWritePointer (ch), 1.0f, numFrames);
    mixer.process (dry, wet);
    return { wet.getReadPointer (0), wet.getReadPointer (0) + numFrames };
}
} // namespace

TEST (DryWetMixer, WetAmountIsClampedToTheUnitRange)
{
    struct Case
    {
        float requested, target;
    };

    const Case cases[] = { { 1.5f, 1.0f }, { -0.5f, 0.0f }, { 0.3f, 0.3f }, { 0.0f, 0.0f }, { 1.0f, 1.0f } };

    // The glide stops where its step rounds away, at most half a float step / (1 - e^(-1/441))
    // = 2.7e-5 from the target.
    const float tolerance = 2.7e-5f;

    for (const auto& c : cases)
    {
        DryWetMixer mixer;
        mixer.setWet (c.requested);
        EXPECT_NEAR (wetAmounts (mixer, 20000).back(), c.target, tolerance) << c.requested;
    }

    // A NaN would never leave the glide again; it is ignored.
    DryWetMixer mixer;
    mixer.setWet (0.25f);
    mixer.setWet (std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR (wetAmounts (mixer, 20000).back(), 0.25f, tolerance);
}

TEST (DryWetMixer, GlideHasA441SampleTimeConstantWhateverTheBlocks)
{
    // 1 - 0.5 / e after 441 sample frames, mixed in blocks shorter than the dry copy.
    const float expected = 0.816060f;

    for (auto blocks :
         { std::vector<int>{ 441 }, std::vector<int>{ 100, 300, 41 }, std::vector<int>{ 1, 440 } })
    {
        DryWetMixer mixer;
        mixer.setWet (1.0f);
        float last = 0.0f;
        for (int n : blocks)
            last = wetAmounts (mixer, n).back();
        EXPECT_NEAR (last, expected, 1.0e-5f);
    }
}

// The glide never reaches 0 or 1 exactly (see above), so the amount is set directly here.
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

    // The glide carries on across blocks: the same frames in two blocks give the same amounts.
    DryWetMixer split;
    split.setWet (1.0f);
    auto amounts = wetAmounts (split, 3);
    const auto rest = wetAmounts (split, 5);
    amounts.insert (amounts.end(), rest.begin(), rest.end());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (amounts[(size_t) i], wet.getSample (0, i)) << i;
}
