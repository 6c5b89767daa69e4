#pragma once

#include <benchmark/benchmark.h>

// Runs the benchmarks registered so far, with Google Benchmark's own command-line options.
inline int runRegisteredBenchmarks (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
