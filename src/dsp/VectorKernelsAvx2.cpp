// The AVX2 and FMA build of the vector loops; this file alone is compiled with -mavx2 -mfma.

#include "dsp/VectorKernelBodies.h"

const VectorKernels VectorKernels::avx2 = Kernels<Avx2>::table();
