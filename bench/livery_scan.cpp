// The livery scan of a large generated AI installation (2,000 packages,
// 50,000 liveries, 3 to 10 texture files each) against its floor: a raw walk
// of the same tree that stats every entry and reads every configuration file.
// Both run in one process on the same warm tree, so their ratio holds on a
// noisy machine. Counters: liveries found, the process's peak resident memory.
#include "frame/util/workers.h"
#include "liveries/cfg_sections.h"
#include "liveries/livery_data.h"
#include "liveries/livery_scan.h"
#include "liveries/reference_data.h"
#include "support/paths.h"
#include "window/main_window.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// QORV_BENCH_PACKAGES makes a smaller installation for a quick look.
const int lf_packages = std::getenv("QORV_BENCH_PACKAGES") ? std::atoi(std::getenv("QORV_BENCH_PACKAGES")) : 2000;
constexpr int lf_liveriesPerPackage = 25;

void lf_touch(const fs::path& file, const std::string& text = {})
{
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// The installation under root/C/AI: per package an aircraft.cfg, its model
// folder and flight model, and one texture folder of 3 to 10 files a livery.
void lf_generate(const fs::path& root)
{
    const char* types[] = {"A320", "A321", "A332", "A359", "B738", "B739", "B77W", "B789", "E190", "CRJ9"};
    for (int p = 0; p < lf_packages; ++p) {
        const fs::path package = root / "C" / "AI" / fmt::format("Vendor{:02}", p % 40) / fmt::format("Package{:04}", p);
        fs::create_directories(package / "model");
        lf_touch(package / "bench.air");
        std::string cfg = "[General]\r\natc_type=Bench\r\natc_model=" + std::string(types[p % 10]) + "\r\n\r\n";
        for (int l = 0; l < lf_liveriesPerPackage; ++l) {
            const fs::path texture = package / fmt::format("texture.L{:02}", l);
            fs::create_directories(texture);
            for (int t = 0, n = 3 + (p + l) % 8; t < n; ++t) lf_touch(texture / fmt::format("t{}.dds", t));
            cfg += fmt::format("[fltsim.{}]\r\ntitle=Bench {:04} livery {:02}\r\nsim=bench\r\nmodel=\r\n"
                               "texture=L{:02}\r\natc_airline=Bench\r\natc_id=N{:04}{:02}\r\n"
                               "atc_parking_types=GATE\r\natc_parking_codes=A{:02}\r\nui_manufacturer=Bench\r\n"
                               "description=A generated livery of the benchmark's installation\r\n\r\n",
                               l, p, l, l, p % 10000, l, (p * 7 + l) % 100);
        }
        lf_touch(package / "aircraft.cfg", cfg);
    }
}

struct Installation {
    jvt::test::TempDir dir;
    fs::path program = dir / "program";
    Installation()
    {
        lf_generate(dir.path());
        fs::create_directories(program / "output" / "info");
        fs::create_directories(program / "input" / "my_regcodes");
        ::setenv("QORV_DRIVE_C", (dir / "C").c_str(), 1);
        // The reference data of the generated codes.
        for (const char* type : {"A320", "A321", "A332", "A359", "B738", "B739", "B77W", "B789", "E190", "CRJ9"})
            jvt::g_validTypes.insert(type);
        for (int i = 0; i < 100; ++i) jvt::g_icaoAirlines.insert(fmt::format("A{:02}", i));
    }
};

Installation& lf_installation()
{
    static Installation installation;
    return installation;
}

double lf_peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The floor of the scan: the raw walk. It is the same at every worker count;
// its argument only pairs it with the scan it runs beside.
void BM_LiveryScanFloor(benchmark::State& state)
{
    Installation& inst = lf_installation();
    std::size_t entries = 0, bytes = 0;
    for (auto _ : state) {
        entries = bytes = 0;
        std::string text;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(inst.dir / "C" / "AI")) {
            const fs::file_status status = fs::status(e.path());
            ++entries;
            if (fs::is_regular_file(status) && e.path().extension() == ".cfg") {
                std::ifstream in(e.path(), std::ios::binary);
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                bytes += text.size();
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["cfg_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_LiveryScan(benchmark::State& state)
{
    Installation& inst = lf_installation();
    jvt::test::ScopedCurrentDir cwd(inst.program);
    jvt::g_workerLimit = static_cast<int>(state.range(0));
    std::size_t liveries = 0;
    for (auto _ : state) {
        std::vector<std::string> folders{"C:\\AI"};
        jvt::gf_scanLiveries(true, false, false, folders);
        liveries = static_cast<std::size_t>(jvt::g_mainWindow.liveryCount.load());
    }
    state.counters["liveries"] = static_cast<double>(liveries);
    state.counters["peak_RSS_MB"] = lf_peakResidentMb();
}

// One generated aircraft.cfg of state.range(0) [fltsim.N] sections (all of
// one model, texture and flight model, each its own title), as a broken or
// generated package may hold; its worker's whole run, findings applied.
struct OneCfgFile {
    jvt::test::TempDir dir;
    fs::path file;
    explicit OneCfgFile(int sections)
    {
        fs::create_directories(dir / "model");
        fs::create_directories(dir / "texture.L");
        lf_touch(dir / "bench.air");
        std::string cfg = "[General]\r\natc_type=Bench\r\natc_model=B738\r\n\r\n";
        for (int s = 0; s < sections; ++s)
            cfg += fmt::format("[fltsim.{}]\r\ntitle=Generated livery {:06}\r\nsim=bench\r\nmodel=\r\ntexture=L\r\n"
                               "atc_id=N{:05}\r\natc_parking_types=GATE\r\natc_parking_codes=A{:02}\r\n\r\n",
                               s, (s * 7919) % sections, s % 100000, s % 100);
        file = dir / "aircraft.cfg";
        lf_touch(file, cfg);
        jvt::g_validTypes.insert("B738");
        for (int i = 0; i < 100; ++i) jvt::g_icaoAirlines.insert(fmt::format("A{:02}", i));
    }
};

OneCfgFile& lf_oneCfg(int sections)
{
    static std::map<int, std::unique_ptr<OneCfgFile>> files;
    auto& f = files[sections];
    if (!f) f = std::make_unique<OneCfgFile>(sections);
    return *f;
}

void BM_OneCfgFile(benchmark::State& state)
{
    OneCfgFile& cfg = lf_oneCfg(static_cast<int>(state.range(0)));
    std::size_t liveries = 0;
    for (auto _ : state) {
        jvt::ScanFindings findings = jvt::gf_searchLiveriesinFile(1, jvt::ScanPath{cfg.file, "C:\\AI\\aircraft.cfg"});
        liveries = findings.apply().size();
        jvt::gf_resetScanState();
    }
    state.counters["liveries"] = static_cast<double>(liveries);
    state.counters["peak_RSS_MB"] = lf_peakResidentMb();
}

// Its floor: the same file read whole and cut into lines.
void BM_OneCfgFileFloor(benchmark::State& state)
{
    OneCfgFile& cfg = lf_oneCfg(static_cast<int>(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state) {
        std::ifstream in(cfg.file, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string_view> views;
        for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            views.emplace_back(text.data() + at, end - at);
        }
        lines = views.size();
        benchmark::DoNotOptimize(views.data());
    }
    state.counters["lines"] = static_cast<double>(lines);
}

// A hostile file: one line of 10 MB inside a section (range 0), or a sparse
// file of 1 GB (range 1). Run each alone (--benchmark_filter) to read the
// peak memory it costs.
void BM_HostileCfgFile(benchmark::State& state)
{
    static jvt::test::TempDir dir;
    const bool huge = state.range(0) == 1;
    const fs::path file = dir / (huge ? "huge" : "longline") / "aircraft.cfg";
    if (!fs::exists(file)) {
        fs::create_directories(file.parent_path());
        if (huge) {
            lf_touch(file, "[General]\r\natc_model=B738\r\n");
            fs::resize_file(file, 1ull << 30);
        } else {
            lf_touch(file, "[General]\r\natc_model=B738\r\n[fltsim.0]\r\ntitle=" + std::string(10'000'000, 'x') +
                               "\r\natc_parking_codes=A01\r\n");
        }
        jvt::g_validTypes.insert("B738");
    }
    for (auto _ : state) {
        jvt::ScanFindings findings = jvt::gf_searchLiveriesinFile(1, jvt::ScanPath{file, "C:\\AI\\aircraft.cfg"});
        benchmark::DoNotOptimize(findings.apply().size());
        jvt::gf_resetScanState();
    }
    state.counters["peak_RSS_MB"] = lf_peakResidentMb();
}

BENCHMARK(BM_HostileCfgFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK(BM_OneCfgFileFloor)->Arg(12500)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneCfgFile)->Arg(12500)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each scan right after its floor, on the same warm tree.
BENCHMARK(BM_LiveryScanFloor)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LiveryScan)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LiveryScanFloor)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LiveryScan)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
