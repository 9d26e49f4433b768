#include "TestSignals.h"
#include "UnitTestAccess.h"
#include "VectorPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// FrequencyShifter runs its filters a channel pair and a run of samples at a time and sums the
// filter sections pairwise. These tests hold it against a plain shifter written straight from the
// algorithm, one sample and one channel at a time through the filters' per-sample calls, with the
// library's cosine and sine.
namespace
{
class ReferenceShifter
{
public:
    void prepare (float sampleRate, int numChannels)
    {
        analysis.prepare (sampleRate, numChannels, 2.0f);
        synthesis.prepare (sampleRate, numChannels, 1.0f);
        phaseIncrement = 6.2831855f / sampleRate;
        fadeLength = idleLimit = (int) (sampleRate * 0.05f);
        mix = 1.0f;
        fadeInRemaining = fadeOutRemaining = idleSamples = 0;
        bypassed = false;
    }

    void process (juce::AudioBuffer<float>& buffer, float shiftHz)
    {
        const float step = shiftHz * phaseIncrement;

        if (shiftHz != 0.0f)
        {
            idleSamples = 0;
            if (bypassed)
            {
                bypassed = false;
                fadeInRemaining = fadeLength;
                fadeOutRemaining = 0;
            }
        }
        else if ((idleSamples += buffer.getNumSamples()) > idleLimit && !bypassed)
        {
            bypassed = true;
            fadeOutRemaining = fadeLength;
            fadeInRemaining = 0;
        }

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (fadeInRemaining > 0)
                mix = 1.0f - (float) fadeInRemaining-- / (float) fadeLength;
            else if (fadeOutRemaining > 0)
                mix = (float) fadeOutRemaining-- / (float) fadeLength;
            else
                mix = bypassed ? 0.0f : 1.0f;

            if (mix > 0.0f)
            {
                const float c = std::cos (phase);
                const float s = std::sin (phase);
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                {
                    const float x = buffer.getSample (ch, i);
                    const auto a = analysis.process (x, ch);
                    const std::complex<float> r{ c * a.real() - s * a.imag(), s * a.real() + c * a.imag() };
                    const float y = synthesis.processComplex (r, ch).real();
                    buffer.setSample (ch, i, (y * 1.1f + x) * mix + (1.0f - mix) * x);
                }
            }

            phase += step;
        }

        phase -= std::floor (phase * 0.15915494f) * 6.2831855f;
    }

private:
    HilbertFilter analysis, synthesis;
    float phaseIncrement = 0.0f, phase = 0.0f, mix = 0.0f;
    int fadeLength = 0, idleLimit = 0, fadeInRemaining = 0, fadeOutRemaining = 0, idleSamples = 0;
    bool bypassed = false;
};

struct Scenario
{
    const char* name;
    float sampleRate;
    int channels;
    int blockSize;
    std::vector<float> shifts; // one per block
};

std::vector<float> repeated (std::initializer_list<std::pair<float, int>> runs)
{
    std::vector<float> shifts;
    for (const auto& [hz, count] : runs)
        shifts.insert (shifts.end(), (size_t) count, hz);
    return shifts;
}

const Scenario scenarios[] = {
    { "steady upward shift", 48000.0f, 2, 512, repeated ({ { 3.0f, 200 } }) },
    { "downward shift, odd block size", 44100.0f, 2, 333, repeated ({ { -8.0f, 250 } }) },
    { "fade out, silence, fade back in",
      96000.0f,
      2,
      300,
      repeated ({ { 5.0f, 40 }, { 0.0f, 80 }, { -2.0f, 80 } }) },
    { "three channels: a pair and a single one", 44100.0f, 3, 64, repeated ({ { 7.5f, 300 } }) },
};
} // namespace

TEST (FrequencyShifterEquivalence, MatchesThePlainPerSampleShifterWithinFloatRounding)
{
    forEachVectorPath (
        [&]
        {
            for (const auto& s : scenarios)
            {
                SCOPED_TRACE (s.name);
                FrequencyShifter shifter;
                ReferenceShifter reference;
                shifter.prepare (s.sampleRate, s.channels);
                reference.prepare (s.sampleRate, s.channels);

                double squaredError = 0.0, squaredSignal = 0.0;
                float maxError = 0.0f;

                for (size_t block = 0; block < s.shifts.size(); ++block)
                {
                    auto buffer = noiseBuffer (s.channels, s.blockSize, 0.5f, (unsigned) block + 11);
                    auto expected = buffer;
                    shifter.setShift (s.shifts[block]);
                    shifter.process (buffer);
                    reference.process (expected, s.shifts[block]);

                    for (int ch = 0; ch < s.channels; ++ch)
                        for (int i = 0; i < s.blockSize; ++i)
                        {
                            const float error = buffer.getSample (ch, i) - expected.getSample (ch, i);
                            maxError = std::max (maxError, std::abs (error));
                            squaredError += (double) error * error;
                            squaredSignal += (double) expected.getSample (ch, i) * expected.getSample (ch, i);
                        }
                }

                // Only the order in which the twelve sections are summed (and the last bit of a few
                // cosines and sines) differs. Either order rounds each sum to within a few float steps
                // (6e-8 each) of the exact one, and the poles, though close to the unit circle, do not
                // let those steps build up: the outputs (up to about 1 in size) agree to a few steps.
                EXPECT_LT (maxError, 2.0e-6f);
                EXPECT_LT (std::sqrt (squaredError / squaredSignal), 5.0e-7);
            }
        });
}
