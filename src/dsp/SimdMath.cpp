#include "dsp/SimdMath.h"

#include "dsp/VectorKernels.h"

#include <cmath>
#include <cstring>

namespace SimdMath
{
namespace
{
    // The table in use takes whole registers; where it is wider than the baseline, the baseline's
    // narrower registers take what it leaves. Returns how many values the two did.
    template <typename Loop>
    int runVectorLoops (Loop&& loop) noexcept
    {
        const auto& active = VectorKernels::active();
        const int done = loop (active, 0);
        const auto& baseline = VectorKernels::baseline();
        return &active == &baseline ? done : done + loop (baseline, done);
    }
} // namespace

void sineLevels (const double* phases, float* levels, int numValues) noexcept
{
    const int done =
        runVectorLoops ([&] (const VectorKernels& k, int start)
                        { return k.sineLevels (phases + start, levels + start, numValues - start); });

    for (int i = done; i < numValues; ++i)
        levels[i] = (float) ((std::sin (phases[i]) + 1.0) * 0.5);
}

void cosinesAndSines (const float* angles, float* cosines, float* sines, int numValues) noexcept
{
    const int done = runVectorLoops (
        [&] (const VectorKernels& k, int start)
        { return k.cosinesAndSines (angles + start, cosines + start, sines + start, numValues - start); });

    for (int i = done; i < numValues; ++i)
    {
        cosines[i] = (float) std::cos ((double) angles[i]);
        sines[i] = (float) std::sin ((double) angles[i]);
    }
}

void tanhInPlace (float* samples, int numValues) noexcept
{
    const int done = runVectorLoops ([&] (const VectorKernels& k, int start)
                                     { return k.hyperbolicTangents (samples + start, numValues - start); });

    // The last odd sample goes through a zero-padded baseline register, which keeps its rounding
    // the same as its neighbours'.
    if (done < numValues)
    {
        float tail[4] = {};
        const auto rest = (size_t) (numValues - done);
        std::memcpy (tail, samples + done, sizeof (float) * rest);
        VectorKernels::baseline().hyperbolicTangents (tail, 4);
        std::memcpy (samples + done, tail, sizeof (float) * rest);
    }
}
} // namespace SimdMath
