#include "dsp/SimdMath.h"

#include <cmath>
#include <cstring>

namespace SimdMath
{
void sineLevels (const double* phases, float* levels, int numValues) noexcept
{
    // The polynomial is within about 1e-15 of the library's sine (itself within one double rounding
    // of the exact value). When every level within this margin rounds to the same float, that
    // float is the library's result; otherwise the lane asks the library itself.
    const auto margin = splat (1.0e-14);
    const auto inRange = splat (1.0e6);
    const auto notANumber = splat (std::nan (""));

    int i = 0;
    for (; i + 4 <= numValues; i += 4)
    {
        Doubles level[2];
        for (int half = 0; half < 2; ++half)
        {
            const auto x = _mm_loadu_pd (phases + i + 2 * half);
            const auto s = select (_mm_cmple_pd (absolute (x), inRange), sine (x), notANumber);
            level[half] = (s + splat (1.0)) * splat (0.5);
        }

        const auto rounded = toFloats (level[0], level[1]);
        const auto low = toFloats (level[0] - margin, level[1] - margin);
        const auto high = toFloats (level[0] + margin, level[1] + margin);
        _mm_storeu_ps (levels + i, rounded);

        // Unordered (NaN) lanes count as disagreeing.
        if (_mm_movemask_ps (_mm_cmpneq_ps (low, high)) != 0)
            for (int lane = i; lane < i + 4; ++lane)
                levels[lane] = (float) ((std::sin (phases[lane]) + 1.0) * 0.5);
    }

    for (; i < numValues; ++i)
        levels[i] = (float) ((std::sin (phases[i]) + 1.0) * 0.5);
}

void cosinesAndSines (const float* angles, float* cosines, float* sines, int numValues) noexcept
{
    const auto quarterTurn = splat (1.5707963267948966192);

    int i = 0;
    for (; i + 4 <= numValues; i += 4)
    {
        const auto a = _mm_loadu_ps (angles + i);

        // Far outside any angle a running rotation reaches; NaN lanes fail the test too.
        if (_mm_movemask_ps (_mm_cmple_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), a), _mm_set1_ps (1.0e5f)))
            != 0xf)
            break;

        Doubles low, high;
        toDoubles (a, low, high);
        _mm_storeu_ps (cosines + i, toFloats (sine (low + quarterTurn), sine (high + quarterTurn)));
        _mm_storeu_ps (sines + i, toFloats (sine (low), sine (high)));
    }

    for (; i < numValues; ++i)
    {
        cosines[i] = (float) std::cos ((double) angles[i]);
        sines[i] = (float) std::sin ((double) angles[i]);
    }
}

namespace
{
    Doubles hyperbolicTangent (Doubles x) noexcept
    {
        // Below 1/4 the odd series (the first omitted term is 2e-10 of the result); above, 1 - 2 /
        // (e^2|x| + 1), where the exponential's 6e-9 becomes at most 1.2e-8 of the result, a fifth
        // of a float step. Either way the float is the exact value's rounding or its neighbour.
        const auto x2 = x * x;
        auto p = splat (-1382.0 / 155925.0);
        p = p * x2 + splat (62.0 / 2835.0);
        p = p * x2 - splat (17.0 / 315.0);
        p = p * x2 + splat (2.0 / 15.0);
        p = p * x2 - splat (1.0 / 3.0);
        const auto nearZero = x + x * x2 * p;

        const auto a = minimum (absolute (x), splat (20.0)); // tanh is 1 in single precision by then
        const auto e = exp2Coarse (a * splat (2.8853900817779268147)); // e^2a
        auto away = splat (1.0) - splat (2.0) / (e + splat (1.0));
        away = _mm_or_pd (away, _mm_and_pd (x, splat (-0.0))); // the sign of x

        const auto t = select (_mm_cmplt_pd (absolute (x), splat (0.25)), nearZero, away);
        return select (_mm_cmpunord_pd (x, x), x, t);
    }

    __m128 hyperbolicTangent (__m128 v) noexcept
    {
        Doubles low, high;
        toDoubles (v, low, high);
        return toFloats (hyperbolicTangent (low), hyperbolicTangent (high));
    }
} // namespace

void tanhInPlace (float* samples, int numValues) noexcept
{
    int i = 0;
    for (; i + 4 <= numValues; i += 4)
        _mm_storeu_ps (samples + i, hyperbolicTangent (_mm_loadu_ps (samples + i)));

    if (i < numValues)
    {
        float tail[4] = {};
        std::memcpy (tail, samples + i, sizeof (float) * (size_t) (numValues - i));
        _mm_storeu_ps (tail, hyperbolicTangent (_mm_loadu_ps (tail)));
        std::memcpy (samples + i, tail, sizeof (float) * (size_t) (numValues - i));
    }
}
} // namespace SimdMath
