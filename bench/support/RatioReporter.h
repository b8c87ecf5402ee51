// Prints, after the usual console table, each benchmark's figure as a ratio to its baseline
// measured in the same run: `ratioTo(name, baseline)` pairs them (names without arguments,
// "BM_Batched/100000" pairs with "BM_Raw/100000" by its argument). The figure is the counter
// named `figure` times `scale` when the run has it, its real time otherwise. The ratio is
// figure / baseline (a cost: 2x is twice the baseline's cost), or with `asSpeed` baseline /
// figure (a frame rate ratio: 0.5x is half the baseline's frames per second). On a busy machine
// run with --benchmark_repetitions=N: each benchmark's best repetition is compared.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fennec_bench {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(const char* figure, double scale = 1.0, bool asSpeed = false)
        : m_figure(figure), m_scale(scale), m_asSpeed(asSpeed)
    {
    }

    // The benchmark `name` is compared with `baseline`; both are family names.
    void ratioTo(const std::string& name, const std::string& baseline) { m_pairs.emplace_back(name, baseline); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            auto counter = run.counters.find(m_figure);
            const double value =
                counter != run.counters.end() ? double(counter->second) * m_scale : run.GetAdjustedRealTime();
            // With --benchmark_repetitions the least disturbed repetition counts.
            auto known = m_values.find(run.benchmark_name());
            if (known == m_values.end() || value < known->second)
                m_values[run.benchmark_name()] = value;
        }
    }

    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        std::printf("\n%-40s %12s %-32s %12s %8s\n", "benchmark", m_figure.c_str(), "baseline", m_figure.c_str(),
                    "ratio");
        for (const auto& pair : m_pairs) {
            for (const auto& value : m_values) {
                std::string suffix;
                if (!matches(value.first, pair.first, suffix))
                    continue;
                auto base = m_values.find(pair.second + suffix);
                if (base == m_values.end() || base->second <= 0 || value.second <= 0)
                    continue;
                const double ratio = m_asSpeed ? base->second / value.second : value.second / base->second;
                std::printf("%-40s %12.2f %-32s %12.2f %7.2fx\n", value.first.c_str(), value.second,
                            base->first.c_str(), base->second, ratio);
            }
        }
        std::fflush(stdout);
    }

private:
    // Whether `full` is the family `family`, with `suffix` the argument part ("/100000").
    static bool matches(const std::string& full, const std::string& family, std::string& suffix)
    {
        if (full.compare(0, family.size(), family) != 0)
            return false;
        suffix = full.substr(family.size());
        return suffix.empty() || suffix[0] == '/';
    }

    std::string m_figure;
    double m_scale;
    bool m_asSpeed;
    std::vector<std::pair<std::string, std::string>> m_pairs;
    std::map<std::string, double> m_values;
};

// The body of a benchmark program's main with the ratio table.
inline int runWithRatios(int argc, char** argv, RatioReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace fennec_bench
