#include "HostTestSupport.h"

#include "host/TestSignals.h"

#include <gtest/gtest.h>

// Audio through the host. The suite HostAudioEngine holds the checks that only the full signal
// chain can pass (a pass-through processBlock fails them); the others hold for any correct
// processBlock, including a pass-through one.

namespace
{
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int fromSample)
{
    auto result = 0.0f;

    for (int channel = 0; channel < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++channel)
        for (int i = fromSample; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            result = juce::jmax (result, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

    return result;
}

// The largest amount by which |output| exceeds limit + slope * |input| from fromSample on.
float worstExcess (const juce::AudioBuffer<float>& output,
                   const juce::AudioBuffer<float>& input,
                   float limit,
                   float slope,
                   int fromSample)
{
    auto worst = -std::numeric_limits<float>::infinity();

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = fromSample; i < output.getNumSamples(); ++i)
            worst = juce::jmax (worst,
                                std::abs (output.getSample (channel, i))
                                    - (limit + slope * std::abs (input.getSample (channel, i))));

    return worst;
}

// The dry/wet glide has a time constant of 441 samples at every rate; after 50 of them the
// wet amount equals its target to float precision.
constexpr int settledAfter = 441 * 50;

juce::AudioBuffer<float> renderWithTempo (bool sync, double bpm, const juce::AudioBuffer<float>& input)
{
    juce::String error;
    auto host = hosttest::loadPlugin (error);

    if (host == nullptr)
    {
        ADD_FAILURE() << error;
        return {};
    }

    host->setNormalised ("SYNC", sync ? 1.0f : 0.0f);
    host->setFromText ("RATE_SYNC", "1/16");
    host->setFromText ("VULMS", "5");
    host->setFromText ("FEED", "0.5");
    host->setFromText ("MIN", "100");
    host->setFromText ("MAX", "2000");
    host->getPlayHead().setTempo (bpm);
    host->getPlayHead().setPlaying (true);
    return host->render (input);
}

// How far apart two renders of the same noise come out at 120 and at 60 bpm.
float differenceBetweenTempos (bool sync)
{
    const auto input = TestSignals::whiteNoise (2, 24000, 0.5f);
    const auto at120 = renderWithTempo (sync, 120.0, input);
    const auto at60 = renderWithTempo (sync, 60.0, input);

    if (at120.getNumSamples() != input.getNumSamples() || at60.getNumSamples() != input.getNumSamples())
        return std::numeric_limits<float>::quiet_NaN();

    return maxDifference (at120, at60, 0);
}
} // namespace

TEST (HostAudioEngine, DefaultsKeepLoudNoiseWithinFullScale)
{
    LOAD_PLUGIN_OR_FAIL (host);
    const auto input = TestSignals::whiteNoise (2, 48000, 4.0f);
    const auto output = host->render (input);

    ASSERT_TRUE (allFinite (output));
    // While the wet amount glides from its initial half to full, the output is a blend of the
    // dry input and the saturated wet signal; once it has settled only the wet signal is left.
    EXPECT_LE (worstExcess (output, input, 1.0f, 1.0f, 0), 1e-4f);
    EXPECT_LE (worstExcess (output, input, 1.0f, 0.0f, settledAfter), 1e-6f);
}

TEST (HostAudioEngine, SyncedRatesFollowTheHostTempo) { EXPECT_GT (differenceBetweenTempos (true), 1e-2f); }

TEST (HostAudio, FreeRatesIgnoreTheHostTempo) { EXPECT_EQ (differenceBetweenTempos (false), 0.0f); }

TEST (HostAudio, DryWetZeroSettlesToTheDryInput)
{
    LOAD_PLUGIN_OR_FAIL (host);
    host->setFromText ("DRYWET", "0");
    host->setFromText ("VULMS", "5");
    host->setFromText ("FEED", "0.9");

    const auto input = TestSignals::whiteNoise (2, 48000, 0.5f);
    const auto output = host->render (input);

    ASSERT_TRUE (allFinite (output));
    EXPECT_LE (maxDifference (output, input, settledAfter), 1e-6f);
}

TEST (HostAudio, HostBypassPassesTheInputUnchanged)
{
    LOAD_PLUGIN_OR_FAIL (host);
    host->setFromText ("VULMS", "5");
    host->getInstance().getBypassParameter()->setValue (1.0f);

    const auto input = TestSignals::whiteNoise (2, 4800, 0.5f);
    EXPECT_EQ (maxDifference (host->render (input), input, 0), 0.0f);
}

// A VST3 host may switch the input bus off whatever the plug-in's layout check says (JUCE's client
// allows it); the plug-in then sees silence on its input and must still produce sound output.
TEST (HostAudio, DisabledInputBusStillGivesFiniteOutput)
{
    LOAD_PLUGIN_OR_FAIL (host);
    host->setFromText ("VULMS", "5");
    host->setFromText ("FEED", "0.95");
    host->prepare (48000.0, 512, juce::AudioChannelSet::disabled());

    ASSERT_EQ (host->getInstance().getTotalNumInputChannels(), 0);
    ASSERT_EQ (host->getInstance().getTotalNumOutputChannels(), 2);

    const auto input = TestSignals::whiteNoise (2, 24000, 0.5f);
    const auto output = host->render (input);

    ASSERT_TRUE (allFinite (output));
    EXPECT_LE (output.getMagnitude (0, output.getNumSamples()), 1.0f);
}

// The harshest settings at every supported rate and block size, with empty blocks in between:
// the output stays finite and, for input within full scale, within full scale.
struct ExtremeCase
{
    double sampleRate;
    float sign;
};

class HostAudioExtremes : public ::testing::TestWithParam<ExtremeCase>
{
};

TEST_P (HostAudioExtremes, StayFiniteAtEveryBlockSize)
{
    const auto [sampleRate, sign] = GetParam();
    const auto numSamples = (int) (sampleRate / 4);
    const auto input = TestSignals::whiteNoise (2, numSamples, 1.0f);

    for (const auto blockSize : { 1, 17, 64, 512, 4096 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        LOAD_PLUGIN_OR_FAIL (host, sampleRate, blockSize);
        host->setFromText ("FEED", juce::String (0.95f * sign));
        host->setFromText ("VULMAGE", juce::String (8.0f * sign));
        host->setFromText ("VULMS", "5");
        host->setFromText ("MIN", "20");
        host->setFromText ("MAX", "20");

        juce::AudioBuffer<float> empty (2, 0);
        juce::AudioBuffer<float> output (2, numSamples);
        juce::AudioBuffer<float> block (2, blockSize);
        host->processBlock (empty);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto length = juce::jmin (blockSize, numSamples - start);
            block.setSize (2, length, false, false, true);

            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, input, channel, start, length);

            host->processBlock (block);

            if (start == 0)
                host->processBlock (empty);

            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, block, channel, 0, length);
        }

        ASSERT_TRUE (allFinite (output));
        EXPECT_LE (worstExcess (output, input, 1.0f, 0.0f, 0), 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          HostAudioExtremes,
                          ::testing::Values (ExtremeCase{ 22050.0, 1.0f },
                                             ExtremeCase{ 22050.0, -1.0f },
                                             ExtremeCase{ 44100.0, 1.0f },
                                             ExtremeCase{ 44100.0, -1.0f },
                                             ExtremeCase{ 48000.0, 1.0f },
                                             ExtremeCase{ 48000.0, -1.0f },
                                             ExtremeCase{ 88200.0, 1.0f },
                                             ExtremeCase{ 88200.0, -1.0f },
                                             ExtremeCase{ 96000.0, 1.0f },
                                             ExtremeCase{ 96000.0, -1.0f },
                                             ExtremeCase{ 192000.0, 1.0f },
                                             ExtremeCase{ 192000.0, -1.0f }),
                          [] (const auto& info) {
                              return std::to_string ((int) info.param.sampleRate)
                                     + (info.param.sign > 0 ? "Positive" : "Negative");
                          });
