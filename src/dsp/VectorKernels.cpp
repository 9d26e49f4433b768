#include "dsp/VectorKernels.h"

namespace
{
// Decided once while the library loads, so the audio thread never waits on an initialisation.
const bool wideVectorsSupported = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}();

// Zero-initialised before any code runs, so anything that processes during start-up gets the
// baseline.
bool wideVectors = wideVectorsSupported;
} // namespace

const VectorKernels& VectorKernels::active() noexcept { return wideVectors ? avx2 : sse2; }

const VectorKernels& VectorKernels::baseline() noexcept { return sse2; }

bool VectorKernels::usesWideVectors() noexcept { return wideVectors; }

void VectorKernels::allowWideVectors (bool allowed) noexcept
{
    wideVectors = allowed && wideVectorsSupported;
}
