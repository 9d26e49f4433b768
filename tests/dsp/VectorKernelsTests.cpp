#include "VectorPaths.h"
#include "dsp/VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST (VectorKernels, DelaysAreTheScalarFormulasOrLeftUndecided)
{
    // Per value: the oscillator value, the lower limit and the ratio of the limits; the special
    // values at the end stand for out-of-range limits.
    struct Sweep
    {
        const char* name;
        bool constant;
    };

    const Sweep sweeps[] = { { "limits gliding", false }, { "limits holding still", true } };
    const double sampleRate = 48000.0;
    const double maxDelay = 2400.0;

    const auto scalarDelay = [&] (float v, float minimum, float ratio)
    {
        const float frequency = minimum * std::pow (ratio, v);
        const double samples = sampleRate * (double) (1.0f / frequency);
        if (!(samples > 0.0))
            return 0;
        return samples < maxDelay ? (int) samples : (int) maxDelay;
    };

    forEachVectorPath (
        [&]
        {
            for (const auto& sweep : sweeps)
            {
                SCOPED_TRACE (sweep.name);
                std::vector<float> values, minimums, ratios;
                for (int i = 0; i < 100000; ++i)
                {
                    const auto fraction = [i] (double step) { return (float) std::fmod (i * step, 1.0); };
                    values.push_back (fraction (0.6180339887));
                    minimums.push_back (sweep.constant ? 20.0f : 20.0f + 1980.0f * fraction (0.1234567));
                    ratios.push_back (sweep.constant ? 1000.0f : std::exp2 (10.0f * fraction (0.3772156)));
                }

                if (!sweep.constant)
                {
                    const float inf = std::numeric_limits<float>::infinity();
                    const float nan = std::numeric_limits<float>::quiet_NaN();
                    for (float ratio : { 0.0f, -2.0f, inf, nan, 1.0e-30f, 1.0f })
                        for (float v : { 0.0f, 0.5f, 1.0f })
                        {
                            values.push_back (v);
                            minimums.push_back (100.0f);
                            ratios.push_back (ratio);
                        }
                    for (float minimum : { 0.0f, -5.0f, inf, nan })
                    {
                        values.push_back (0.5f);
                        minimums.push_back (minimum);
                        ratios.push_back (10.0f);
                    }
                }

                // Whole registers on either path, so that the loops take every value.
                while (values.size() % 4 != 0)
                {
                    values.push_back (0.25f);
                    minimums.push_back (100.0f);
                    ratios.push_back (10.0f);
                }

                const auto n = (int) values.size();
                const auto& kernels = VectorKernels::active();
                std::vector<double> exponents ((size_t) n), scales ((size_t) n);
                ASSERT_EQ (kernels.sweepFactors (minimums.data(),
                                                 ratios.data(),
                                                 sampleRate,
                                                 exponents.data(),
                                                 scales.data(),
                                                 sweep.constant ? 4 : n),
                           sweep.constant ? 4 : n);

                std::vector<int> delays ((size_t) n);
                bool someUndecided = false;
                ASSERT_EQ (kernels.delays (values.data(),
                                           delays.data(),
                                           n,
                                           exponents.data(),
                                           scales.data(),
                                           sweep.constant,
                                           maxDelay,
                                           1.0e-6,
                                           someUndecided),
                           n);

                int undecided = 0;
                for (size_t i = 0; i < values.size(); ++i)
                {
                    if (delays[i] < 0)
                    {
                        ASSERT_TRUE (someUndecided);
                        ++undecided;
                        continue;
                    }
                    ASSERT_EQ (delays[i], scalarDelay (values[i], minimums[i], ratios[i]))
                        << "v " << values[i] << ", minimum " << minimums[i] << ", ratio " << ratios[i];
                }

                // The vector result must settle almost every value for the path to be worth it.
                EXPECT_LT (undecided, n / 100);
            }
        });
}
