#pragma once

#include <complex>
#include <vector>

/** A twelfth-order recursive filter that makes a signal analytic: it passes positive frequencies
    and suppresses negative ones.

    It is a bank of twelve complex one-pole sections in parallel plus a direct term, scaled from a
    fixed prototype to the sample rate. Given a real sample it yields the analytic signal; given a
    complex sample it removes the negative-frequency part. Sections are stored split (real parts,
    then imaginary parts) so that four of them update together in one 4-wide vector operation.

    The per-sample calls are the plain statement of the filter; the channel-pair calls run the same
    recurrences from the vector kernels (VectorKernels) and differ only in float rounding.
*/
class HilbertFilter
{
public:
    static constexpr int numSections = 12;

    HilbertFilter() = default;

    /** Scales the prototype to the sample rate and gain and sizes the per-channel states. The only
        call that allocates.
    */
    void prepare (float sampleRate, int numChannels, float passbandGain);

    /** One real sample of the given channel; returns the analytic output sample. */
    std::complex<float> process (float x, int channel) noexcept;

    /** One complex sample of the given channel; returns it without its negative frequencies. */
    std::complex<float> processComplex (std::complex<float> z, int channel) noexcept;

    /** Clears every section state of every channel. */
    void reset() noexcept;

    /** process() for two channels (firstChannel and the next) over a run of samples. The output is
        interleaved, four floats per sample: real and imaginary part of the first channel, then of
        the second. The sections' sum is formed pairwise rather than in section order, which
        differs from process() only in float rounding.
    */
    void processPair (const float* first,
                      const float* second,
                      float* output,
                      int numSamples,
                      int firstChannel) noexcept;

    /** processComplex() for two channels over a run of samples, keeping only the real parts. The
        input is interleaved as processPair() writes it. Summed pairwise, like processPair().
    */
    void processComplexPairToReal (const float* input,
                                   float* first,
                                   float* second,
                                   int numSamples,
                                   int firstChannel) noexcept;

    /** Complex values per section, all real parts first, aligned for 4-wide vector loads. */
    struct alignas (16) Sections
    {
        float re[numSections];
        float im[numSections];
    };

    /** A channel pair as the vector kernels see it: the bank's poles and weights and the two
        channels' section states.
    */
    struct ChannelPair
    {
        const Sections& poles;
        const Sections& coefficients;
        float direct;
        Sections& a;
        Sections& b;
    };

private:
    friend struct UnitTestAccess;

    ChannelPair channelPair (int firstChannel) noexcept;

    Sections coefficients{};
    Sections poles{};
    std::vector<Sections> states;
    float direct = 0.0f;
};
