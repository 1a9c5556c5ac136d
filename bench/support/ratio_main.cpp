// The main of every bench program: the usual console output, then a table of
// each benchmark beside its floor and their ratio. A floor is the benchmark
// of the same name with "Floor" at the end of its first part, and the same
// arguments: BM_ClosestAirportFloor/1 is the floor of BM_ClosestAirport/1.
// With repetitions the medians are compared, else the single runs; the times
// are wall-clock times per iteration, as in the Time column.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Measured {
    double time = 0;
    const char* unit = "ns";
    bool median = false;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            Measured& m = m_runs[run.run_name.str()];
            if (m.median && !median)
                continue;
            m = Measured{run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit), median};
            m_order.push_back(run.run_name.str());
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        struct Row {
            std::string name;
            const Measured* project;
            const Measured* floor;
        };
        std::vector<Row> rows;
        std::vector<std::string> seen;
        for (const std::string& name : m_order) {
            const std::size_t slash = name.find('/');
            const std::string first = name.substr(0, slash);
            const std::string rest = slash == std::string::npos ? "" : name.substr(slash);
            if (first.size() <= 5 || first.compare(first.size() - 5, 5, "Floor") != 0)
                continue;
            const std::string projectName = first.substr(0, first.size() - 5) + rest;
            const auto project = m_runs.find(projectName);
            if (project == m_runs.end() || std::find(seen.begin(), seen.end(), name) != seen.end())
                continue;
            seen.push_back(name);
            rows.push_back(Row{projectName, &project->second, &m_runs[name]});
        }
        if (rows.empty())
            return;
        std::printf("\n%-56s %16s %16s %8s\n", "project / floor", "project", "floor", "ratio");
        for (const Row& r : rows) {
            const double ratio = r.floor->time > 0 ? r.project->time / r.floor->time : 0;
            std::printf("%-56s %13.4g %-2s %13.4g %-2s %8.2f\n", r.name.c_str(), r.project->time, r.project->unit,
                        r.floor->time, r.floor->unit, ratio);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, Measured> m_runs;
    std::vector<std::string> m_order;
};

} // namespace

int main(int argc, char** argv)
{
    bool console = true;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i], "--benchmark_format=console") != 0)
            console = false;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (console) {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
