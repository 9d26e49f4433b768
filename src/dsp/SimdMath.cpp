#include "dsp/SimdMath.h"

#include "dsp/SimdMathAvx2.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include "dsp/SimdMathKernels.h"
#endif

namespace SimdMath
{
namespace
{
    // Decided once while the library loads, so the audio thread never waits on an initialisation.
    const bool wideVectorsSupported = []
    {
#if VULMER_WIDE_KERNELS
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
        return false;
#endif
    }();

    bool wideVectors = wideVectorsSupported;

#if defined(__SSE2__)
    using Baseline = Kernels<Sse2>;
#else
    // Without SSE2 the loops handle nothing and every value takes the scalar path after them.
    struct Baseline
    {
        static int sineLevels (const double*, float*, int) noexcept { return 0; }
        static int cosinesAndSines (const float*, float*, float*, int) noexcept { return 0; }
        static int hyperbolicTangents (float*, int) noexcept { return 0; }
        static int sweepFactors (const float*, const float*, double, double*, double*, int) noexcept
        {
            return 0;
        }
        static int delays (const float*, int*, int, const DelaySweep&, double, bool&) noexcept { return 0; }
    };
#endif
} // namespace

bool usesWideVectors() noexcept { return wideVectors; }

void allowWideVectors (bool allowed) noexcept { wideVectors = allowed && wideVectorsSupported; }

void sineLevels (const double* phases, float* levels, int numValues) noexcept
{
#if VULMER_WIDE_KERNELS
    int done = wideVectors ? SimdMathAvx2::sineLevels (phases, levels, numValues) : 0;
#else
    int done = 0;
#endif
    done += Baseline::sineLevels (phases + done, levels + done, numValues - done);

    for (int i = done; i < numValues; ++i)
        levels[i] = (float) ((std::sin (phases[i]) + 1.0) * 0.5);
}

void cosinesAndSines (const float* angles, float* cosines, float* sines, int numValues) noexcept
{
#if VULMER_WIDE_KERNELS
    int done = wideVectors ? SimdMathAvx2::cosinesAndSines (angles, cosines, sines, numValues) : 0;
#else
    int done = 0;
#endif
    done += Baseline::cosinesAndSines (angles + done, cosines + done, sines + done, numValues - done);

    for (int i = done; i < numValues; ++i)
    {
        cosines[i] = (float) std::cos ((double) angles[i]);
        sines[i] = (float) std::sin ((double) angles[i]);
    }
}

void tanhInPlace (float* samples, int numValues) noexcept
{
#if VULMER_WIDE_KERNELS
    int done = wideVectors ? SimdMathAvx2::hyperbolicTangents (samples, numValues) : 0;
#else
    int done = 0;
#endif
    done += Baseline::hyperbolicTangents (samples + done, numValues - done);

#if defined(__SSE2__)
    // The last odd sample goes through a zero-padded register, which keeps its rounding the
    // same as its neighbours'.
    if (done < numValues)
    {
        float tail[Sse2::lanes] = {};
        std::memcpy (tail, samples + done, sizeof (float) * (size_t) (numValues - done));
        Baseline::hyperbolicTangents (tail, Sse2::lanes);
        std::memcpy (samples + done, tail, sizeof (float) * (size_t) (numValues - done));
    }
#else
    for (int i = done; i < numValues; ++i)
        samples[i] = std::tanh (samples[i]);
#endif
}

void sweepFactors (const float* minimums,
                   const float* ratios,
                   double sampleRate,
                   double* exponents,
                   double* scales,
                   int numValues) noexcept
{
#if VULMER_WIDE_KERNELS
    int done = wideVectors
                   ? SimdMathAvx2::sweepFactors (minimums, ratios, sampleRate, exponents, scales, numValues)
                   : 0;
#else
    int done = 0;
#endif
    done += Baseline::sweepFactors (
        minimums + done, ratios + done, sampleRate, exponents + done, scales + done, numValues - done);

    for (int i = done; i < numValues; ++i)
    {
        exponents[i] = -std::log2 ((double) ratios[i]);
        scales[i] = sampleRate / (double) minimums[i];
    }
}

bool approximateDelays (const float* values,
                        int* delays,
                        int numValues,
                        const DelaySweep& sweep,
                        double margin) noexcept
{
    bool undecided = false;
    int done = 0;
#if VULMER_WIDE_KERNELS
    if (wideVectors)
        done = SimdMathAvx2::delays (values, delays, numValues, sweep, margin, undecided);
#endif
    auto rest = sweep;
    if (!rest.constant)
    {
        rest.exponents += done;
        rest.scales += done;
    }
    done += Baseline::delays (values + done, delays + done, numValues - done, rest, margin, undecided);

    for (int i = done; i < numValues; ++i)
        delays[i] = -1;

    return undecided || done < numValues;
}
} // namespace SimdMath
