/*
 * Turns one aircraft configuration file into findings, either liveries or report lines.
 * gf_searchLiveriesinFile reads the file twice: the head pass checks the numbering and gives the
 * atc_model value, and only with a usable type does the second pass run. That pass drives
 * CfgSections through begin, take and end, so one SectionValues is filled line by line and judged
 * when its section closes. The fix sets and the reference airline and type data must be loaded
 * before, since codes are checked against them here.
 */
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
    // Government codes also become PVT. The finding is added before the overwrite so that it names
    // the code as the file has it.
    if (g_pvtFixes.count(code) || g_govFixes.count(code)) {
        findings.add(ScanFindings::Kind::fix, gf_fixLine(code, c.cfgFile.text, "PVT"));
        code = "PVT";
    }
    // Runs after the fix lookup, which therefore sees all four characters: DLHC is looked up as
    // DLHC, then checked and listed as DLH.
    if (code.size() == 4 && (code[3] == 'X' || code[3] == 'C'))
        code.pop_back();
    if (!gf_isIcaoAirline(code)) {
        findings.add(ScanFindings::Kind::invalidAirline, gf_invalidAirlineCodeLine(code, c.cfgFile.text, c.header));
        return;
    }
    // v is the section's own record, so the id stays cleared for codes handled after this one;
    // those sorting before ZZZ have been listed with it.
    if (code == "ZZZ")
        v.atcid.clear();
    // A plain substring search is enough because gf_takeSectionLine has put the types in upper
    // case.
    const bool cargo = v.types.find("CARGO") != std::string::npos;
    liveries.push_back(LiveryData{code, c.type, v.title, v.atcid, c.priority, cargo});
}

// The sections of one file as its lines come: each gives its liveries,
// claimed under the section's title when applied.
class CfgSections : public FltsimSectionCutter::Sections {
public:
    CfgSections(int priority, const std::string& type, const ScanPath& cfgFile, const std::string& folderText,
                ScanFindings& findings)
        : m_priority(priority), m_type(type), m_cfgFile(cfgFile), m_folderText(folderText),
          m_folder(cfgFile.path.parent_path()), m_findings(findings)
    {
    }

    void begin(const std::string& header) override
    {
        // Everything of the section before must go, or its title would make this one's look
        // repeated; m_checks stays, as its answers hold for the whole file.
        m_header = header;
        m_values = SectionValues();
        m_ended = false;
    }

    void take(const std::string& line) override
    {
        if (m_ended)
            return;
        guarded([&] {
            m_ended = gf_takeSectionLine(m_values, line, true, AtcIdForm::cfg, m_folderText, m_header, m_findings);
        });
    }

    void end() override
    {
        // A repeated key has already been reported, and such a section gives no livery.
        if (m_ended)
            return;
        // Paths come first: a section with a missing folder is reported for that alone, even if
        // its title or codes are absent too.
        bool missing = false;
        guarded([&] {
            if (const std::string path = gf_missingSectionPath(m_values, m_folder, AtcIdForm::cfg, m_checks); !path.empty()) {
                m_findings.add(ScanFindings::Kind::incomplete,
                               gf_joinWindowsPath(m_folderText, path) + " " + m_header + " does not exist");
                missing = true;
            }
        });
        if (!missing)
            finishSection();
    }

private:
    // A standard exception of a section is logged with the file and thrown on.
    template <class Step>
    void guarded(const Step& step)
    {
        try {
            step();
        } catch (const std::exception& e) {
            gf_logLine(fmt::format("exception in lf_procesFltSimSection: {}, file: {}", e.what(), m_cfgFile.text));
            throw;
        }
    }

    void finishSection()
    {
        const SectionContext c{m_priority, m_type, m_cfgFile, m_folderText, m_header};
        SectionValues& v = m_values;
        if (v.title.empty()) {
            m_findings.add(ScanFindings::Kind::incomplete, fmt::format("{} {} misses title", m_folderText, m_header));
            return;
        }
        // Skipped without a report, and before the codes check, so such a section is not listed
        // for empty codes either.
        if (gf_isDontUseTitle(v.title))
            return;
        if (v.codes.empty()) {
            m_findings.add(ScanFindings::Kind::incomplete,
                           fmt::format("{} {} empty ", m_folderText, m_header) + "atc_parking_codes=");
            return;
        }
        std::vector<std::string> codes = gf_splitComma(v.codes);
        // unique drops only neighbours, so sorting comes first: DLH,AAL,DLH gives AAL,DLH. It also
        // makes the livery order independent of the order in the file.
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        std::list<LiveryData> liveries;
        for (std::string& code : codes)
            lf_addLiveryForAirlineCode(c, v, std::move(code), liveries, m_findings);
        // The line of a refused title, made for every section: joined, not formatted.
        std::string refused;
        // The fixed pieces take 1 + 8 + 16 = 25 characters, so 26 fits the whole line in one
        // allocation.
        refused.reserve(m_folderText.size() + m_header.size() + v.title.size() + 26);
        refused.append(m_folderText).append(" ").append(m_header).append(" title \"").append(v.title);
        refused.append("\" already exists");
        m_findings.addClaimedLiveries(std::move(liveries), std::move(refused), true);
    }

    int m_priority;
    const std::string& m_type;
    const ScanPath& m_cfgFile;
    const std::string& m_folderText;
    const fs::path m_folder;
    ScanFindings& m_findings;
    std::string m_header;
    SectionValues m_values;
    SectionPathChecks m_checks;
    bool m_ended = false;
};

} // namespace

CfgRead gf_readCfgLines(const fs::path& file, std::vector<std::string>& lines)
{
    const TextEncoding encoding = gf_detectTextEncoding(file);
    if (encoding == TextEncoding::CannotOpen)
        return CfgRead::cannotOpen;
    return gf_readTextLines(encoding, file, lines) ? CfgRead::read : CfgRead::failed;
}

std::string gf_readGeneralAtcModel(const std::string& cfgFileText, const std::vector<std::string>& lines,
                                   ScanFindings& findings)
{
    std::string value;
    // Stops at the first non-empty value; when no line has one, value ends empty and the missing
    // line is reported by gf_typeOfAtcModel.
    for (const std::string& line : lines)
        if (!(value = gf_readKeyValue(line, "atc_model")).empty())
            break;
    return gf_typeOfAtcModel(cfgFileText, value, findings);
}

std::string gf_typeOfAtcModel(const std::string& cfgFileText, const std::string& atcModel, ScanFindings& findings)
{
    if (atcModel.empty()) {
        findings.add(ScanFindings::Kind::invalidCfg, "Line atc_model= is missing in [General] section of " + cfgFileText);
        return {};
    }
    return gf_validOrFixedType(atcModel, cfgFileText, findings);
}

ScanFindings gf_searchLiveriesinFile(int priority, const ScanPath& cfgFile)
{
    // Declared outside the try so that findings made before an exception are still returned,
    // marked failed.
    ScanFindings findings;
    try {
        const std::string folderText = gf_folderText(cfgFile.text);
        const TextEncoding encoding = gf_detectTextEncoding(cfgFile.path);
        const CfgFileRead head = gf_readCfgFileHead(cfgFile, encoding, findings);
        if (head.outcome != CfgFileRead::read)
            return findings;
        const std::string type = gf_typeOfAtcModel(cfgFile.text, head.atcModel, findings);
        if (type.empty())
            return findings;
        CfgSections sections(priority, type, cfgFile, folderText, findings);
        gf_readCfgFileSections(cfgFile, encoding, 6, sections);
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("exception in lf_searchLiveriesinFile {}: {}", cfgFile.text, e.what()));
        findings.fail(e.what());
    }
    return findings;
}

} // namespace jvt
