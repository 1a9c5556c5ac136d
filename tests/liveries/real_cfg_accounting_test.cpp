// Every real configuration file of the fixture installation is accounted for
// section by section: each [fltsim.N] section either gave its liveries to
// the catalogue or stands in a report with its header, or the whole file
// stands in a report.
#include "ai_install_fixture.h"

#include "frame/run/scan_drivers.h"
#include "liveries/cfg_keys.h"
#include "liveries/cfg_sections.h"
#include "platform/system/case_fold.h"

#include <fstream>
#include <set>
#include <sstream>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

using RealCfgAccountingTest = AiInstallTest;

// Pairs the two forms in which one installed file is needed: the folded Windows text is matched
// against report lines, and the path on disk is what the configuration reader opens.
struct RealFile {
    std::string text;    // the file's Windows text, case folded
    fs::path path;
};

// The real files of the manifest: "copy | real:aircraft-cfg/... | DEST" (and utf16).
std::vector<RealFile> realFiles(const fs::path& tree)
{
    std::vector<RealFile> files;
    std::ifstream manifest(fixturesDir() / "ai-install" / "manifest.txt");
    std::string line;
    while (std::getline(manifest, line)) {
        if (!(line.starts_with("copy | real:aircraft-cfg/") || line.starts_with("utf16 | real:aircraft-cfg/")))
            continue;
        // The prefix tested above holds " | ", so rfind always finds one. The last field is the
        // destination: "copy | real:aircraft-cfg/x.cfg | C/Sim/x.cfg" gives "C/Sim/x.cfg", which
        // becomes "C:\Sim\x.cfg" before folding, while the path keeps the destination as written.
        std::string dest = line.substr(line.rfind(" | ") + 3);
        std::string text = dest.substr(2);  // drop "C/"
        for (char& c : text)
            if (c == '/') c = '\\';
        files.push_back(RealFile{platform::gf_foldCase("C:\\" + text), tree / dest});
    }
    return files;
}

// A report that was never written reads as no lines, so the caller needs no check of its own. The
// carriage return is stripped because whole lines are compared further down.
std::vector<std::string> readLines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::istringstream in(fs::exists(file) ? readFile(file) : std::string());
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(RealCfgAccountingTest, EverySectionOfEveryRealFileGaveLiveriesOrAReportLine)
{
    // Both options must be set before the step runs, since everything below judges the files found
    // in output afterwards.
    SCAN_LIVERIES.value = true;
    LIG_AUTOMATIC.value = true;
    gf_scanLiveriesStep(true);
    std::set<std::string> catalogueTitles;
    // The searched text is 8 characters long, so at + 8 is the first character of the title and
    // the next quote ends it. Titles stay unfolded here and are compared with their case.
    for (const std::string& line : readLines("output/LiveriesScanned.xml"))
        if (std::size_t at = line.find(" title=\""); at != std::string::npos)
            catalogueTitles.insert(line.substr(at + 8, line.find('"', at + 8) - at - 8));
    // The first two reports speak for a whole file, the next two for single sections. Every line
    // is folded, because the file texts it is compared with are folded.
    std::vector<std::string> fileReports, sectionReports;
    for (const char* f : {"output/errors/InvalidAircraftCfgFiles.txt", "output/errors/InvalidAircraftCodes.txt"})
        for (std::string& l : readLines(f)) fileReports.push_back(platform::gf_foldCase(l));
    for (const char* f : {"output/errors/IncompleFltsimSections.txt", "output/errors/InvalidAirlineCodes.txt"})
        for (std::string& l : readLines(f)) sectionReports.push_back(platform::gf_foldCase(l));
    std::vector<std::string> empty;
    for (std::string& l : readLines("output/info/AircraftCfgWithNoFltsimSection.txt"))
        empty.push_back(platform::gf_foldCase(l));

    const std::vector<RealFile> files = realFiles(tree());
    // Guards the loop: with a manifest that yielded no files, every check below would pass without
    // testing anything.
    ASSERT_EQ(files.size(), 18u);
    for (const RealFile& file : files) {
        std::vector<std::string> lines;
        ASSERT_EQ(gf_readCfgLines(file.path, lines), CfgRead::read) << file.text;
        // The file's sections: header and title.
        std::vector<std::pair<std::string, std::string>> sections;
        // Lines before the first header are ignored. Within a section the first title that is not
        // empty wins, and a section without one keeps an empty title.
        for (const std::string& line : lines) {
            if (!gf_fltsimNumberText(line).empty())
                sections.emplace_back(line, "");
            else if (!sections.empty() && sections.back().second.empty())
                sections.back().second = gf_readKeyValue(line, "title");
        }
        const bool fileRejected = std::any_of(fileReports.begin(), fileReports.end(), [&](const std::string& l) {
            return l.find(file.text) != std::string::npos;
        });
        if (sections.empty()) {
            // A file without sections has nothing to check one by one, so the report must hold its
            // full path as a line of its own.
            EXPECT_NE(std::find(empty.begin(), empty.end(), file.text), empty.end()) << file.text;
            continue;
        }
        const std::string folder = gf_folderText(file.text);
        for (const auto& [header, title] : sections) {
            const bool inCatalogue = catalogueTitles.count(title) != 0;
            // The folder ties the line to this file and the header to the section. The closing
            // bracket keeps [fltsim.1] from matching a line about [fltsim.10].
            const bool reported = std::any_of(sectionReports.begin(), sectionReports.end(), [&](const std::string& l) {
                return l.starts_with(folder) && l.find(" " + platform::gf_foldCase(header)) != std::string::npos;
            });
            EXPECT_TRUE(fileRejected || inCatalogue || reported) << file.text << " " << header << " " << title;
            // A section may be both in the catalogue and in a section report, but a file rejected
            // as a whole must not have given any livery.
            EXPECT_FALSE(fileRejected && inCatalogue) << file.text << " " << header;
        }
    }
}

} // namespace
} // namespace jvt::test
