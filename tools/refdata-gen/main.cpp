// Writes the demo data set from real public data:
//   refdata-gen REALDATA INPUT SITE
// REALDATA is a folder laid out like tests/realdata. INPUT (the program
// folder's input/) gets dbase.zip, AIG-regcodes.zip and fixes.xml; SITE (the
// traffic stand-in's download folder) gets dbase/dbase.zip and
// aig/AIG-regcodes.zip.
#include "frame/util/text_file.h"
#include "refdata-gen/real_reference.h"

#include <fmt/format.h>

#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    using namespace jvt::refdata;
    if (argc != 4) {
        std::cerr << "usage: refdata-gen REALDATA INPUT SITE\n";
        return 2;
    }
    try {
        const DemoDataSet set = gf_makeDemoDataSet(argv[1]);
        const fs::path input = argv[2], site = argv[3];
        fs::create_directories(input);
        fs::create_directories(site / "dbase");
        fs::create_directories(site / "aig");
        const bool written = gf_writeDbaseZip(set.dbase, input / "dbase.zip") &&
                             gf_writeAigRegcodesZip(set.regcodes, input / "AIG-regcodes.zip") &&
                             jvt::gf_writeTextFile(set.fixesXml, input / "fixes.xml", false) &&
                             gf_writeDbaseZip(set.dbase, site / "dbase" / "dbase.zip") &&
                             gf_writeAigRegcodesZip(set.regcodes, site / "aig" / "AIG-regcodes.zip");
        if (!written) throw std::runtime_error("the data set could not be written");
        std::cout << fmt::format("{} types, {} airlines, {} wing spans, {} registrations, {} livery registrations\n",
                                 set.dbase.types.size(), set.dbase.airlines.size(), set.dbase.wingspans.size(),
                                 set.dbase.registrations.size(), set.regcodes.size());
    } catch (const std::exception& e) {
        std::cerr << "refdata-gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
