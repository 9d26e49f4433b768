#pragma once

#include "dsp/VectorKernels.h"

#include <immintrin.h>

#include <cmath>

/*  The vector loops behind VectorKernels, written once over a small set of register operations
    (Sse2, Avx2) and built once per instruction set: VectorKernelsSse2.cpp and VectorKernelsAvx2.cpp.

    Everything here has internal linkage: each of the two files must keep its own copies, compiled
    for its own instruction set, so that the linker can never hand an AVX2 copy to the baseline
    path. Only those two files include this header, and they use nothing else that is inline.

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
    static Doubles indices() noexcept { return _mm_setr_pd (0.0, 1.0); }
    static Doubles greaterOrEqual (Doubles a, Doubles b) noexcept { return _mm_cmpge_pd (a, b); }

    /** Four sections of each of two channels: one register per channel. */
    struct Sections
    {
        __m128 a, b;

        friend Sections operator+ (Sections x, Sections y) noexcept { return { x.a + y.a, x.b + y.b }; }
    };

    /** Four sections' poles or weights, the same for both channels, read where they are used: with
        both channels' states in registers there are too few left to hold them as well.
    */
    struct Shared
    {
        const float* values;

        friend __m128 operator* (Shared s, __m128 x) noexcept { return _mm_load_ps (s.values) * x; }
    };

    static Shared loadShared (const float* p) noexcept { return { p }; }

    /** step (group, state re, state im, inputs...) for one channel's groups, then the other's. */
    template <int groups, typename Step, typename... Inputs>
    static void
    perChannel (Sections (&re)[groups], Sections (&im)[groups], Step&& step, Inputs... inputs) noexcept
    {
        for (int g = 0; g < groups; ++g)
            step (g, re[g].a, im[g].a, inputs.a...);
        for (int g = 0; g < groups; ++g)
            step (g, re[g].b, im[g].b, inputs.b...);
    }

    static Sections loadSections (const float* a, const float* b) noexcept
    {
        return { _mm_load_ps (a), _mm_load_ps (b) };
    }
    static void storeSections (Sections s, float* a, float* b) noexcept
    {
        _mm_store_ps (a, s.a);
        _mm_store_ps (b, s.b);
    }
    static Sections pairOf (float a, float b) noexcept { return { _mm_set1_ps (a), _mm_set1_ps (b) }; }

    /** From [re a, im a, re b, im b]: the real parts and the imaginary parts per channel. */
    static void splitComplexPair (__m128 z, Sections& re, Sections& im) noexcept
    {
        re = { _mm_shuffle_ps (z, z, _MM_SHUFFLE (0, 0, 0, 0)),
               _mm_shuffle_ps (z, z, _MM_SHUFFLE (2, 2, 2, 2)) };
        im = { _mm_shuffle_ps (z, z, _MM_SHUFFLE (1, 1, 1, 1)),
               _mm_shuffle_ps (z, z, _MM_SHUFFLE (3, 3, 3, 3)) };
    }

    /** [sum of re a, sum of im a, sum of re b, sum of im b] over the four sections. */
    static __m128 laneSums (Sections re, Sections im) noexcept
    {
        return _mm_movelh_ps (sumLanes (re.a, im.a), sumLanes (re.b, im.b));
    }

    /** [sum of re a, sum of re b, -, -] over the four sections. */
    static __m128 laneSums (Sections re) noexcept { return sumLanes (re.a, re.b); }

    // The four lanes of x and of y summed: lanes 0 and 1 of the result hold the sum of x and of y.
    static __m128 sumLanes (__m128 x, __m128 y) noexcept
    {
        const auto pairs = _mm_add_ps (_mm_unpacklo_ps (x, y), _mm_unpackhi_ps (x, y));
        return _mm_add_ps (pairs, _mm_movehl_ps (pairs, pairs));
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
    static Doubles indices() noexcept { return _mm256_setr_pd (0.0, 1.0, 2.0, 3.0); }
    static Doubles greaterOrEqual (Doubles a, Doubles b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GE_OQ); }

    /** Four sections of each of two channels: channel a in the low half, b in the high half. */
    using Sections = __m256;
    using Shared = __m256;

    static Shared loadShared (const float* p) noexcept { return _mm256_broadcast_ps ((const __m128*) p); }

    /** Both channels share each register, so one pass over the groups steps both. */
    template <int groups, typename Step, typename... Inputs>
    static void
    perChannel (Sections (&re)[groups], Sections (&im)[groups], Step&& step, Inputs... inputs) noexcept
    {
        for (int g = 0; g < groups; ++g)
            step (g, re[g], im[g], inputs...);
    }
    static Sections loadSections (const float* a, const float* b) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_load_ps (a)), _mm_load_ps (b), 1);
    }
    static void storeSections (Sections s, float* a, float* b) noexcept
    {
        _mm_store_ps (a, _mm256_castps256_ps128 (s));
        _mm_store_ps (b, _mm256_extractf128_ps (s, 1));
    }
    static Sections pairOf (float a, float b) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_set1_ps (a)), _mm_set1_ps (b), 1);
    }

    static void splitComplexPair (__m128 z, Sections& re, Sections& im) noexcept
    {
        const auto wide = _mm256_castps128_ps256 (z);
        re = _mm256_permutevar8x32_ps (wide, _mm256_setr_epi32 (0, 0, 0, 0, 2, 2, 2, 2));
        im = _mm256_permutevar8x32_ps (wide, _mm256_setr_epi32 (1, 1, 1, 1, 3, 3, 3, 3));
    }

    static __m128 laneSums (Sections re, Sections im) noexcept
    {
        // Per half [re, im, re, im] of the pairwise sums, then the whole sums in every pair.
        const auto pairs = _mm256_hadd_ps (re, im);
        const auto sums = _mm256_hadd_ps (pairs, pairs);
        return _mm_movelh_ps (_mm256_castps256_ps128 (sums), _mm256_extractf128_ps (sums, 1));
    }

    static __m128 laneSums (Sections re) noexcept
    {
        const auto pairs = _mm256_hadd_ps (re, re);
        const auto sums = _mm256_hadd_ps (pairs, pairs);
        return _mm_unpacklo_ps (_mm256_castps256_ps128 (sums), _mm256_extractf128_ps (sums, 1));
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

    /** The level (sin + 1) / 2 of each phase as a float, bit for bit the library's. */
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

    /** Cosine and sine of each angle, the exact values rounded to float (only angles a running
        rotation reaches).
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

    /** tanh of each sample in place, within a float step of the exact value. */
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

    /** The exponent and scale of each value's sweep (see VectorKernels::sweepFactors). */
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

    static int delays (const float* values,
                       int* delays,
                       int numValues,
                       const double* exponents,
                       const double* scales,
                       bool sweepIsConstant,
                       double maxDelay,
                       double margin,
                       bool& undecided) noexcept
    {
        if (sweepIsConstant)
        {
            const FixedSweep fixed{ splat (exponents[0]), splat (scales[0]) };
            return delaysAlong (fixed, values, delays, numValues, maxDelay, margin, undecided);
        }

        const GlidingSweep gliding{ exponents, scales };
        return delaysAlong (gliding, values, delays, numValues, maxDelay, margin, undecided);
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

    /** The oscillator phases of a run of samples (see VectorKernels::phaseSums). The products
        i step and the sums are exact where the caller uses this, so a fused multiply-add gives
        the same bits as the separate operations.
    */
    static int phaseSums (double phase,
                          double step,
                          double wrap,
                          const float* offsets,
                          double* sums,
                          int numValues) noexcept
    {
        const auto start = splat (phase);
        const auto stepV = splat (step);
        const auto wrapV = splat (wrap);
        auto index = V::indices();

        int i = 0;
        for (; i + V::lanes <= numValues; i += V::lanes)
        {
            const auto unwrapped = start + index * stepV;
            const auto wrapped = unwrapped - V::bitAnd (V::greaterOrEqual (unwrapped, wrapV), wrapV);
            V::store (sums + i, V::loadFloats (offsets + i) + wrapped);
            index = index + splat ((double) V::lanes);
        }

        return i;
    }

    /** A channel pair's Hilbert filter sections, held in registers over a run of samples. */
    struct SectionPair
    {
        using Sections = typename V::Sections;
        using Shared = typename V::Shared;

        static constexpr int perRegister = 4;
        static constexpr int groups = HilbertFilter::numSections / perRegister;

        explicit SectionPair (const HilbertFilter::ChannelPair& pair) noexcept
        {
            for (int g = 0; g < groups; ++g)
            {
                const int first = g * perRegister;
                re[g] = V::loadSections (pair.a.re + first, pair.b.re + first);
                im[g] = V::loadSections (pair.a.im + first, pair.b.im + first);
                pr[g] = V::loadShared (pair.poles.re + first);
                pi[g] = V::loadShared (pair.poles.im + first);
                cr[g] = V::loadShared (pair.coefficients.re + first);
                ci[g] = V::loadShared (pair.coefficients.im + first);
            }
        }

        void store (const HilbertFilter::ChannelPair& pair) const noexcept
        {
            for (int g = 0; g < groups; ++g)
            {
                const int first = g * perRegister;
                V::storeSections (re[g], pair.a.re + first, pair.b.re + first);
                V::storeSections (im[g], pair.a.im + first, pair.b.im + first);
            }
        }

        /** state = pole state + coefficient x, in complex arithmetic, for a real input x. */
        void update (Sections x) noexcept
        {
            V::perChannel (
                re,
                im,
                [this] (int g, auto& r, auto& m, auto xs)
                {
                    const auto r0 = r, m0 = m;
                    r = (pr[g] * r0 - pi[g] * m0) + cr[g] * xs;
                    m = (pr[g] * m0 + pi[g] * r0) + ci[g] * xs;
                },
                x);
        }

        /** The same for a complex input z. */
        void update (Sections zr, Sections zi) noexcept
        {
            V::perChannel (
                re,
                im,
                [this] (int g, auto& r, auto& m, auto zrs, auto zis)
                {
                    const auto r0 = r, m0 = m;
                    r = (pr[g] * r0 - pi[g] * m0) + (cr[g] * zrs - ci[g] * zis);
                    m = (pr[g] * m0 + pi[g] * r0) + (cr[g] * zis + ci[g] * zrs);
                },
                zr,
                zi);
        }

        static Sections sum (const Sections (&parts)[groups]) noexcept
        {
            return (parts[0] + parts[1]) + parts[2];
        }

        Sections re[groups], im[groups];
        Shared pr[groups], pi[groups], cr[groups], ci[groups];
    };

    static void analyticPair (const HilbertFilter::ChannelPair& pair,
                              const float* first,
                              const float* second,
                              float* output,
                              int numSamples) noexcept
    {
        SectionPair s (pair);
        const auto directReal = _mm_setr_ps (pair.direct, 0.0f, pair.direct, 0.0f);

        for (int i = 0; i < numSamples; ++i)
        {
            s.update (V::pairOf (first[i], second[i]));

            // The sections' sums plus the direct path, which adds to the real parts only.
            const auto sums = V::laneSums (SectionPair::sum (s.re), SectionPair::sum (s.im));
            const auto inputs = _mm_setr_ps (first[i], first[i], second[i], second[i]);
            _mm_storeu_ps (output + 4 * i, _mm_add_ps (sums, _mm_mul_ps (directReal, inputs)));
        }

        s.store (pair);
    }

    static void realPartsOfComplexPair (const HilbertFilter::ChannelPair& pair,
                                        const float* input,
                                        float* first,
                                        float* second,
                                        int numSamples) noexcept
    {
        SectionPair s (pair);
        const auto directBoth = _mm_set1_ps (pair.direct);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto z = _mm_loadu_ps (input + 4 * i);
            typename V::Sections zr, zi;
            V::splitComplexPair (z, zr, zi);
            s.update (zr, zi);

            // Lanes 0 and 1: each channel's real sum plus the direct path of its real input.
            const auto realInputs = _mm_shuffle_ps (z, z, _MM_SHUFFLE (2, 0, 2, 0));
            const auto outputs =
                _mm_add_ps (V::laneSums (SectionPair::sum (s.re)), _mm_mul_ps (directBoth, realInputs));
            first[i] = _mm_cvtss_f32 (outputs);
            second[i] = _mm_cvtss_f32 (_mm_shuffle_ps (outputs, outputs, _MM_SHUFFLE (1, 1, 1, 1)));
        }

        s.store (pair);
    }

    static constexpr VectorKernels table() noexcept
    {
        return { sineLevels,   cosinesAndSines, hyperbolicTangents, phaseSums,
                 sweepFactors, delays,          analyticPair,       realPartsOfComplexPair };
    }
};
} // namespace
