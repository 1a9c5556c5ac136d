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

#include <string_view>
#include <unordered_map>

namespace {

// Measures reading the reference data base and looking up registrations in it, each beside a floor
// that does the bare minimum with pugixml or a hash map. The XML is unpacked from the shipped
// archive into a temporary folder once and shared by all benchmarks through lf_dbase(). The
// look-up benchmarks must first call gf_readDbaseFile, which fills global containers, and those
// that fill them clear them again at their end.
struct ShippedDbase {
    jvt::test::TempDir dir;
    // Uses dir, which has to stay declared above it: members are initialised in the order of their
    // declaration.
    std::filesystem::path file = dir / "dbase.xml";
    ShippedDbase()
    {
        jvt::ZipArchive zip;
        zip.open(jvt::test::sourceDir() / "program" / "input" / "dbase.zip");
        // An archive without this entry gives an empty file instead of an exception from the empty
        // optional.
        jvt::test::writeFile(file, zip.read("dbase.xml").value_or(""));
    }
};

const ShippedDbase& lf_dbase()
{
    // Built on the first call; later calls return the same unpacked file.
    static const ShippedDbase dbase;
    return dbase;
}

void BM_ParseXmlOnly(benchmark::State& state)
{
    for (auto _ : state) {
        // Created inside the loop, so building and freeing the tree both count.
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_file(lf_dbase().file.c_str()));
    }
}
BENCHMARK(BM_ParseXmlOnly)->Unit(benchmark::kMillisecond);

// The floor of the read: the same parse, every value of every section copied
// out (comma lists cut into strings), the registrations into a hash map.
void BM_ReadDbaseFloor(benchmark::State& state)
{
    struct Record {
        std::string airline, type, operatorCode;
        bool cargo;
    };
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_file(lf_dbase().file.c_str());
        std::vector<std::vector<std::string>> lists;
        std::unordered_map<std::string, Record> registrations;
        for (pugi::xml_node section : doc.children()) {
            if (std::string_view(section.name()) == "dbase") {
                // emplace keeps the first record of a registration that occurs twice. A missing
                // attribute reads as an empty text, or as false for cargo.
                for (pugi::xml_node db : section.children("db"))
                    registrations.emplace(db.attribute("reg").value(),
                                          Record{db.attribute("airl").value(), db.attribute("type").value(),
                                                 db.attribute("opr").value(), db.attribute("cargo").as_bool()});
                continue;
            }
            for (pugi::xml_node item : section.children())
                for (pugi::xml_attribute a : item.attributes()) {
                    // One list per attribute. The reference is good only until the next
                    // emplace_back on lists, which may move them.
                    std::vector<std::string>& pieces = lists.emplace_back();
                    std::string_view text = a.value();
                    // The test is <= so that an empty value still gives one empty piece and a
                    // trailing comma a last empty one. For "A,B" the pieces start at 0 and 2, then
                    // at becomes 4, past the size of 3, and the loop ends.
                    for (std::size_t at = 0, end; at <= text.size(); at = end + 1) {
                        // find returns npos, the largest value, when no comma is left, so min
                        // turns it into the end of the text.
                        end = std::min(text.find(',', at), text.size());
                        pieces.emplace_back(text.substr(at, end - at));
                    }
                }
        }
        benchmark::DoNotOptimize(lists.data());
        benchmark::DoNotOptimize(registrations.size());
    }
}
BENCHMARK(BM_ReadDbaseFloor)->Unit(benchmark::kMillisecond);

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
    // The floor below uses the same six texts; change both together or the two times no longer
    // compare.
    const std::vector<std::string> registrations{"A6EUA", "G-XLEL", "PHEXL", "N12345", "DAIXA", "UNKNOWN"};
    for (auto _ : state)
        for (const std::string& r : registrations) benchmark::DoNotOptimize(jvt::gf_dbaseAirline(r));
    // Counts single look-ups, six per iteration, so items_per_second is look-ups per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(registrations.size()));
    jvt::gf_clearReferenceData();
}
BENCHMARK(BM_RegistrationLookups);

// Its floor: one hash find per registration.
void BM_RegistrationLookupsFloor(benchmark::State& state)
{
    jvt::test::ScratchProgram program;
    jvt::gf_readDbaseFile(lf_dbase().file);
    // The same records in a plain hash map.
    const std::unordered_map<std::string, jvt::RegistrationRecord> plain(jvt::g_registrations.begin(),
                                                                         jvt::g_registrations.end());
    const std::vector<std::string> registrations{"A6EUA", "G-XLEL", "PHEXL", "N12345", "DAIXA", "UNKNOWN"};
    for (auto _ : state)
        for (const std::string& r : registrations) {
            auto it = plain.find(r);
            // Both branches yield a std::string by value, so a hit also pays for a copy of the
            // airline and a miss gives an empty text.
            benchmark::DoNotOptimize(it == plain.end() ? std::string() : it->second.airline);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(registrations.size()));
    jvt::gf_clearReferenceData();
}
BENCHMARK(BM_RegistrationLookupsFloor);

} // namespace
