#pragma once

#include <emmintrin.h>

/** SIMD building blocks for the block passes of the signal units.

    Arithmetic uses the compiler's generic vector operators on SSE2 registers (two doubles), the
    baseline every x86-64 processor has. The polynomials are evaluated in double precision: their
    results are accurate well beyond single precision, which lets the callers prove, value by value,
    that rounding to float gives what the scalar library function would give, and fall back to that
    function in the rare cases where the proof fails.
*/
namespace SimdMath
{
using Doubles = __m128d;

inline Doubles splat (double x) noexcept { return _mm_set1_pd (x); }

/** mask ? a : b per lane, for a mask from a comparison (all bits set or clear); the baseline
    target has no blend instruction.
*/
inline Doubles select (Doubles mask, Doubles a, Doubles b) noexcept
{
    return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b));
}

inline Doubles minimum (Doubles a, Doubles b) noexcept { return _mm_min_pd (a, b); }
inline Doubles maximum (Doubles a, Doubles b) noexcept { return _mm_max_pd (a, b); }
inline Doubles absolute (Doubles x) noexcept { return _mm_andnot_pd (splat (-0.0), x); }

/** Nearest whole number (ties to even) for |x| < 2^51, by the classic add-and-subtract trick. */
inline Doubles roundToWhole (Doubles x) noexcept
{
    const auto shifter = splat (6755399441055744.0); // 1.5 * 2^52
    return (x + shifter) - shifter;
}

/** Four floats as two pairs of doubles, and back. */
inline void toDoubles (__m128 v, Doubles& low, Doubles& high) noexcept
{
    low = _mm_cvtps_pd (v);
    high = _mm_cvtps_pd (_mm_movehl_ps (v, v));
}

inline __m128 toFloats (Doubles low, Doubles high) noexcept
{
    return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
}

/** Truncates two pairs of doubles (inside the int range) to four ints. */
inline __m128i truncateToInts (Doubles low, Doubles high) noexcept
{
    return _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (low), _mm_cvttpd_epi32 (high));
}

/** sin(x) for |x| up to about 1e6, within about 1e-15 of the exact value. */
inline Doubles sine (Doubles x) noexcept
{
    // x = k pi + r with |r| <= pi/2; pi is split in three so that k pi is exact enough.
    const auto k = roundToWhole (x * splat (0.31830988618379067154));
    const auto r = ((x - k * splat (3.1415925025939941406)) - k * splat (1.5099578831723193e-7))
                   - k * splat (1.0780605716316238e-14);

    // sin(k pi + r) = (-1)^k sin(r); odd is 0 for even k and +-1 for odd k.
    const auto odd = k - splat (2.0) * roundToWhole (k * splat (0.5));
    const auto sign = splat (1.0) - splat (2.0) * odd * odd;

    // Taylor series to r^19, evaluated pairwise (Estrin) for a short dependency chain: the first
    // omitted term is below 3e-16 for |r| <= pi/2.
    const auto z = r * r;
    const auto z2 = z * z;
    const auto z4 = z2 * z2;
    const auto c01 = splat (1.0 / 6.0) - z * splat (1.0 / 120.0);
    const auto c23 = splat (1.0 / 5040.0) - z * splat (1.0 / 362880.0);
    const auto c45 = splat (1.0 / 39916800.0) - z * splat (1.0 / 6227020800.0);
    const auto c67 = splat (1.0 / 1307674368000.0) - z * splat (1.0 / 355687428096000.0);
    const auto c8 = splat (1.0 / 121645100408832000.0);
    const auto p = (c01 + z2 * c23) + z4 * ((c45 + z2 * c67) + z4 * c8);
    return sign * (r - r * z * p);
}

/** 2^x for |x| <= 1000, from a polynomial for e^y on |y| <= ln 2 / 2 given by its evaluator. */
template <typename Polynomial>
Doubles exp2With (Doubles x, Polynomial&& polynomial) noexcept
{
    x = minimum (maximum (x, splat (-1000.0)), splat (1000.0));

    const auto k = roundToWhole (x);
    const auto p = polynomial ((x - k) * splat (0.69314718055994530942));

    // 2^k built from its bit pattern: k + 1023 lands in the low mantissa bits of 2^52 + k + 1023.
    const auto twoTo52 = splat (4503599627370496.0);
    const auto biased =
        _mm_sub_epi64 (_mm_castpd_si128 (k + splat (1023.0) + twoTo52), _mm_castpd_si128 (twoTo52));
    return p * _mm_castsi128_pd (_mm_slli_epi64 (biased, 52));
}

/** 2^x for |x| <= 1000, within a few units of double rounding. */
inline Doubles exp2 (Doubles x) noexcept
{
    // Taylor series of e^y to y^12, pairwise: the first omitted term is below 2e-16.
    return exp2With (x,
                     [] (Doubles y)
                     {
                         const auto y2 = y * y;
                         const auto y4 = y2 * y2;
                         const auto y8 = y4 * y4;
                         const auto c01 = splat (1.0) + y;
                         const auto c23 = splat (1.0 / 2.0) + y * splat (1.0 / 6.0);
                         const auto c45 = splat (1.0 / 24.0) + y * splat (1.0 / 120.0);
                         const auto c67 = splat (1.0 / 720.0) + y * splat (1.0 / 5040.0);
                         const auto c89 = splat (1.0 / 40320.0) + y * splat (1.0 / 362880.0);
                         const auto c1011 = splat (1.0 / 3628800.0) + y * splat (1.0 / 39916800.0);
                         const auto c12 = splat (1.0 / 479001600.0);
                         return ((c01 + y2 * c23) + y4 * (c45 + y2 * c67))
                                + y8 * ((c89 + y2 * c1011) + y4 * c12);
                     });
}

/** 2^x for |x| <= 1000, within 6e-9 relative: enough where the caller allows a margin. */
inline Doubles exp2Coarse (Doubles x) noexcept
{
    // Taylor series of e^y to y^7, pairwise: the first omitted term is below 6e-9.
    return exp2With (x,
                     [] (Doubles y)
                     {
                         const auto y2 = y * y;
                         const auto y4 = y2 * y2;
                         const auto c01 = splat (1.0) + y;
                         const auto c23 = splat (1.0 / 2.0) + y * splat (1.0 / 6.0);
                         const auto c45 = splat (1.0 / 24.0) + y * splat (1.0 / 120.0);
                         const auto c67 = splat (1.0 / 720.0) + y * splat (1.0 / 5040.0);
                         return (c01 + y2 * c23) + y4 * (c45 + y2 * c67);
                     });
}

/** levels[i] = (float) ((std::sin (phases[i]) + 1.0) * 0.5), bit for bit, for every input. */
void sineLevels (const double* phases, float* levels, int numValues) noexcept;

/** cosines[i] and sines[i] of angles[i], each the exact value rounded to float (the library's
    single-precision cos and sin agree with that except in rare last-bit cases).
*/
void cosinesAndSines (const float* angles, float* cosines, float* sines, int numValues) noexcept;

/** samples[i] = tanh (samples[i]), within a unit of single-precision rounding of std::tanh. */
void tanhInPlace (float* samples, int numValues) noexcept;
} // namespace SimdMath
