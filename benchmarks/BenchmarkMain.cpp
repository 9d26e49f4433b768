#include "dsp/VectorKernels.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstring>

// Processor-level benchmarks need JUCE's message manager, so the main sets it up before running.
// --baseline_vectors measures the SSE2 loops on a machine that would pick the AVX2 ones.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--baseline_vectors") == 0)
        {
            VectorKernels::allowWideVectors (false);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
