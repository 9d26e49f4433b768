#include "VectorPaths.h"
#include "dsp/SimdMath.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <vector>

TEST (SimdMath, SineLevelsEqualTheLibrarysRoundedSine)
{
    forEachVectorPath (
        [&]
        {
            // Phases across the range the voice produces (two turns plus any offset), including the
            // troughs, where the level's float steps are finest.
            std::vector<double> phases;
            for (int i = 0; i < 200000; ++i)
                phases.push_back (-7.0 + 21.0 * i / 200000.0);
            for (double trough :
                 { -0.5 * juce::MathConstants<double>::pi, 1.5 * juce::MathConstants<double>::pi })
                for (int i = -500; i <= 500; ++i)
                    phases.push_back (trough + i * 1.0e-9);
            phases.push_back (std::numeric_limits<double>::quiet_NaN());
            phases.push_back (1.0e9);

            std::vector<float> levels (phases.size());
            SimdMath::sineLevels (phases.data(), levels.data(), (int) phases.size());

            for (size_t i = 0; i < phases.size(); ++i)
            {
                const auto expected = (float) ((std::sin (phases[i]) + 1.0) * 0.5);
                if (std::isnan (expected))
                    ASSERT_TRUE (std::isnan (levels[i]));
                else
                    ASSERT_EQ (levels[i], expected) << "phase " << phases[i];
            }
        });
}

TEST (SimdMath, TanhIsTheExactValueRoundedToFloat)
{
    forEachVectorPath (
        [&]
        {
            // Dense over the range where tanh is not yet 1 in single precision, sparse beyond, plus the
            // special values; block lengths that leave a partial vector at the end.
            std::vector<float> inputs;
            for (int i = -200000; i <= 200000; ++i)
                inputs.push_back ((float) i * 5.0e-5f);
            for (float x : { 1.0e-30f, -1.0e-7f, 0.0625f, -0.0625f, 9.5f, -30.0f, 1.0e30f })
                inputs.push_back (x);
            for (float x :
                 { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
                inputs.push_back (x);
            inputs.push_back (std::numeric_limits<float>::quiet_NaN());

            for (size_t length : { inputs.size(), inputs.size() - 1, inputs.size() - 2, (size_t) 3 })
            {
                auto outputs = inputs;
                SimdMath::tanhInPlace (outputs.data(), (int) length);

                for (size_t i = 0; i < length; ++i)
                {
                    // The double-precision tanh rounded once; the library's own single-precision tanh is
                    // itself up to two float steps away from this in places.
                    const auto expected = (float) std::tanh ((double) inputs[i]);
                    if (std::isnan (expected))
                    {
                        ASSERT_TRUE (std::isnan (outputs[i]));
                        continue;
                    }

                    // At most one float step, where the exact value lies almost halfway between two floats.
                    ASSERT_LE (std::abs (outputs[i] - expected),
                               std::nextafter (std::abs (expected), 2.0f) - std::abs (expected))
                        << "x = " << inputs[i];
                }
            }
        });
}
