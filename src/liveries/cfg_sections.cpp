#include "liveries/cfg_sections.h"

#include "frame/log/log.h"
#include "frame/util/strings.h"
#include "frame/util/text_file.h"
#include "liveries/fltsim_section.h"
#include "platform/system/windows_path.h"
#include "liveries/reference_data.h"
#include "liveries/fixes.h"
#include "liveries/type_lookups.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace jvt {

namespace {

namespace fs = std::filesystem;

struct SectionContext {
    int priority;
    const std::string& type;
    const ScanPath& cfgFile;
    const std::string& folderText;
    const std::string& header;
};

// One airline code of a section: a livery for the list, or a report line.
void lf_addLiveryForAirlineCode(const SectionContext& c, SectionValues& v, std::string code,
                                std::list<LiveryData>& liveries, ScanFindings& findings)
{
    if (g_pvtFixes.count(code) || g_govFixes.count(code)) {
        findings.add(ScanFindings::Kind::fix, gf_fixLine(code, c.cfgFile.text, "PVT"));
        code = "PVT";
    }
    if (code.size() == 4 && (code[3] == 'X' || code[3] == 'C'))
        code.pop_back();
    if (!gf_isIcaoAirline(code)) {
        findings.add(ScanFindings::Kind::invalidAirline, gf_invalidAirlineCodeLine(code, c.cfgFile.text, c.header));
        return;
    }
    if (code == "ZZZ")
        v.atcid.clear();
    const bool cargo = v.types.find("CARGO") != std::string::npos;
    liveries.push_back(LiveryData{code, c.type, v.title, v.atcid, c.priority, cargo});
}

// The liveries of one section, claimed under the section's title when applied.
void lf_procesFltSimSection(int priority, const std::vector<std::string>& section, const std::string& type,
                            const ScanPath& cfgFile, const std::string& folderText, ScanFindings& findings)
{
    const std::string& header = section.front();
    const SectionContext c{priority, type, cfgFile, folderText, header};
    const fs::path folder = cfgFile.path.parent_path();
    SectionValues v;
    try {
        for (const std::string& line : section)
            if (gf_takeSectionLine(v, line, true, AtcIdForm::cfg, folderText, header, findings))
                return;
        if (const std::string missing = gf_missingSectionPath(v, folder, AtcIdForm::cfg); !missing.empty()) {
            findings.add(ScanFindings::Kind::incomplete,
                         gf_joinWindowsPath(folderText, missing) + " " + header + " does not exist");
            return;
        }
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("exception in lf_procesFltSimSection: {}, file: {}", e.what(), cfgFile.text));
        throw;
    }
    if (v.title.empty()) {
        findings.add(ScanFindings::Kind::incomplete, fmt::format("{} {} misses title", folderText, header));
        return;
    }
    if (gf_isDontUseTitle(v.title))
        return;
    if (v.codes.empty()) {
        findings.add(ScanFindings::Kind::incomplete,
                     fmt::format("{} {} empty ", folderText, header) + "atc_parking_codes=");
        return;
    }
    std::vector<std::string> codes = gf_splitComma(v.codes);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::list<LiveryData> liveries;
    for (std::string& code : codes)
        lf_addLiveryForAirlineCode(c, v, std::move(code), liveries, findings);
    findings.addClaimedLiveries(std::move(liveries),
                                fmt::format("{} {} title \"{}\" already exists", folderText, header, v.title), true);
}

} // namespace

CfgRead gf_readCfgLines(const fs::path& file, std::vector<std::string>& lines)
{
    const TextEncoding encoding = gf_detectTextEncoding(file);
    if (encoding == TextEncoding::CannotOpen)
        return CfgRead::cannotOpen;
    // Room for the lines up front; a line of a configuration file is rarely
    // shorter than 16 bytes.
    lines.reserve(static_cast<std::size_t>(fs::file_size(file) / 16) + 1024);
    return gf_readTextLines(encoding, file, lines) ? CfgRead::read : CfgRead::failed;
}

std::string gf_readGeneralAtcModel(const std::string& cfgFileText, const std::vector<std::string>& lines,
                                   ScanFindings& findings)
{
    std::string value;
    for (const std::string& line : lines)
        if (!(value = gf_readKeyValue(line, "atc_model")).empty())
            break;
    if (value.empty()) {
        findings.add(ScanFindings::Kind::invalidCfg, "Line atc_model= is missing in [General] section of " + cfgFileText);
        return {};
    }
    return gf_validOrFixedType(value, cfgFileText, findings);
}

ScanFindings gf_searchLiveriesinFile(int priority, const ScanPath& cfgFile)
{
    ScanFindings findings;
    try {
        const std::string folderText = gf_folderText(cfgFile.text);
        std::vector<std::string> lines;
        if (gf_readCfgLines(cfgFile.path, lines) != CfgRead::read ||
            !gf_checkFltsimNumbers(lines, cfgFile.text, findings))
            return findings;
        const std::string type = gf_readGeneralAtcModel(cfgFile.text, lines, findings);
        if (type.empty())
            return findings;
        gf_forEachFltsimSection(lines, 6, [&](const std::vector<std::string>& section) {
            lf_procesFltSimSection(priority, section, type, cfgFile, folderText, findings);
        });
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("exception in lf_searchLiveriesinFile {}: {}", cfgFile.text, e.what()));
        throw;
    }
    return findings;
}

} // namespace jvt
