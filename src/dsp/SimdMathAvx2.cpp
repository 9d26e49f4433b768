// The AVX2 and FMA build of SimdMath's loops (this file alone is compiled with -mavx2 -mfma; see
// SimdMath.cpp for the dispatch and SimdMathKernels.h for the loops).

#include "dsp/SimdMathKernels.h"

namespace SimdMathAvx2
{
using Wide = Kernels<Avx2>;

int sineLevels (const double* phases, float* levels, int numValues) noexcept
{
    return Wide::sineLevels (phases, levels, numValues);
}

int cosinesAndSines (const float* angles, float* cosines, float* sines, int numValues) noexcept
{
    return Wide::cosinesAndSines (angles, cosines, sines, numValues);
}

int hyperbolicTangents (float* samples, int numValues) noexcept
{
    return Wide::hyperbolicTangents (samples, numValues);
}

int delays (const float* values,
            int* delays,
            int numValues,
            double log2Ratio,
            double scale,
            double maxDelay,
            double margin) noexcept
{
    return Wide::delays (values, delays, numValues, log2Ratio, scale, maxDelay, margin);
}
} // namespace SimdMathAvx2
