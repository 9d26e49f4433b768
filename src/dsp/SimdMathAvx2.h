#pragma once

#include "dsp/SimdMath.h"

/*  The entry points compiled for AVX2 with FMA (SimdMathAvx2.cpp). Only SimdMath and HilbertFilter
    call them, and only when SimdMath::usesWideVectors() says the processor has both. Each loop
    handles whole registers and returns how many values it did; the caller finishes the rest.
*/
namespace SimdMathAvx2
{
int sineLevels (const double* phases, float* levels, int numValues) noexcept;
int cosinesAndSines (const float* angles, float* cosines, float* sines, int numValues) noexcept;
int hyperbolicTangents (float* samples, int numValues) noexcept;
int sweepFactors (const float* minimums,
                  const float* ratios,
                  double sampleRate,
                  double* exponents,
                  double* scales,
                  int numValues) noexcept;
int delays (const float* values,
            int* delays,
            int numValues,
            const SimdMath::DelaySweep& sweep,
            double margin,
            bool& undecided) noexcept;
} // namespace SimdMathAvx2

/*  HilbertFilter::processPair and processComplexPairToReal on raw banks: twelve real parts followed
    by twelve imaginary parts each, for the poles, the coefficients and the two channels' states.
*/
namespace HilbertFilterAvx2
{
void processPair (const float* poles,
                  const float* coefficients,
                  float direct,
                  float* bankA,
                  float* bankB,
                  const float* first,
                  const float* second,
                  float* output,
                  int numSamples) noexcept;

void processComplexPairToReal (const float* poles,
                               const float* coefficients,
                               float direct,
                               float* bankA,
                               float* bankB,
                               const float* input,
                               float* first,
                               float* second,
                               int numSamples) noexcept;
} // namespace HilbertFilterAvx2
