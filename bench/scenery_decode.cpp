// Decoding add-on airport scenery files: 10,000 files (the real airport files
// over and over) read and decoded, against a raw read of the same files in the
// same run. Files per second are the items.
#include "stands/airport_record_decoding.h"
#include "stands/scenery_file.h"

#include "support/paths.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

constexpr int g_files = 10'000;

const std::array<std::filesystem::path, 7>& lf_realFiles()
{
    static const std::array<std::filesystem::path, 7> files = [] {
        const std::filesystem::path dir = jvt::test::sourceDir() / "tests/realdata/bgl";
        return std::array<std::filesystem::path, 7>{
            dir / "LEAB_ADEP5_ARV187.bgl", dir / "LEAB_ADEP4_ARV187.bgl",   dir / "LEAB_ADEP5_ARV187_ALT.bgl",
            dir / "LEAR_ADEX_ARV187.bgl",  dir / "LEAR_ADEX_ARV187_GA.bgl", dir / "KTST_TestAirport_v5.BGL",
            dir / "KTST_TestAirport_v6.bgl"};
    }();
    return files;
}

void lf_run(benchmark::State& state, bool decode)
{
    std::size_t stands = 0, bytes = 0;
    std::vector<std::uint8_t> buffer;
    std::vector<std::string> messages;
    for (auto _ : state) {
        for (int k = 0; k < g_files; ++k) {
            const std::filesystem::path& file = lf_realFiles()[static_cast<std::size_t>(k) % lf_realFiles().size()];
            if (!jvt::gf_readSceneryFile(file, buffer)) {
                state.SkipWithError("read failed");
                return;
            }
            bytes += buffer.size();
            if (decode) {
                messages.clear();
                for (const jvt::DecodedAirport& a : jvt::gf_decodeSceneryAirports(buffer, file.string(), messages))
                    stands += a.stands.size();
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * g_files);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["stands"] = benchmark::Counter(static_cast<double>(stands), benchmark::Counter::kAvgIterations);
}

// The floor: the same files read, not decoded.
void BM_ReadAndDecodeFloor(benchmark::State& state) { lf_run(state, false); }
void BM_ReadAndDecode(benchmark::State& state) { lf_run(state, true); }

BENCHMARK(BM_ReadAndDecodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndDecode)->Unit(benchmark::kMillisecond);

} // namespace
