#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// Processor-level benchmarks need JUCE's message manager, so the main sets it up before running.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
