// The AVX2 and FMA build of SimdMath's loops (this file alone is compiled with -mavx2 -mfma; see
// SimdMath.cpp for the dispatch and SimdMathKernels.h for the loops).

#include "dsp/SimdMathAvx2.h"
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

int sweepFactors (const float* minimums,
                  const float* ratios,
                  double sampleRate,
                  double* exponents,
                  double* scales,
                  int numValues) noexcept
{
    return Wide::sweepFactors (minimums, ratios, sampleRate, exponents, scales, numValues);
}

int delays (const float* values,
            int* delays,
            int numValues,
            const SimdMath::DelaySweep& sweep,
            double margin,
            bool& undecided) noexcept
{
    return Wide::delays (values, delays, numValues, sweep, margin, undecided);
}
} // namespace SimdMathAvx2

// The Hilbert filter's channel-pair loops (see HilbertFilter::processPair), here because they need
// this file's instruction set. The two channels share each register: channel A in the low half,
// B in the high half.
namespace HilbertFilterAvx2
{
namespace
{
    __m256 bothHalves (const float* p) noexcept { return _mm256_broadcast_ps ((const __m128*) p); }

    /** Both channels' sections, poles and weights in registers for a run of samples. */
    struct Registers
    {
        Registers (const float* poles,
                   const float* coefficients,
                   const float* bankA,
                   const float* bankB) noexcept
        {
            for (int g = 0; g < 3; ++g)
            {
                re[g] = _mm256_insertf128_ps (
                    _mm256_castps128_ps256 (_mm_load_ps (bankA + 4 * g)), _mm_load_ps (bankB + 4 * g), 1);
                im[g] = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_load_ps (bankA + 12 + 4 * g)),
                                              _mm_load_ps (bankB + 12 + 4 * g),
                                              1);
                pr[g] = bothHalves (poles + 4 * g);
                pi[g] = bothHalves (poles + 12 + 4 * g);
                cr[g] = bothHalves (coefficients + 4 * g);
                ci[g] = bothHalves (coefficients + 12 + 4 * g);
            }
        }

        void store (float* bankA, float* bankB) const noexcept
        {
            for (int g = 0; g < 3; ++g)
            {
                _mm_store_ps (bankA + 4 * g, _mm256_castps256_ps128 (re[g]));
                _mm_store_ps (bankB + 4 * g, _mm256_extractf128_ps (re[g], 1));
                _mm_store_ps (bankA + 12 + 4 * g, _mm256_castps256_ps128 (im[g]));
                _mm_store_ps (bankB + 12 + 4 * g, _mm256_extractf128_ps (im[g], 1));
            }
        }

        /** One step of every section for a complex input (zi zero for a real one). */
        void update (__m256 zr, __m256 zi) noexcept
        {
            for (int g = 0; g < 3; ++g)
            {
                const auto r = re[g], m = im[g];
                re[g] = (pr[g] * r - pi[g] * m) + (cr[g] * zr - ci[g] * zi);
                im[g] = (pr[g] * m + pi[g] * r) + (cr[g] * zi + ci[g] * zr);
            }
        }

        static __m256 sum (const __m256 (&groups)[3]) noexcept { return (groups[0] + groups[1]) + groups[2]; }

        __m256 re[3], im[3], pr[3], pi[3], cr[3], ci[3];
    };
} // namespace

void processPair (const float* poles,
                  const float* coefficients,
                  float direct,
                  float* bankA,
                  float* bankB,
                  const float* first,
                  const float* second,
                  float* output,
                  int numSamples) noexcept
{
    Registers s (poles, coefficients, bankA, bankB);
    const auto directReal = _mm_setr_ps (direct, 0.0f, direct, 0.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto xa = _mm_set1_ps (first[i]);
        const auto xb = _mm_set1_ps (second[i]);
        s.update (_mm256_insertf128_ps (_mm256_castps128_ps256 (xa), xb, 1), _mm256_setzero_ps());

        // Per half [re, im, re, im] of the sums, then [re A, im A, re B, im B] plus the direct path.
        const auto pairs = _mm256_hadd_ps (Registers::sum (s.re), Registers::sum (s.im));
        const auto sums = _mm256_hadd_ps (pairs, pairs);
        const auto both = _mm_movelh_ps (_mm256_castps256_ps128 (sums), _mm256_extractf128_ps (sums, 1));
        _mm_storeu_ps (output + 4 * i, _mm_add_ps (both, _mm_mul_ps (directReal, _mm_movelh_ps (xa, xb))));
    }

    s.store (bankA, bankB);
}

void processComplexPairToReal (const float* poles,
                               const float* coefficients,
                               float direct,
                               float* bankA,
                               float* bankB,
                               const float* input,
                               float* first,
                               float* second,
                               int numSamples) noexcept
{
    Registers s (poles, coefficients, bankA, bankB);
    const auto realParts = _mm256_setr_epi32 (0, 0, 0, 0, 2, 2, 2, 2);
    const auto imaginaryParts = _mm256_setr_epi32 (1, 1, 1, 1, 3, 3, 3, 3);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto z = _mm256_castps128_ps256 (_mm_loadu_ps (input + 4 * i));
        s.update (_mm256_permutevar8x32_ps (z, realParts), _mm256_permutevar8x32_ps (z, imaginaryParts));

        // Each half summed into all of its lanes; only the real parts are wanted.
        const auto real = Registers::sum (s.re);
        const auto pairs = _mm256_hadd_ps (real, real);
        const auto sums = _mm256_hadd_ps (pairs, pairs);
        first[i] = _mm256_cvtss_f32 (sums) + direct * input[4 * i];
        second[i] = _mm_cvtss_f32 (_mm256_extractf128_ps (sums, 1)) + direct * input[4 * i + 2];
    }

    s.store (bankA, bankB);
}
} // namespace HilbertFilterAvx2
