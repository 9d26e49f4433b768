#pragma once

/** Block versions of the transcendental functions the signal units spend their time in.

    Each works through an array with the vector loops in use (VectorKernels). Where a unit's results
    must stay exactly those of the scalar library function, the function says so and keeps that
    promise on every path.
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
} // namespace SimdMath
