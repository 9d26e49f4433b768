#include "dsp/HilbertFilter.h"

#include <algorithm>
#include <cmath>

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

#include "dsp/SimdMath.h"
#include "dsp/SimdMathAvx2.h"

namespace
{
// Prototype for a band reaching 0.46 of the sample rate; prepare() scales it to the actual rate.
struct PrototypeSection
{
    float coefficientRe, coefficientIm, poleExponentRe, poleExponentIm;
};

constexpr float prototypeDirect = 0.000262057205f;

constexpr PrototypeSection prototypeSections[HilbertFilter::numSections] = {
    { -0.000224352087f, 0.00543499039f, -0.00495335972f, 0.00925798807f },
    { 0.0107500562f, -0.0173890684f, -0.0178594906f, 0.0273493733f },
    { -0.0456795879f, 0.0229166932f, -0.0413714387f, 0.0744756907f },
    { 0.112825006f, 0.00278413668f, -0.0882148445f, 0.178349674f },
    { -0.208067581f, -0.104628958f, -0.179229662f, 0.396013409f },
    { 0.287178367f, 0.336192399f, -0.338261813f, 0.829229534f },
    { -0.254675299f, -0.683033884f, -0.557688713f, 1.61298537f },
    { 0.0481081828f, 0.954061568f, -0.735157728f, 2.79987407f },
    { 0.22786136f, -0.891273558f, -0.719057381f, 4.16396189f },
    { -0.365411848f, 0.52508831f, -0.517871022f, 5.29724836f },
    { 0.280729055f, -0.155131206f, -0.280197471f, 5.99598598f },
    { -0.0935061797f, 0.00512245856f, -0.0852751359f, 6.30484915f },
};

constexpr float maxBandTop = 20000.0f;
constexpr float maxFreqFactor = 0.46f;

// Summed in section order so that the result does not depend on how the update was vectorised.
float sumInOrder (float first, const float* rest) noexcept
{
    float sum = first;
    for (int i = 1; i < HilbertFilter::numSections; ++i)
        sum += rest[i];
    return sum;
}
} // namespace

void HilbertFilter::prepare (float sampleRate, int numChannels, float passbandGain)
{
    const float freqFactor = std::min (maxBandTop / sampleRate, maxFreqFactor);

    direct = passbandGain * (2.0f * prototypeDirect) * freqFactor;

    for (int i = 0; i < numSections; ++i)
    {
        const auto& section = prototypeSections[i];
        coefficients.re[i] = section.coefficientRe * freqFactor * passbandGain;
        coefficients.im[i] = section.coefficientIm * freqFactor * passbandGain;

        const float magnitude = std::exp (freqFactor * section.poleExponentRe);
        const float angle = freqFactor * section.poleExponentIm;
        poles.re[i] = magnitude * std::cos (angle);
        poles.im[i] = magnitude * std::sin (angle);
    }

    states.resize ((size_t) numChannels);
    reset();
}

void HilbertFilter::reset() noexcept { std::fill (states.begin(), states.end(), SectionBank{}); }

// One register holds four sections, so a channel's sample takes three vector steps. Written with
// explicit registers because the compiler's own vectorisation of the plain loops was about a
// quarter slower for complex input and no faster for real input.
std::complex<float> HilbertFilter::process (float x, int channel) noexcept
{
    jassert (juce::isPositiveAndBelow (channel, (int) states.size()));
    auto& s = states[(size_t) channel];
    const auto xv = Vector::expand (x);

    for (int g = 0; g < numSections; g += vectorSize)
    {
        const auto sr = Vector::fromRawArray (s.re + g);
        const auto si = Vector::fromRawArray (s.im + g);
        const auto pr = Vector::fromRawArray (poles.re + g);
        const auto pi = Vector::fromRawArray (poles.im + g);
        ((pr * sr - pi * si) + Vector::fromRawArray (coefficients.re + g) * xv).copyToRawArray (s.re + g);
        ((pr * si + pi * sr) + Vector::fromRawArray (coefficients.im + g) * xv).copyToRawArray (s.im + g);
    }

    return { sumInOrder (s.re[0] + direct * x, s.re), sumInOrder (s.im[0], s.im) };
}

std::complex<float> HilbertFilter::processComplex (std::complex<float> z, int channel) noexcept
{
    jassert (juce::isPositiveAndBelow (channel, (int) states.size()));
    auto& s = states[(size_t) channel];
    const auto zr = Vector::expand (z.real());
    const auto zi = Vector::expand (z.imag());

    for (int g = 0; g < numSections; g += vectorSize)
    {
        const auto sr = Vector::fromRawArray (s.re + g);
        const auto si = Vector::fromRawArray (s.im + g);
        const auto pr = Vector::fromRawArray (poles.re + g);
        const auto pi = Vector::fromRawArray (poles.im + g);
        const auto cr = Vector::fromRawArray (coefficients.re + g);
        const auto ci = Vector::fromRawArray (coefficients.im + g);
        ((pr * sr - pi * si) + (cr * zr - ci * zi)).copyToRawArray (s.re + g);
        ((pr * si + pi * sr) + (cr * zi + ci * zr)).copyToRawArray (s.im + g);
    }

    return { sumInOrder (s.re[0] + direct * z.real(), s.re), sumInOrder (s.im[0] + direct * z.imag(), s.im) };
}

#if JUCE_USE_SSE_INTRINSICS
namespace
{
// Both channels' states live in registers for a whole run: three groups of four sections each for
// the real and the imaginary parts.
struct ChannelState
{
    __m128 re[3], im[3];
};

template <typename Bank>
ChannelState load (const Bank& bank) noexcept
{
    ChannelState c;
    for (int g = 0; g < 3; ++g)
    {
        c.re[g] = _mm_load_ps (bank.re + 4 * g);
        c.im[g] = _mm_load_ps (bank.im + 4 * g);
    }
    return c;
}

template <typename Bank>
void store (const ChannelState& c, Bank& bank) noexcept
{
    for (int g = 0; g < 3; ++g)
    {
        _mm_store_ps (bank.re + 4 * g, c.re[g]);
        _mm_store_ps (bank.im + 4 * g, c.im[g]);
    }
}

__m128 sumOfGroups (const __m128 (&groups)[3]) noexcept
{
    return _mm_add_ps (_mm_add_ps (groups[0], groups[1]), groups[2]);
}

// The four lanes of a and b summed: lanes 0 and 1 of the result hold the sum of a and of b.
__m128 sumLanes (__m128 a, __m128 b) noexcept
{
    const auto pairs = _mm_add_ps (_mm_unpacklo_ps (a, b), _mm_unpackhi_ps (a, b));
    return _mm_add_ps (pairs, _mm_movehl_ps (pairs, pairs));
}

// One sample's step of every section for a real input x, the same grouping of operations as
// process(), so the states match it.
template <typename Bank>
void update (ChannelState& s, const Bank& poles, const Bank& coefficients, __m128 x) noexcept
{
    for (int g = 0; g < 3; ++g)
    {
        const auto pr = _mm_load_ps (poles.re + 4 * g), pi = _mm_load_ps (poles.im + 4 * g);
        const auto r = s.re[g], m = s.im[g];
        s.re[g] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (pr, r), _mm_mul_ps (pi, m)),
                              _mm_mul_ps (_mm_load_ps (coefficients.re + 4 * g), x));
        s.im[g] = _mm_add_ps (_mm_add_ps (_mm_mul_ps (pr, m), _mm_mul_ps (pi, r)),
                              _mm_mul_ps (_mm_load_ps (coefficients.im + 4 * g), x));
    }
}

// The same for a complex input, grouped as processComplex() does.
template <typename Bank>
void update (ChannelState& s, const Bank& poles, const Bank& coefficients, __m128 zr, __m128 zi) noexcept
{
    for (int g = 0; g < 3; ++g)
    {
        const auto pr = _mm_load_ps (poles.re + 4 * g), pi = _mm_load_ps (poles.im + 4 * g);
        const auto cr = _mm_load_ps (coefficients.re + 4 * g), ci = _mm_load_ps (coefficients.im + 4 * g);
        const auto r = s.re[g], m = s.im[g];
        s.re[g] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (pr, r), _mm_mul_ps (pi, m)),
                              _mm_sub_ps (_mm_mul_ps (cr, zr), _mm_mul_ps (ci, zi)));
        s.im[g] = _mm_add_ps (_mm_add_ps (_mm_mul_ps (pr, m), _mm_mul_ps (pi, r)),
                              _mm_add_ps (_mm_mul_ps (cr, zi), _mm_mul_ps (ci, zr)));
    }
}

// Both channels' states held in registers over a run of samples; step (i, a, b) does one sample.
template <typename Bank, typename Step>
void runPair (Bank& bankA, Bank& bankB, int numSamples, Step&& step) noexcept
{
    auto a = load (bankA);
    auto b = load (bankB);
    for (int i = 0; i < numSamples; ++i)
        step (i, a, b);
    store (a, bankA);
    store (b, bankB);
}

template <int lane>
__m128 broadcast (__m128 v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane));
}
} // namespace

void HilbertFilter::processPair (const float* first,
                                 const float* second,
                                 float* output,
                                 int numSamples,
                                 int firstChannel) noexcept
{
    static_assert (storedSections == 12, "three groups of four sections");
    jassert (firstChannel >= 0 && (size_t) firstChannel + 1 < states.size());

    auto& bankA = states[(size_t) firstChannel];
    auto& bankB = states[(size_t) firstChannel + 1];

#if VULMER_WIDE_KERNELS
    if (SimdMath::usesWideVectors())
        return HilbertFilterAvx2::processPair (
            poles.re, coefficients.re, direct, bankA.re, bankB.re, first, second, output, numSamples);
#endif

    const auto directReal = _mm_setr_ps (direct, 0.0f, direct, 0.0f);

    runPair (bankA,
             bankB,
             numSamples,
             [&] (int i, ChannelState& a, ChannelState& b)
             {
                 const auto xa = _mm_set1_ps (first[i]);
                 const auto xb = _mm_set1_ps (second[i]);
                 update (a, poles, coefficients, xa);
                 update (b, poles, coefficients, xb);

                 // [re a, im a, re b, im b] from the lane sums, plus the direct path.
                 const auto sums = _mm_movelh_ps (sumLanes (sumOfGroups (a.re), sumOfGroups (a.im)),
                                                  sumLanes (sumOfGroups (b.re), sumOfGroups (b.im)));
                 _mm_storeu_ps (output + 4 * i,
                                _mm_add_ps (sums, _mm_mul_ps (directReal, _mm_movelh_ps (xa, xb))));
             });
}

void HilbertFilter::processComplexPairToReal (const float* input,
                                              float* first,
                                              float* second,
                                              int numSamples,
                                              int firstChannel) noexcept
{
    jassert (firstChannel >= 0 && (size_t) firstChannel + 1 < states.size());

    auto& bankA = states[(size_t) firstChannel];
    auto& bankB = states[(size_t) firstChannel + 1];

#if VULMER_WIDE_KERNELS
    if (SimdMath::usesWideVectors())
        return HilbertFilterAvx2::processComplexPairToReal (
            poles.re, coefficients.re, direct, bankA.re, bankB.re, input, first, second, numSamples);
#endif

    const auto directReal = _mm_setr_ps (direct, direct, 0.0f, 0.0f);

    runPair (bankA,
             bankB,
             numSamples,
             [&] (int i, ChannelState& a, ChannelState& b)
             {
                 const auto z = _mm_loadu_ps (input + 4 * i);
                 update (a, poles, coefficients, broadcast<0> (z), broadcast<1> (z));
                 update (b, poles, coefficients, broadcast<2> (z), broadcast<3> (z));

                 // Lane 0: real sum of a, lane 1: real sum of b; the direct path takes the real
                 // inputs.
                 const auto sums = sumLanes (sumOfGroups (a.re), sumOfGroups (b.re));
                 const auto outputs = _mm_add_ps (
                     sums, _mm_mul_ps (directReal, _mm_shuffle_ps (z, z, _MM_SHUFFLE (2, 0, 2, 0))));
                 first[i] = outputs[0];
                 second[i] = outputs[1];
             });
}
#else
// Without SSE the pair calls run the per-sample paths.
void HilbertFilter::processPair (const float* first,
                                 const float* second,
                                 float* output,
                                 int numSamples,
                                 int firstChannel) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto a = process (first[i], firstChannel);
        const auto b = process (second[i], firstChannel + 1);
        output[4 * i] = a.real();
        output[4 * i + 1] = a.imag();
        output[4 * i + 2] = b.real();
        output[4 * i + 3] = b.imag();
    }
}

void HilbertFilter::processComplexPairToReal (const float* input,
                                              float* first,
                                              float* second,
                                              int numSamples,
                                              int firstChannel) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        first[i] = processComplex ({ input[4 * i], input[4 * i + 1] }, firstChannel).real();
        second[i] = processComplex ({ input[4 * i + 2], input[4 * i + 3] }, firstChannel + 1).real();
    }
}
#endif
