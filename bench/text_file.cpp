// Reading a large aircraft.cfg in each encoding the simulator's files come in.
#include "frame/util/text_file.h"
#include "platform/system/utf.h"
#include "support/paths.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// About 1 MB of real aircraft.cfg text (CR LF), as a big AI package holds.
const std::string& lf_cfgText()
{
    static const std::string text = [] {
        const std::string one = jvt::test::readFile(jvt::test::realdataDir() / "simfiles" / "aircraft-cfg" /
                                                    "bavmm-b772-tfs-43-liveries-aircraft.cfg");
        std::string all;
        while (all.size() < 1'000'000) all += one;
        return all;
    }();
    return text;
}

std::string lf_utf16(const std::string& utf8, bool bigEndian)
{
    const std::u16string units = jvt::platform::gf_utf8ToUtf16(utf8);
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : units) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

struct Files {
    jvt::test::TempDir dir;
    std::filesystem::path ansi = dir / "ansi.cfg", utf8Bom = dir / "utf8bom.cfg", utf16Le = dir / "utf16le.cfg",
                          utf16Be = dir / "utf16be.cfg";
    Files()
    {
        jvt::test::writeFile(ansi, lf_cfgText());
        jvt::test::writeFile(utf8Bom, "\xEF\xBB\xBF" + lf_cfgText());
        jvt::test::writeFile(utf16Le, lf_utf16(lf_cfgText(), false));
        jvt::test::writeFile(utf16Be, lf_utf16(lf_cfgText(), true));
    }
};

Files& lf_files()
{
    static Files files;
    return files;
}

void lf_read(benchmark::State& state, const std::filesystem::path& file)
{
    std::size_t lines = 0;
    for (auto _ : state) {
        std::vector<std::string> out;
        if (!jvt::gf_readExtTextFileToStringVector(file, out)) state.SkipWithError("read failed");
        lines = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(file)));
}

void BM_ReadAnsi(benchmark::State& state) { lf_read(state, lf_files().ansi); }
void BM_ReadUtf8Bom(benchmark::State& state) { lf_read(state, lf_files().utf8Bom); }
void BM_ReadUtf16Le(benchmark::State& state) { lf_read(state, lf_files().utf16Le); }
void BM_ReadUtf16Be(benchmark::State& state) { lf_read(state, lf_files().utf16Be); }

BENCHMARK(BM_ReadAnsi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf8Bom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf16Le)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf16Be)->Unit(benchmark::kMillisecond);

} // namespace
