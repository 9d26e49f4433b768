/*
 * Tests FrequencyShifter: the rotation step prepare sets, the fade-out after a run of zero-shift
 * blocks and the exact pass-through after it, the fade back in, the wrapping of the rotation
 * angle, the spectrum of a shifted sine, the saturating idle count and recovery after a NaN shift.
 * Each block calls setShift and then process. Some tests run one shifter through several such
 * calls, where earlier blocks set the idle count, fade state and filter memory that later blocks
 * see. Internal state is read and set through UnitTestAccess.
 */
#include "UnitTestAccess.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Shared by fillSine, preparedShifter and the FFT bin arithmetic in levelAt, so all three must
// agree on it.
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// Fills the buffer with the next samples of a sine, continuing from sample index 'start'.
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, float amplitude, int start)
{
    // Sample values depend on the absolute index start + i, so calling this with start = block *
    // blockSize gives one continuous sine across blocks, with no jump at block edges. Both
    // channels get the same values.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch,
                              i,
                              amplitude
                                  * (float) std::sin (juce::MathConstants<double>::twoPi * frequency
                                                      * (start + i) / sampleRate));
}

FrequencyShifter preparedShifter()
{
    FrequencyShifter shifter;
    shifter.prepare ((float) sampleRate, 2);
    return shifter;
}

// Whether a block of a sine comes out unchanged.
bool passesUnchanged (FrequencyShifter& shifter, int startSample)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillSine (buffer, 440.0, 0.5f, startSample);
    const juce::AudioBuffer<float> input (buffer);
    shifter.process (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            if (buffer.getSample (ch, i) != input.getSample (ch, i))
                return false;
    return true;
}

// Runs zero-shift blocks until the shifter has faded out and stopped.
void makeSilent (FrequencyShifter& shifter)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Ten blocks are enough at 44.1 kHz: the idle count first passes the 2205-sample limit in the
    // fifth block (2560 > 2205). The fade then runs from sample 2048 to 4252, which lies inside
    // the ninth block.
    for (int block = 0; block < 10; ++block)
    {
        fillSine (buffer, 440.0, 0.5f, block * blockSize);
        shifter.setShift (0.0f);
        shifter.process (buffer);
    }
    ASSERT_TRUE (passesUnchanged (shifter, 10 * blockSize));
}
} // namespace

TEST (FrequencyShifter, PrepareSetsTheRotationStep)
{
    struct Case
    {
        float sampleRate;
        float phaseIncrement;
    };

    // Each value is 2 pi / sampleRate, for example 6.2831855 / 44100 = 0.000142476 and 6.2831855 /
    // 48000 = 0.000130900.
    const Case cases[] = { { 44100.0f, 0.000142476f }, { 48000.0f, 0.000130900f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        FrequencyShifter shifter;
        shifter.prepare (c.sampleRate, 2);
        EXPECT_NEAR (UnitTestAccess::phaseIncrement (shifter), c.phaseIncrement, 1.0e-9f);
    }
}

TEST (FrequencyShifter, ZeroShiftFadesOutAfterTheIdleLimitThenPassesTheInput)
{
    struct Case
    {
        float sampleRate;
        int fadeLength; // also the idle limit: 50 ms
        int firstFadedBlock;
    };

    // The fade-out starts with the first block that takes the idle count past the limit.
    const Case cases[] = { { 44100.0f, 2205, 4 }, { 48000.0f, 2400, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        FrequencyShifter shifter;
        shifter.prepare (c.sampleRate, 2);
        juce::AudioBuffer<float> buffer (2, blockSize);

        // Sample fadeStart + k has the mix (L - k) / L, so fadeStart + L - 1 is the last one touched.
        const int fadeStart = c.firstFadedBlock * blockSize;
        // At 44.1 kHz this is 2048 + 2205 - 1 = 4252. fadeStart itself still has mix 1 and
        // lastTouched has mix 1 / L, so both must differ from the input.
        const int lastTouched = fadeStart + c.fadeLength - 1;

        for (int block = 0; block < 12; ++block)
        {
            SCOPED_TRACE ("block " + std::to_string (block + 1));
            fillSine (buffer, 440.0, 0.5f, block * blockSize);
            const juce::AudioBuffer<float> input (buffer);

            shifter.setShift (0.0f);
            shifter.process (buffer);

            if (block < c.firstFadedBlock)
            {
                // Full contribution: the input plus 1.1 times a copy of about its own level.
                for (int ch = 0; ch < 2; ++ch)
                {
                    juce::AudioBuffer<float> difference (buffer);
                    difference.addFrom (ch, 0, input, ch, 0, blockSize, -1.0f);
                    EXPECT_GT (difference.getRMSLevel (ch, 0, blockSize),
                               0.8f * input.getRMSLevel (ch, 0, blockSize));
                }
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const int n = block * blockSize + i;
                    // Past the fade the mix is 0 and the output must be bit-identical to the
                    // input, not merely close to it.
                    if (n > lastTouched)
                    {
                        ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "sample " << n;
                    }
                    else if (n == lastTouched || n == fadeStart)
                    {
                        EXPECT_NE (buffer.getSample (ch, i), input.getSample (ch, i)) << "sample " << n;
                    }
                }
        }
    }
}

TEST (FrequencyShifter, NonZeroShiftWhileSilentFadesInFromZero)
{
    auto shifter = preparedShifter();
    makeSilent (shifter);

    juce::AudioBuffer<float> buffer (2, 1);
    for (int n = 0; n < 4; ++n)
    {
        buffer.setSample (0, 0, 0.5f);
        buffer.setSample (1, 0, -0.5f);
        shifter.setShift (8.0f);
        shifter.process (buffer);

        // 1 - remaining / length in single precision: good to one float step of 1.
        EXPECT_NEAR (UnitTestAccess::shiftMix (shifter), (float) n / 2205.0f, 6.0e-8f);
        if (n == 0)
        {
            EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
            EXPECT_EQ (buffer.getSample (1, 0), -0.5f);
        }
    }
    // A non-zero shift clears the idle count, so silence has to last a full idle limit again
    // before the next fade-out.
    EXPECT_EQ (UnitTestAccess::idleSamples (shifter), 0);
}

TEST (FrequencyShifter, RotationAngleWrapsIntoOneTurnInBothDirections)
{
    const float twoPi = 6.2831855f;
    // 8 Hz at 44.1 kHz turns by 0.00113981 rad per sample.
    const float afterOneBlock = blockSize * 0.00113981f;

    struct Case
    {
        float shift;
        float expectedAfterOneBlock;
    };

    const Case cases[] = { { 8.0f, afterOneBlock }, { -8.0f, twoPi - afterOneBlock } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shift);
        auto shifter = preparedShifter();
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();

        shifter.setShift (c.shift);
        shifter.process (buffer);
        EXPECT_NEAR (UnitTestAccess::rotationPhase (shifter), c.expectedAfterOneBlock, 1.0e-4f);

        for (int block = 0; block < 200; ++block)
        {
            shifter.process (buffer);
            ASSERT_GE (UnitTestAccess::rotationPhase (shifter), 0.0f);
            ASSERT_LE (UnitTestAccess::rotationPhase (shifter), twoPi);
        }
    }
}

TEST (FrequencyShifter, ShiftsASineUpwardsWithoutAMirrorImage)
{
    // 65536 points at 44.1 kHz give bins of about 0.673 Hz, so 8 Hz is roughly 12 bins. levelAt's
    // seven-bin search around each centre therefore keeps the input, the shifted tone and the
    // mirror apart. The first 100 blocks are discarded so that filter start-up does not leak into
    // the spectrum.
    constexpr int fftOrder = 16;
    constexpr int fftSize = 1 << fftOrder;
    constexpr int settleBlocks = 100;

    auto shifter = preparedShifter();
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<float> output;

    for (int block = 0; (int) output.size() < fftSize; ++block)
    {
        fillSine (buffer, 1000.0, 0.5f, block * blockSize);
        shifter.setShift (8.0f);
        shifter.process (buffer);
        if (block >= settleBlocks)
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    // The frequency-only transform works in place on a buffer of twice the FFT size. Only the
    // first fftSize samples are windowed; the zero-padded half is room for the transform.
    output.resize (2 * fftSize, 0.0f);
    juce::dsp::WindowingFunction<float> (fftSize, juce::dsp::WindowingFunction<float>::blackmanHarris, false)
        .multiplyWithWindowingTable (output.data(), fftSize);
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (output.data());

    // Peak level within the window's main lobe around a frequency.
    auto levelAt = [&] (double frequency)
    {
        // For example 1000 Hz maps to bin 1486, 1008 Hz to 1498 and 992 Hz to 1474.
        const int centre = (int) std::lround (frequency * fftSize / sampleRate);
        return *std::max_element (output.begin() + centre - 3, output.begin() + centre + 4);
    };

    const float input = levelAt (1000.0);
    const float shifted = levelAt (1008.0);
    const float mirror = levelAt (992.0);

    // The output is the input plus 1.1 times the shifted copy, which passed both filters near
    // 1 kHz, where each has 0.96 of its passband gain (1.920 of 2). A mirror at 992 Hz could only
    // come from the analysis filter's leakage at -1000 Hz (below 1e-4 of the passband), which the
    // rotation would move to -992 Hz.
    EXPECT_NEAR (shifted / input, 1.1f * 0.96f * 0.96f, 0.01f);
    EXPECT_LT (mirror / shifted, 1.0e-4f);
}

TEST (FrequencyShifter, IdleCountSaturatesInsteadOfOverflowing)
{
    auto shifter = preparedShifter();
    makeSilent (shifter);

    // One 512-sample block from here would go past INT_MAX. The count has to stop at INT_MAX and
    // stay there over three blocks while the shifter keeps passing its input.
    UnitTestAccess::idleSamples (shifter) = std::numeric_limits<int>::max() - 100;
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();

    for (int block = 0; block < 3; ++block)
    {
        shifter.setShift (0.0f);
        EXPECT_TRUE (passesUnchanged (shifter, block * blockSize));
        EXPECT_EQ (UnitTestAccess::idleSamples (shifter), std::numeric_limits<int>::max());
    }

    // setShift alone, without a process call, must already clear the saturated count.
    shifter.setShift (2.0f);
    EXPECT_EQ (UnitTestAccess::idleSamples (shifter), 0);
}

TEST (FrequencyShifter, OutputRecoversOnceANaNShiftIsANumberAgain)
{
    auto shifter = preparedShifter();
    juce::AudioBuffer<float> buffer (2, blockSize);

    fillSine (buffer, 1000.0, 0.5f, 0);
    shifter.setShift (std::numeric_limits<float>::quiet_NaN());
    shifter.process (buffer);
    // A NaN shift gives NaN output. The blocks below require every output to be finite once the
    // shift is a number again, so the NaN must not remain in the rotation angle or the filter
    // state.
    EXPECT_TRUE (std::isnan (buffer.getSample (0, blockSize - 1)));

    for (int block = 1; block < 3; ++block)
    {
        fillSine (buffer, 1000.0, 0.5f, block * blockSize);
        shifter.setShift (8.0f);
        shifter.process (buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)))
                    << "block " << block << ", sample " << i;
    }
}
