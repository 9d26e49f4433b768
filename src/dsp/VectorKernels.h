#pragma once

#include "dsp/HilbertFilter.h"

/** The one place that picks the instruction set: a table of the signal units' vector loops.

    The loops are written once over a register type (VectorKernelBodies.h) and built twice: for the
    SSE2 baseline that every x86-64 processor has, and for AVX2 with FMA. The table for the
    processor is chosen once while the library loads; units call active() and never test the
    instruction set themselves.

    Each loop that works through an array handles whole registers and returns how many values it
    did; the caller finishes the rest with its plain code.
*/
struct VectorKernels
{
    /** levels[i] = (float) ((std::sin (phases[i]) + 1.0) * 0.5), bit for bit. */
    int (*sineLevels) (const double* phases, float* levels, int numValues) noexcept;

    /** The cosine and sine of each angle, each the exact value rounded to float; stops at the first
        register with an angle out of the range a running rotation reaches.
    */
    int (*cosinesAndSines) (const float* angles, float* cosines, float* sines, int numValues) noexcept;

    /** tanh of each sample in place, within one float step of the exact value. */
    int (*hyperbolicTangents) (float* samples, int numValues) noexcept;

    /** sums[i] = offsets[i] + (phase + i step), wrapped once at wrap. Exact only where every sum is
        (the caller checks that), and then equal to stepping the phase one addition at a time.
    */
    int (*phaseSums) (double phase,
                      double step,
                      double wrap,
                      const float* offsets,
                      double* sums,
                      int numValues) noexcept;

    /** For a sweep from minimums[i] up to ratios[i] times that: exponents[i] = -log2 ratios[i]
        within 1e-12 and scales[i] = sampleRate / minimums[i] within 1e-13 relative. Limits out of
        range give values that delays() leaves undecided, or that yield the scalar delay.
    */
    int (*sweepFactors) (const float* minimums,
                         const float* ratios,
                         double sampleRate,
                         double* exponents,
                         double* scales,
                         int numValues) noexcept;

    /** delays[i] = min (trunc (scales[i] 2^(values[i] exponents[i])), maxDelay), with only the first
        exponent and scale read when sweepIsConstant; -1 (and undecided set) where a whole number of
        samples or the cap lies within the relative margin, or the value is not a positive finite
        number, so that the caller settles those few exactly.
    */
    int (*delays) (const float* values,
                   int* delays,
                   int numValues,
                   const double* exponents,
                   const double* scales,
                   bool sweepIsConstant,
                   double maxDelay,
                   double margin,
                   bool& undecided) noexcept;

    /** HilbertFilter::processPair: real input for channels a and b, output interleaved as
        [re a, im a, re b, im b] per sample.
    */
    void (*analyticPair) (const HilbertFilter::ChannelPair& pair,
                          const float* first,
                          const float* second,
                          float* output,
                          int numSamples) noexcept;

    /** HilbertFilter::processComplexPairToReal: input interleaved as analyticPair writes it, only
        the real parts of the outputs kept.
    */
    void (*realPartsOfComplexPair) (const HilbertFilter::ChannelPair& pair,
                                    const float* input,
                                    float* first,
                                    float* second,
                                    int numSamples) noexcept;

    /** The table in use: AVX2 with FMA where the processor has both and they are allowed. */
    static const VectorKernels& active() noexcept;

    /** The SSE2 table, which finishes in narrower registers what a wider table leaves over. */
    static const VectorKernels& baseline() noexcept;

    static bool usesWideVectors() noexcept;

    /** Turns the AVX2 table off, or back on where the processor has it, so that tests and
        benchmarks can run the baseline on any machine. Not for use while audio is processed.
    */
    static void allowWideVectors (bool allowed) noexcept;

    // One per build of VectorKernelBodies.h; sse2 is always there, avx2 only on x86-64 builds.
    static const VectorKernels sse2;
    static const VectorKernels avx2;
};
