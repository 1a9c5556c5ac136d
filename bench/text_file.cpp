// Reading a large aircraft.cfg in each encoding the simulator's files come in.
#include "frame/util/text_file.h"
#include "platform/system/utf.h"
#include "support/paths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// About 1 MB of real aircraft.cfg text (CR LF), as a big AI package holds.
const std::string& lf_cfgText()
{
    // Built once, on first use, and then shared by all the files written from it.
    static const std::string text = [] {
        const std::string one = jvt::test::readFile(jvt::test::realdataDir() / "simfiles" / "aircraft-cfg" /
                                                    "bavmm-b772-tfs-43-liveries-aircraft.cfg");
        std::string all;
        while (all.size() < 1'000'000) all += one;
        return all;
    }();
    return text;
}

// Puts the byte order mark first, then each 16-bit unit in the chosen byte order: "A" becomes 00
// 41 big-endian and 41 00 little-endian. A surrogate pair is two units, each ordered on its own.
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

// Members are initialised in the order declared, so dir must stay ahead of the paths built from
// it. All four files hold the same text.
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

// The files are written on the first call, which the benchmarks make before their timed loop, and
// are kept until the program exits.
Files& lf_files()
{
    static Files files;
    return files;
}

void lf_read(benchmark::State& state, const std::filesystem::path& file)
{
    std::size_t lines = 0;
    for (auto _ : state) {
        // Declared inside the loop, so allocating and freeing the lines is part of the time.
        std::vector<std::string> out;
        if (!jvt::gf_readExtTextFileToStringVector(file, out)) state.SkipWithError("read failed");
        lines = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["lines"] = static_cast<double>(lines);
    // Counts bytes on disk. UTF-16 takes two bytes for an ASCII character, so compare encodings by
    // time, not by bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(file)));
}

void BM_ReadAnsi(benchmark::State& state) { lf_read(state, lf_files().ansi); }
void BM_ReadUtf8Bom(benchmark::State& state) { lf_read(state, lf_files().utf8Bom); }
void BM_ReadUtf16Le(benchmark::State& state) { lf_read(state, lf_files().utf16Le); }
void BM_ReadUtf16Be(benchmark::State& state) { lf_read(state, lf_files().utf16Be); }

// The floor of the UTF-16 reads: the file read whole, turned into UTF-8 and
// cut into lines.
void BM_ReadUtf16LeFloor(benchmark::State& state)
{
    const std::filesystem::path& file = lf_files().utf16Le;
    std::size_t lines = 0;
    for (auto _ : state) {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        std::string bytes(std::filesystem::file_size(file), '\0');
        // Cuts the buffer to the bytes actually read.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
        // UTF-16 LE to UTF-8 in one pass (pairs of surrogates joined).
        std::string text;
        text.reserve(bytes.size());
        // Starts at 2 to step over the byte order mark; the bound leaves out an odd last byte.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            // Without the unsigned casts a byte such as 0xE9 could be sign-extended and spoil the
            // upper bits.
            char32_t u = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
            if (u < 0x80) {
                text.push_back(static_cast<char>(u));
                continue;
            }
            // The units D83D DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of 2
            // passes the second unit. A high surrogate with no full unit after it goes on
            // unjoined.
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
                const char32_t low = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            jvt::platform::gf_appendUtf8(text, u);
        }
        std::vector<std::string> out;
        for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
            // With no further newline, find gives npos and min makes it the end of the text, so an
            // unterminated last line is kept. A final newline adds no empty line.
            end = std::min(text.find('\n', at), text.size());
            std::size_t stop = end;
            if (stop > at && text[stop - 1] == '\r') --stop;
            out.emplace_back(text, at, stop - at);
        }
        lines = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(file)));
}

BENCHMARK(BM_ReadAnsi)->Unit(benchmark::kMillisecond);
// By its name this is paired with BM_ReadUtf16Le alone in the ratio table, and both need the same
// unit.
BENCHMARK(BM_ReadUtf16LeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf8Bom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf16Le)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf16Be)->Unit(benchmark::kMillisecond);

} // namespace
