#pragma once

#include "dsp/VectorKernels.h"

#include <gtest/gtest.h>

/** Runs body on each vector path: AVX2 with FMA (where the processor has it) and the SSE2
    baseline, so that both are checked whatever machine runs the tests.
*/
template <typename Body>
void forEachVectorPath (Body&& body)
{
    for (bool wide : { true, false })
    {
        VectorKernels::allowWideVectors (wide);
        SCOPED_TRACE (VectorKernels::usesWideVectors() ? "AVX2 path" : "baseline path");
        body();
    }

    VectorKernels::allowWideVectors (true);
}
