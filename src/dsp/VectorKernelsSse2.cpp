// The SSE2 build of the vector loops: the baseline, on every x86-64 processor.

#include "dsp/VectorKernelBodies.h"

const VectorKernels VectorKernels::sse2 = Kernels<Sse2>::table();
