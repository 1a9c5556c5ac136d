// Reading the shipped reference data base against its floor (parsing the same
// XML without turning it into containers), and the registration lookups the
// readers and the traffic pass make per aircraft.
#include "frame/update/zip_archive.h"
#include "liveries/reference_data.h"
#include "liveries/type_lookups.h"
#include "support/paths.h"
#include "support/scratch_program.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

struct ShippedDbase {
    jvt::test::TempDir dir;
    std::filesystem::path file = dir / "dbase.xml";
    ShippedDbase()
    {
        jvt::ZipArchive zip;
        zip.open(jvt::test::sourceDir() / "program" / "input" / "dbase.zip");
        jvt::test::writeFile(file, zip.read("dbase.xml").value_or(""));
    }
};

const ShippedDbase& lf_dbase()
{
    static const ShippedDbase dbase;
    return dbase;
}

void BM_ParseXmlOnly(benchmark::State& state)
{
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_file(lf_dbase().file.c_str()));
    }
}
BENCHMARK(BM_ParseXmlOnly)->Unit(benchmark::kMillisecond);

void BM_ReadDbase(benchmark::State& state)
{
    jvt::test::ScratchProgram program;
    for (auto _ : state) jvt::gf_readDbaseFile(lf_dbase().file);
    jvt::gf_clearReferenceData();
}
BENCHMARK(BM_ReadDbase)->Unit(benchmark::kMillisecond);

void BM_RegistrationLookups(benchmark::State& state)
{
    jvt::test::ScratchProgram program;
    jvt::gf_readDbaseFile(lf_dbase().file);
    const std::vector<std::string> registrations{"A6EUA", "G-XLEL", "PHEXL", "N12345", "DAIXA", "UNKNOWN"};
    for (auto _ : state)
        for (const std::string& r : registrations) benchmark::DoNotOptimize(jvt::gf_dbaseAirline(r));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(registrations.size()));
    jvt::gf_clearReferenceData();
}
BENCHMARK(BM_RegistrationLookups);

} // namespace
