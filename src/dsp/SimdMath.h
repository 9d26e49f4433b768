#pragma once

/** Block versions of the transcendental functions the signal units spend their time in.

    Each works through an array in SIMD registers, with AVX2 and FMA where the processor has them
    (checked once at start-up) and the SSE2 baseline otherwise. Where a unit's results must stay
    exactly those of the scalar library function, the function says so and keeps that promise on
    both paths.
*/
namespace SimdMath
{
/** levels[i] = (float) ((std::sin (phases[i]) + 1.0) * 0.5), bit for bit, for every input. */
void sineLevels (const double* phases, float* levels, int numValues) noexcept;

/** cosines[i] and sines[i] of angles[i], each the exact value rounded to float (the library's
    single-precision cos and sin agree with that except in rare last-bit cases).
*/
void cosinesAndSines (const float* angles, float* cosines, float* sines, int numValues) noexcept;

/** samples[i] = tanh (samples[i]), within one float step of the exact value (as is the library's
    own single-precision tanh, which is up to two steps away in places).
*/
void tanhInPlace (float* samples, int numValues) noexcept;

/** The sweep that delays follow: per value i, the delay is scales[i] * 2^(v exponents[i]) samples
    for the oscillator value v, capped at maxDelay. Where the sweep limits hold still, every entry
    equals the first and only the first is read (constant).
*/
struct DelaySweep
{
    const double* exponents;
    const double* scales;
    bool constant;
    double maxDelay;
};

/** The sweep of a comb whose lower limit is minimums[i] and whose upper limit is ratios[i] times
    that: exponents[i] = -log2 ratios[i] within 1e-12 and scales[i] = sampleRate / minimums[i]
    within 1e-13 relative. Limits out of range (not positive, finite and normal) give values that
    approximateDelays leaves undecided, or that yield the scalar formula's delay.
*/
void sweepFactors (const float* minimums,
                   const float* ratios,
                   double sampleRate,
                   double* exponents,
                   double* scales,
                   int numValues) noexcept;

/** delays[i] = min (trunc (scales[i] * 2^(values[i] exponents[i])), maxDelay), or -1 where the
    value lies within the relative margin of a whole number of samples or of the cap (or is not a
    positive finite number), so that the caller can settle those few exactly. Returns whether
    there are any such.
*/
bool approximateDelays (const float* values,
                        int* delays,
                        int numValues,
                        const DelaySweep& sweep,
                        double margin) noexcept;

/** Whether the AVX2 and FMA paths are in use. */
bool usesWideVectors() noexcept;

/** Turns the AVX2 and FMA paths off, or back on where the processor has them, so that tests can
    check the baseline on any machine. Not for use while audio is processed.
*/
void allowWideVectors (bool allowed) noexcept;
} // namespace SimdMath
