/*
 * Turns a fixed twelve-section complex prototype into a filter for the actual sample rate, then
 * runs it per sample or per channel pair. prepare() scales each section's weights and pole
 * exponents by the ratio of 20 kHz to the rate, capped at 0.46, and sizes one Sections state per
 * channel. process() and processComplex() advance every section of one channel in SIMD registers
 * and sum the results. The pair calls hand the same poles, weights and two channels' states to the
 * loops that VectorKernels::active() selects. prepare() must run before any processing, because it
 * is the only call that sizes the states.
 */
#include "dsp/HilbertFilter.h"

#include "dsp/VectorKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
// Prototype for a band reaching 0.46 of the sample rate; prepare() scales it to the actual rate.
struct PrototypeSection
{
    // Each pole is exp(freqFactor * (poleExponentRe + i * poleExponentIm)), so both exponents
    // scale linearly with the rate ratio. The table's poleExponentRe values are all negative,
    // which keeps every pole radius below one.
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
    // At 48 kHz the ratio is 20000 / 48000 ≈ 0.417 and is used as is. At 32 kHz the ratio 0.625 is
    // capped at 0.46, so the band then ends at 0.46 of the rate rather than at 20 kHz.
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

    // resize() keeps the states of channels that already existed, so reset() follows to clear all
    // of them, not only the new ones.
    states.resize ((size_t) numChannels);
    reset();
}

// Value-initialised Sections are all zero; the poles, weights and direct term stay as prepare()
// left them.
void HilbertFilter::reset() noexcept { std::fill (states.begin(), states.end(), Sections{}); }

namespace
{
using Vector = juce::dsp::SIMDRegister<float>;
constexpr int vectorSize = (int) Vector::size();
// The section loops step by vectorSize with no pass for a remainder, and fromRawArray reads
// through aligned pointers, so both conditions are enforced at compile time.
static_assert (HilbertFilter::numSections % vectorSize == 0
                   && alignof (HilbertFilter::Sections) >= Vector::SIMDRegisterSize,
               "the sections fill whole, aligned registers");
} // namespace

// Each section: state = pole * state + coefficient * input, in complex arithmetic, four sections
// per register. Written with explicit registers because the compiler's own vectorisation of the
// plain loops was about a quarter slower for complex input and no faster for real input.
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

    // s.re[0] already has the direct path added, so sumInOrder() adds only sections 1 to 11 after
    // it. A real input has no imaginary part, so the imaginary sum gets no direct term.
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

    // Unlike process(), the imaginary input also passes through the direct term here.
    return { sumInOrder (s.re[0] + direct * z.real(), s.re), sumInOrder (s.im[0] + direct * z.imag(), s.im) };
}

HilbertFilter::ChannelPair HilbertFilter::channelPair (int firstChannel) noexcept
{
    // A pair needs two consecutive states, so firstChannel must leave room for the next one. The
    // returned ChannelPair holds references into states, and a later prepare() may reallocate that
    // vector.
    jassert (firstChannel >= 0 && (size_t) firstChannel + 1 < states.size());
    return { poles, coefficients, direct, states[(size_t) firstChannel], states[(size_t) firstChannel + 1] };
}

void HilbertFilter::processPair (const float* first,
                                 const float* second,
                                 float* output,
                                 int numSamples,
                                 int firstChannel) noexcept
{
    VectorKernels::active().analyticPair (channelPair (firstChannel), first, second, output, numSamples);
}

void HilbertFilter::processComplexPairToReal (const float* input,
                                              float* first,
                                              float* second,
                                              int numSamples,
                                              int firstChannel) noexcept
{
    VectorKernels::active().realPartsOfComplexPair (
        channelPair (firstChannel), input, first, second, numSamples);
}
