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

/** delays[i] = min (trunc ((sampleRate / minimum) * 2^(-values[i] log2Ratio)), maxDelay), or -1
    where the value lies within the relative margin of a whole number of samples or of the cap (or
    is not a positive finite number), so that the caller can settle those few exactly. Returns
    whether there are any such.
*/
bool approximateDelays (const float* values,
                        int* delays,
                        int numValues,
                        double log2Ratio,
                        double scale,
                        double maxDelay,
                        double margin) noexcept;

/** Whether the AVX2 and FMA paths are in use. */
bool usesWideVectors() noexcept;

/** Turns the AVX2 and FMA paths off, or back on where the processor has them, so that tests can
    check the baseline on any machine. Not for use while audio is processed.
*/
void allowWideVectors (bool allowed) noexcept;
} // namespace SimdMath
