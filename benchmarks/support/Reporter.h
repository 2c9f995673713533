#pragma once

#include "Children.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <set>

namespace bench
{

/** Google Benchmark's console output, and each run's figures into the results:
    "time/<name>" (CPU time per iteration, ns), "wall/<name>" (real or manual time per
    iteration, ns) and "<counter>/<name>" for every user counter. */
class CapturingReporter final : public benchmark::ConsoleReporter
{
public:
    explicit CapturingReporter (Results& resultsToFill) : results (resultsToFill) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            // With repetitions the median stands for the figure; without, the one run.
            const auto isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";

            if (run.error_occurred || ! (run.run_type == Run::RT_Iteration || isMedian))
                continue;

            auto name = run.run_name.str();

            // Runs with manual or real time carry it in their name; the figures go by the benchmark's.
            for (const auto* suffix : { "/manual_time", "/real_time" })
                if (const auto at = name.rfind (suffix); at != std::string::npos && at + std::strlen (suffix) == name.size())
                    name.erase (at);

            if (! isMedian && medians.count (name) > 0)
                continue;

            if (isMedian)
                medians.insert (name);

            const auto toNanoseconds = 1.0e9 / benchmark::GetTimeUnitMultiplier (run.time_unit);
            results.set ("time/" + name, run.GetAdjustedCPUTime() * toNanoseconds);
            results.set ("wall/" + name, run.GetAdjustedRealTime() * toNanoseconds);

            for (const auto& [counter, value] : run.counters)
                results.set (counter + "/" + name, value.value);
        }
    }

private:
    Results& results;
    std::set<std::string> medians;
};

/** Runs the registered benchmarks with the arguments that are Google Benchmark's and
    appends their figures to the results file. */
inline void runRegisteredBenchmarks (int argc, char** argv, const std::string& resultsFile)
{
    benchmark::Initialize (&argc, argv);
    Results results;
    CapturingReporter reporter (results);
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    results.append (resultsFile);
}

} // namespace bench
