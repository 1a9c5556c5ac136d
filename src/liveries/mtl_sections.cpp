/*
 * Turns one aircraft.cfg of the model set into liveries and reports of what was refused.
 * gf_searchIvaoLiveriesInFile first derives the type from the path text and does not open the file
 * without one. It then has the file's sections fed to MtlSections, which gathers values line by
 * line and judges them when the section ends. Results and complaints go into one ScanFindings,
 * made per call and returned by value. The path and title patterns are matched by hand.
 */
#include "liveries/mtl_sections.h"

#include "liveries/fltsim_section.h"
#include "platform/system/windows_path.h"
#include "frame/util/strings.h"
#include "liveries/cfg_sections.h"
#include "liveries/reference_data.h"
#include "liveries/type_lookups.h"

#include <fmt/format.h>

#include <array>
#include <vector>

namespace jvt {

namespace {

namespace fs = std::filesystem;

bool lf_isWordChar(char c)
{
    // Explicit ranges keep the locale out of it; a byte beyond ASCII is no word character.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool lf_equalsIcase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only A to Z are folded, so bytes beyond ASCII must match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The folder name of ".+\IVAO_MTL\IVAO_(\w+)\aircraft.cfg" (case-blind, the
// '.' of "aircraft.cfg" any character but a line break); empty when the text
// is not of that shape.
std::string lf_mtlFolderName(std::string_view text)
{
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return {};
    constexpr std::string_view file = "\\aircraft?cfg";
    if (text.size() < file.size())
        return {};
    // The tail has 13 characters and is compared around offset 9, the '?' of file, which may be
    // anything.
    const std::string_view tail = text.substr(text.size() - file.size());
    if (!lf_equalsIcase(tail.substr(0, 9), "\\aircraft") || !lf_equalsIcase(tail.substr(10), "cfg"))
        return {};
    const std::string_view rest = text.substr(0, text.size() - file.size());
    const std::size_t slash = rest.rfind('\\');
    if (slash == std::string_view::npos)
        return {};
    const std::string_view folder = rest.substr(slash + 1);
    // More than 5 characters means that at least one is left after the prefix.
    if (folder.size() <= 5 || !lf_equalsIcase(folder.substr(0, 5), "ivao_"))
        return {};
    for (char c : folder.substr(5))
        if (!lf_isWordChar(c))
            return {};
    constexpr std::string_view mtl = "\\IVAO_MTL";
    // The bound asks for at least one character before "\IVAO_MTL" and keeps the subtraction from
    // wrapping. In "D:\IVAO_MTL\IVAO_B738w\aircraft.cfg" slash is 11, so the 9 characters from
    // offset 2 are compared and the result is "B738w".
    if (slash < mtl.size() + 1 || !lf_equalsIcase(rest.substr(slash - mtl.size(), mtl.size()), mtl))
        return {};
    return std::string(folder.substr(5));
}

// The folder names that stand for another type.
std::string lf_correctFolderName(std::string name)
{
    static const std::array<const char*, 6> gliders{"GLID_SH", "GLID_A13", "GLID_A25", "GLID_KA6", "GLID_KA8", "GLID_L13"};
    // At most one correction applies. "B738w" becomes "B738", and a name that lost its lower case
    // w is not tried against the cases below.
    if (!name.empty() && name.back() == 'w')
        name.pop_back();
    else if (name == "B744F")
        name = "B744";
    else if (name == "T154M" || name == "T154B2")
        name = "T154";
    else
        for (const char* g : gliders)
            if (name == g)
                name = "GLID";
    return name;
}

// The sections of one MTL file as its lines come: each gives at most one
// livery, claimed under its title when applied.
class MtlSections : public FltsimSectionCutter::Sections {
public:
    // Only priority is copied. The other arguments are kept as references, so the caller's objects
    // must outlive this one.
    MtlSections(int priority, const std::string& type, const ScanPath& cfgFile, const std::string& folderText,
                ScanFindings& findings)
        : priority(priority), type(type), cfgFile(cfgFile), folderText(folderText), findings(findings)
    {
    }

    void begin(const std::string& line) override
    {
        // Nothing of the previous section may leak into this one, except checks, which is not
        // reset and so serves the whole file.
        header = line;
        v = SectionValues();
        ended = false;
    }

    void take(const std::string& line) override
    {
        // Once gf_takeSectionLine returns true the section is closed: its further lines are
        // ignored and end yields no livery for it.
        if (!ended)
            ended = gf_takeSectionLine(v, line, false, AtcIdForm::mtl, folderText, header, findings);
    }

    void end() override
    {
        if (!ended)
            finishSection();
    }

private:
    // Judges the gathered values in a fixed order and stops at the first failure, so a section
    // gives at most one complaint here. Missing paths come before a missing title, and the title
    // must be known before the airline can be read from it.
    void finishSection()
    {
        if (const std::string missing = gf_missingSectionPath(v, cfgFile.path.parent_path(), AtcIdForm::mtl, checks);
            !missing.empty()) {
            findings.add(ScanFindings::Kind::incomplete, gf_joinWindowsPath(folderText, missing) + " " + header + " does not exist");
            return;
        }
        if (v.title.empty()) {
            findings.add(ScanFindings::Kind::incomplete, folderText + " " + header + " misses title");
            return;
        }
        // Dropped without a finding, unlike the other refusals.
        if (gf_isDontUseTitle(v.title))
            return;
        std::string code = gf_ivaoAirlineFromTitle(v.title, type);
        if (code.empty()) {
            findings.add(ScanFindings::Kind::incomplete, folderText + " " + header + " misses airlinecode in title");
            return;
        }
        // Must come before the airline check, so that the code is looked up as "ZZZ" and not as
        // the title spells it.
        if (gf_isZzzCode(code))
            code = "ZZZ";
        if (!gf_isIcaoAirline(code)) {
            findings.add(ScanFindings::Kind::invalidAirline, gf_invalidAirlineCodeLine(code, cfgFile.text, header));
            return;
        }
        // A ZZZ livery carries no atcid, whether the title held ZZZ itself or the code was
        // replaced above.
        if (code == "ZZZ")
            v.atcid.clear();
        std::list<LiveryData> livery{LiveryData{code, type, v.title, v.atcid, priority, false}};
        findings.addClaimedLiveries(std::move(livery), folderText + " " + header + " title already exists: " + v.title,
                                    false);
    }

    int priority;
    const std::string& type;
    const ScanPath& cfgFile;
    const std::string& folderText;
    ScanFindings& findings;
    std::string header;
    SectionValues v;
    SectionPathChecks checks;
    bool ended = false;
};

} // namespace

std::string gf_ivaoAirlineFromTitle(const std::string& title, const std::string& type)
{
    // The size test comes first, so that a title shorter than the type cannot match.
    if (title.size() < type.size() || !lf_equalsIcase(std::string_view(title).substr(0, type.size()), type))
        return {};
    // Blanks are the space and the characters from tab to carriage return; none at all is accepted
    // too. With type "B744", "B744 ABC Cargo" moves at from 4 to 5 and gives "ABC".
    std::size_t at = type.size();
    while (at < title.size() && (title[at] == ' ' || (title[at] >= '\t' && title[at] <= '\r'))) ++at;
    if (title.size() - at < 3)
        return {};
    for (std::size_t i = at; i < at + 3; ++i)
        if (!lf_isWordChar(title[i]))
            return {};
    // The rest of the title is free text but must hold no line break. A fourth word character is
    // not refused, so "B744 ABCD" gives "ABC" as well.
    if (title.find_first_of("\r\n", at + 3) != std::string::npos)
        return {};
    return title.substr(at, 3);
}

std::string gf_ivaoTypeFromPath(const std::string& cfgFileText, ScanFindings& findings)
{
    std::string name = lf_mtlFolderName(cfgFileText);
    if (name.empty()) {
        findings.add(ScanFindings::Kind::invalidAircraft, gf_invalidAircraftCodeLine("  ", cfgFileText));
        return {};
    }
    // The correction comes before the validity check, so "B744F" is checked as "B744".
    name = lf_correctFolderName(std::move(name));
    return gf_validOrFixedType(name, cfgFileText, findings);
}

ScanFindings gf_searchIvaoLiveriesInFile(int priority, const ScanPath& cfgFile)
{
    // Declared outside the try block, so it can still be returned after an exception.
    ScanFindings findings;
    const std::string type = gf_ivaoTypeFromPath(cfgFile.text, findings);
    if (type.empty())
        return findings;
    try {
        const TextEncoding encoding = gf_detectTextEncoding(cfgFile.path);
        // The head must be read successfully before the sections are. Only a file that cannot be
        // opened gets the extra log line here; other outcomes just end the search.
        if (const CfgFileRead head = gf_readCfgFileHead(cfgFile, encoding, findings);
            head.outcome != CfgFileRead::read) {
            if (head.outcome == CfgFileRead::cannotOpen)
                findings.add(ScanFindings::Kind::logPrefixed, fmt::format("no character set found for {}", cfgFile.text));
            return findings;
        }
        const std::string folderText = gf_folderText(cfgFile.text);
        MtlSections sections(priority, type, cfgFile, folderText, findings);
        gf_readCfgFileSections(cfgFile, encoding, std::string::npos, sections);
    } catch (const std::exception& e) {
        // A standard exception from reading ends here as a failure of this one file and does not
        // reach the caller.
        findings.fail(e.what());
    }
    return findings;
}

} // namespace jvt
