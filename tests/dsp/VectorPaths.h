#pragma once

#include "dsp/SimdMath.h"

#include <gtest/gtest.h>

/** Runs body on each vector path: AVX2 with FMA (where the processor has it) and the SSE2
    baseline, so that both are checked whatever machine runs the tests.
*/
template <typename Body>
void forEachVectorPath (Body&& body)
{
    for (bool wide : { true, false })
    {
        SimdMath::allowWideVectors (wide);
        SCOPED_TRACE (SimdMath::usesWideVectors() ? "AVX2 path" : "baseline path");
        body();
    }

    SimdMath::allowWideVectors (true);
}
