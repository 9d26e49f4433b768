#pragma once

#include "dsp/SimdMath.h"

#include <immintrin.h>

#include <cmath>

/*  The loops behind SimdMath, written once over a small set of register operations and compiled
    twice: with the SSE2 baseline in SimdMath.cpp and for AVX2 with FMA in SimdMathAvx2.cpp.

    Everything here has internal linkage: each of the two files must keep its own copies, compiled
    for its own instruction set, so that the linker can never hand an AVX2 copy to the baseline
    path. Only those two files include this header.

    The polynomials run in double precision and are accurate well beyond single precision, which
    lets the loops prove, value by value, that rounding to float gives what the scalar library
    function would give, and fall back to that function in the rare lanes where the proof fails.
*/
namespace
{
/** Two doubles per register: every x86-64 processor. */
struct Sse2
{
    using Doubles = __m128d;
    static constexpr int lanes = 2;

    static Doubles splat (double x) noexcept { return _mm_set1_pd (x); }
    static Doubles load (const double* p) noexcept { return _mm_loadu_pd (p); }
    static void store (double* p, Doubles v) noexcept { _mm_storeu_pd (p, v); }

    static Doubles loadFloats (const float* p) noexcept
    {
        return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) p)));
    }

    static void storeFloats (float* p, Doubles v) noexcept
    {
        _mm_storel_epi64 ((__m128i*) p, _mm_castps_si128 (_mm_cvtpd_ps (v)));
    }

    /** Whether a and b round to different floats in any lane (NaN lanes always differ). */
    static bool roundDifferently (Doubles a, Doubles b) noexcept
    {
        return (_mm_movemask_ps (_mm_cmpneq_ps (_mm_cvtpd_ps (a), _mm_cvtpd_ps (b))) & 0x3) != 0;
    }

    static void storeTruncated (int* p, Doubles v) noexcept
    {
        _mm_storel_epi64 ((__m128i*) p, _mm_cvttpd_epi32 (v));
    }

    static bool truncateDifferently (Doubles a, Doubles b) noexcept
    {
        const auto equal = _mm_cmpeq_epi32 (_mm_cvttpd_epi32 (a), _mm_cvttpd_epi32 (b));
        return (_mm_movemask_epi8 (equal) & 0xff) != 0xff;
    }

    static Doubles select (Doubles mask, Doubles a, Doubles b) noexcept
    {
        return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b));
    }

    static Doubles bitAnd (Doubles a, Doubles b) noexcept { return _mm_and_pd (a, b); }
    static Doubles bitOr (Doubles a, Doubles b) noexcept { return _mm_or_pd (a, b); }
    static Doubles minimum (Doubles a, Doubles b) noexcept { return _mm_min_pd (a, b); }
    static Doubles maximum (Doubles a, Doubles b) noexcept { return _mm_max_pd (a, b); }
    static Doubles absolute (Doubles x) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), x); }
    static Doubles lessThan (Doubles a, Doubles b) noexcept { return _mm_cmplt_pd (a, b); }
    static Doubles lessOrEqual (Doubles a, Doubles b) noexcept { return _mm_cmple_pd (a, b); }
    static Doubles greaterThan (Doubles a, Doubles b) noexcept { return _mm_cmpgt_pd (a, b); }
    static Doubles isNaN (Doubles x) noexcept { return _mm_cmpunord_pd (x, x); }

    /** The integer k (|k| < 2^51, given as k + 2^52 as a double) as the bits of 2^(k - 1023). */
    static Doubles powerOfTwoFromBiased (Doubles biasedPlusTwoTo52) noexcept
    {
        const auto bits = _mm_sub_epi64 (_mm_castpd_si128 (biasedPlusTwoTo52),
                                         _mm_castpd_si128 (splat (4503599627370496.0)));
        return _mm_castsi128_pd (_mm_slli_epi64 (bits, 52));
    }

    /** 1 / x to about 12 bits, by way of single precision (so 0, infinities and NaN for the
        values outside its range).
    */
    static Doubles reciprocalEstimate (Doubles x) noexcept
    {
        return _mm_cvtps_pd (_mm_rcp_ps (_mm_cvtpd_ps (x)));
    }

    /** For positive normal x: its binary exponent e as a double, and x / 2^e (in [1, 2)). */
    static void splitExponent (Doubles x, Doubles& exponent, Doubles& mantissa) noexcept
    {
        const auto bits = _mm_castpd_si128 (x);
        const auto biased =
            _mm_or_si128 (_mm_srli_epi64 (bits, 52), _mm_castpd_si128 (splat (4503599627370496.0)));
        exponent = _mm_sub_pd (_mm_castsi128_pd (biased), splat (4503599627370496.0 + 1023.0));
        mantissa = _mm_castsi128_pd (_mm_or_si128 (
            _mm_and_si128 (bits, _mm_set1_epi64x (0x000fffffffffffffLL)), _mm_castpd_si128 (splat (1.0))));
    }
};

#if defined(__AVX2__) && defined(__FMA__)
/** Four doubles per register, for processors with AVX2 and FMA. */
struct Avx2
{
    using Doubles = __m256d;
    static constexpr int lanes = 4;

    static Doubles splat (double x) noexcept { return _mm256_set1_pd (x); }
    static Doubles load (const double* p) noexcept { return _mm256_loadu_pd (p); }
    static void store (double* p, Doubles v) noexcept { _mm256_storeu_pd (p, v); }
    static Doubles loadFloats (const float* p) noexcept { return _mm256_cvtps_pd (_mm_loadu_ps (p)); }
    static void storeFloats (float* p, Doubles v) noexcept { _mm_storeu_ps (p, _mm256_cvtpd_ps (v)); }

    static bool roundDifferently (Doubles a, Doubles b) noexcept
    {
        return _mm_movemask_ps (_mm_cmpneq_ps (_mm256_cvtpd_ps (a), _mm256_cvtpd_ps (b))) != 0;
    }

    static void storeTruncated (int* p, Doubles v) noexcept
    {
        _mm_storeu_si128 ((__m128i*) p, _mm256_cvttpd_epi32 (v));
    }

    static bool truncateDifferently (Doubles a, Doubles b) noexcept
    {
        const auto equal = _mm_cmpeq_epi32 (_mm256_cvttpd_epi32 (a), _mm256_cvttpd_epi32 (b));
        return _mm_movemask_epi8 (equal) != 0xffff;
    }

    static Doubles select (Doubles mask, Doubles a, Doubles b) noexcept
    {
        return _mm256_blendv_pd (b, a, mask);
    }
    static Doubles bitAnd (Doubles a, Doubles b) noexcept { return _mm256_and_pd (a, b); }
    static Doubles bitOr (Doubles a, Doubles b) noexcept { return _mm256_or_pd (a, b); }
    static Doubles minimum (Doubles a, Doubles b) noexcept { return _mm256_min_pd (a, b); }
    static Doubles maximum (Doubles a, Doubles b) noexcept { return _mm256_max_pd (a, b); }
    static Doubles absolute (Doubles x) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), x); }
    static Doubles lessThan (Doubles a, Doubles b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LT_OQ); }
    static Doubles lessOrEqual (Doubles a, Doubles b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LE_OQ); }
    static Doubles greaterThan (Doubles a, Doubles b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
    static Doubles isNaN (Doubles x) noexcept { return _mm256_cmp_pd (x, x, _CMP_UNORD_Q); }

    static Doubles powerOfTwoFromBiased (Doubles biasedPlusTwoTo52) noexcept
    {
        const auto bits = _mm256_sub_epi64 (_mm256_castpd_si256 (biasedPlusTwoTo52),
                                            _mm256_castpd_si256 (splat (4503599627370496.0)));
        return _mm256_castsi256_pd (_mm256_slli_epi64 (bits, 52));
    }

    static Doubles reciprocalEstimate (Doubles x) noexcept
    {
        return _mm256_cvtps_pd (_mm_rcp_ps (_mm256_cvtpd_ps (x)));
    }

    static void splitExponent (Doubles x, Doubles& exponent, Doubles& mantissa) noexcept
    {
        const auto bits = _mm256_castpd_si256 (x);
        const auto biased =
            _mm256_or_si256 (_mm256_srli_epi64 (bits, 52), _mm256_castpd_si256 (splat (4503599627370496.0)));
        exponent = _mm256_sub_pd (_mm256_castsi256_pd (biased), splat (4503599627370496.0 + 1023.0));
        mantissa = _mm256_castsi256_pd (
            _mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi64x (0x000fffffffffffffLL)),
                             _mm256_castpd_si256 (splat (1.0))));
    }
};
#endif

template <typename V>
struct Kernels
{
    using Doubles = typename V::Doubles;

    static Doubles splat (double x) noexcept { return V::splat (x); }

    /** Nearest whole number (ties to even) for |x| < 2^51, by the classic add-and-subtract trick. */
    static Doubles roundToWhole (Doubles x) noexcept
    {
        const auto shifter = splat (6755399441055744.0); // 1.5 * 2^52
        return (x + shifter) - shifter;
    }

    /** sin(x) for |x| up to about 1e6, within about 1e-15 of the exact value. */
    static Doubles sine (Doubles x) noexcept
    {
        // x = k pi + r with |r| <= pi/2; pi is split in three so that k pi is exact enough.
        const auto k = roundToWhole (x * splat (0.31830988618379067154));
        const auto r = ((x - k * splat (3.1415925025939941406)) - k * splat (1.5099578831723193e-7))
                       - k * splat (1.0780605716316238e-14);

        // sin(k pi + r) = (-1)^k sin(r); odd is 0 for even k and +-1 for odd k.
        const auto odd = k - splat (2.0) * roundToWhole (k * splat (0.5));
        const auto sign = splat (1.0) - splat (2.0) * odd * odd;

        // Taylor series to r^19, evaluated pairwise (Estrin) for a short dependency chain: the
        // first omitted term is below 3e-16 for |r| <= pi/2.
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

    /** 2^x for |x| <= 1000 within 6e-9 relative: the Taylor series of e^y on |y| <= ln 2 / 2 to
        y^7, pairwise; the first omitted term is below 6e-9. NaN stays NaN.
    */
    static Doubles exp2 (Doubles x) noexcept
    {
        // The minimum and maximum instructions return their second operand where one is NaN.
        x = V::minimum (splat (1000.0), V::maximum (splat (-1000.0), x));

        const auto k = roundToWhole (x);
        const auto y = (x - k) * splat (0.69314718055994530942);
        const auto y2 = y * y;
        const auto y4 = y2 * y2;
        const auto c01 = splat (1.0) + y;
        const auto c23 = splat (1.0 / 2.0) + y * splat (1.0 / 6.0);
        const auto c45 = splat (1.0 / 24.0) + y * splat (1.0 / 120.0);
        const auto c67 = splat (1.0 / 720.0) + y * splat (1.0 / 5040.0);
        const auto p = (c01 + y2 * c23) + y4 * (c45 + y2 * c67);

        // 2^k built from its bit pattern: k + 1023 lands in the low mantissa bits of 2^52 + k + 1023.
        return p * V::powerOfTwoFromBiased (k + splat (1023.0 + 4503599627370496.0));
    }

    /** 1 / x within 2e-14 relative for non-zero x in the normal float range, without a division:
        each Newton step squares the estimate's relative error (at most 3.7e-4). Anything else gives
        NaN or 0, which the callers treat as out of range.
    */
    static Doubles reciprocal (Doubles x) noexcept
    {
        auto r = V::reciprocalEstimate (x);
        r = r + r * (splat (1.0) - x * r);
        return r + r * (splat (1.0) - x * r);
    }

    /** log2 x within about 1e-13 for positive finite x, NaN otherwise. With x = m 2^e and m in
        [sqrt 1/2, sqrt 2), ln m = 2 atanh s for s = (m - 1) / (m + 1), |s| < 0.172; the odd series
        of atanh to s^13, pairwise, leaves out less than 1e-12.
    */
    static Doubles log2 (Doubles x) noexcept
    {
        Doubles e, m;
        V::splitExponent (x, e, m);
        const auto upper = V::greaterThan (m, splat (1.4142135623730950488));
        m = V::select (upper, m * splat (0.5), m);
        e = V::select (upper, e + splat (1.0), e);

        const auto s = (m - splat (1.0)) * reciprocal (m + splat (1.0));
        const auto z = s * s;
        const auto z2 = z * z;
        const auto c01 = splat (1.0) + z * splat (1.0 / 3.0);
        const auto c23 = splat (1.0 / 5.0) + z * splat (1.0 / 7.0);
        const auto c45 = splat (1.0 / 9.0) + z * splat (1.0 / 11.0);
        const auto p = (c01 + z2 * c23) + (z2 * z2) * (c45 + z2 * splat (1.0 / 13.0));
        const auto result = e + s * splat (2.8853900817779268147) * p; // 2 / ln 2

        const auto valid = V::bitAnd (V::greaterThan (x, splat (0.0)), V::lessThan (x, splat (HUGE_VAL)));
        return V::select (valid, result, splat (std::nan ("")));
    }

    /** The level (sin + 1) / 2 of each phase as a float, bit for bit the library's; returns how
        many values it handled (whole registers only).
    */
    static int sineLevels (const double* phases, float* levels, int numValues) noexcept
    {
        // The polynomial is within about 1e-15 of the library's sine (itself within one double
        // rounding of the exact value). When every level within this margin rounds to the same
        // float, that float is the library's result; otherwise the lane asks the library itself.
        const auto margin = splat (1.0e-14);
        const auto inRange = splat (1.0e6);
        const auto notANumber = splat (std::nan (""));

        int i = 0;
        for (; i + V::lanes <= numValues; i += V::lanes)
        {
            const auto x = V::load (phases + i);
            const auto s = V::select (V::lessOrEqual (V::absolute (x), inRange), sine (x), notANumber);
            const auto level = (s + splat (1.0)) * splat (0.5);
            V::storeFloats (levels + i, level);

            if (V::roundDifferently (level - margin, level + margin))
                for (int lane = i; lane < i + V::lanes; ++lane)
                    levels[lane] = (float) ((std::sin (phases[lane]) + 1.0) * 0.5);
        }

        return i;
    }

    /** Cosine and sine of each angle, the exact values rounded to float; returns how many values
        it handled (whole registers, and only angles a running rotation reaches).
    */
    static int cosinesAndSines (const float* angles, float* cosines, float* sines, int numValues) noexcept
    {
        const auto quarterTurn = splat (1.5707963267948966192);
        const auto inRange = splat (1.0e5);

        int i = 0;
        for (; i + V::lanes <= numValues; i += V::lanes)
        {
            const auto a = V::loadFloats (angles + i);

            // Leaves the rest to the caller at the first lane out of range (or NaN).
            if (V::roundDifferently (
                    V::select (V::lessOrEqual (V::absolute (a), inRange), a, splat (std::nan (""))), a))
                break;

            V::storeFloats (cosines + i, sine (a + quarterTurn));
            V::storeFloats (sines + i, sine (a));
        }

        return i;
    }

    /** tanh of each sample in place, within a float step of the exact value; returns how many
        values it handled (whole registers only).
    */
    static int hyperbolicTangents (float* samples, int numValues) noexcept
    {
        int i = 0;
        for (; i + V::lanes <= numValues; i += V::lanes)
        {
            const auto x = V::loadFloats (samples + i);

            // Below 1/4 the odd series (the first omitted term is 2e-10 of the result); above,
            // 1 - 2 / (e^2|x| + 1), where the exponential's 6e-9 becomes at most 1.2e-8 of the
            // result, a fifth of a float step. Either way the float is the exact value's rounding
            // or its neighbour.
            const auto x2 = x * x;
            const auto p = (splat (-1.0 / 3.0) + x2 * splat (2.0 / 15.0))
                           + (x2 * x2)
                                 * ((splat (-17.0 / 315.0) + x2 * splat (62.0 / 2835.0))
                                    + (x2 * x2) * splat (-1382.0 / 155925.0));
            const auto nearZero = x + x * x2 * p;

            const auto a = V::minimum (V::absolute (x), splat (20.0)); // tanh is 1 in float by then
            const auto e = exp2 (a * splat (2.8853900817779268147));   // e^2a
            const auto away =
                V::bitOr (splat (1.0) - splat (2.0) / (e + splat (1.0)), V::bitAnd (x, splat (-0.0)));

            const auto t = V::select (V::lessThan (V::absolute (x), splat (0.25)), nearZero, away);
            V::storeFloats (samples + i, V::select (V::isNaN (x), x, t));
        }

        return i;
    }

    /** The exponent and scale of each value's sweep (see SimdMath::sweepFactors); returns how
        many values it handled (whole registers only).
    */
    static int sweepFactors (const float* minimums,
                             const float* ratios,
                             double sampleRate,
                             double* exponents,
                             double* scales,
                             int numValues) noexcept
    {
        const auto rate = splat (sampleRate);

        int i = 0;
        for (; i + V::lanes <= numValues; i += V::lanes)
        {
            V::store (exponents + i, splat (0.0) - log2 (V::loadFloats (ratios + i)));
            V::store (scales + i, rate * reciprocal (V::loadFloats (minimums + i)));
        }

        return i;
    }

    /** A sweep whose limits hold still: the same exponent and scale in every lane. */
    struct FixedSweep
    {
        Doubles exponent, scale;

        void at (int, Doubles& laneExponent, Doubles& laneScale) const noexcept
        {
            laneExponent = exponent;
            laneScale = scale;
        }
    };

    /** A sweep whose limits glide: each lane's own exponent and scale. */
    struct GlidingSweep
    {
        const double* exponents;
        const double* scales;

        void at (int i, Doubles& laneExponent, Doubles& laneScale) const noexcept
        {
            laneExponent = V::load (exponents + i);
            laneScale = V::load (scales + i);
        }
    };

    /** Delays scale * 2^(v exponent), truncated and capped at maxDelay, for the oscillator values
        v, with -1 where a whole number of samples (or the cap) lies within the relative margin, so
        that the caller decides those lanes exactly (and undecided is set); returns how many values
        it handled (whole registers only).
    */
    static int delays (const float* values,
                       int* delays,
                       int numValues,
                       const SimdMath::DelaySweep& sweep,
                       double margin,
                       bool& undecided) noexcept
    {
        if (sweep.constant)
        {
            const FixedSweep fixed{ splat (sweep.exponents[0]), splat (sweep.scales[0]) };
            return delaysAlong (fixed, values, delays, numValues, sweep.maxDelay, margin, undecided);
        }

        const GlidingSweep gliding{ sweep.exponents, sweep.scales };
        return delaysAlong (gliding, values, delays, numValues, sweep.maxDelay, margin, undecided);
    }

    template <typename Sweep>
    static int delaysAlong (const Sweep& sweep,
                            const float* values,
                            int* delays,
                            int numValues,
                            double maxDelay,
                            double margin,
                            bool& undecided) noexcept
    {
        const auto cap = splat (maxDelay);

        int i = 0;
        for (; i + V::lanes <= numValues; i += V::lanes)
        {
            Doubles ratioExponent, scale;
            sweep.at (i, ratioExponent, scale);
            const auto samples = scale * exp2 (V::loadFloats (values + i) * ratioExponent);
            const auto low = samples * splat (1.0 - margin);
            const auto high = samples * splat (1.0 + margin);

            // Non-positive or non-finite lanes give -1 and -2, which never agree.
            const auto valid =
                V::bitAnd (V::greaterThan (low, splat (0.0)), V::lessThan (high, splat (1.0e9)));
            const auto lowCapped = V::select (valid, V::minimum (low, cap), splat (-1.0));
            const auto highCapped = V::select (valid, V::minimum (high, cap), splat (-2.0));
            V::storeTruncated (delays + i, lowCapped);

            if (V::truncateDifferently (lowCapped, highCapped))
            {
                undecided = true;
                for (int lane = i; lane < i + V::lanes; ++lane)
                    delays[lane] = -1;
            }
        }

        return i;
    }
};
} // namespace
