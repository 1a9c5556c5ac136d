/*
 * Cuts configuration files into sections and collects each section's values for the parsers that
 * implement Sections. gf_readCfgFileHead must accept a file before gf_readCfgFileSections streams
 * it again through a FltsimSectionCutter, which calls begin, take and end. The receiver passes its
 * lines to gf_takeSectionLine and, once the section ends, asks gf_missingSectionPath whether the
 * named folders and files exist. Lines are handled one at a time, so state lives in the cutter,
 * the SectionValues and the SectionPathChecks.
 */
#include "liveries/fltsim_section.h"

#include "frame/util/strings.h"

#include <fmt/format.h>

namespace jvt {

void FltsimSectionCutter::line(const std::string& line)
{
    if (!gf_fltsimNumberText(line).empty()) {
        if (m_open)
            m_sections.end();
        m_open = true;
        m_sections.begin(line);
        m_sections.take(line);
    } else if (!line.empty() && line.find('[') < m_bracketLimit) {
        // With a limit of 6, a '[' at index 5 closes the section and one at index 6 is ordinary
        // text. Without a '[' find gives npos, which is below no limit.
        if (m_open)
            m_sections.end();
        m_open = false;
    } else if (m_open) {
        m_sections.take(line);
    }
}

void FltsimSectionCutter::finish()
{
    // A section is otherwise closed only by the next header, so the last one of the file would
    // never be reported.
    if (m_open)
        m_sections.end();
    m_open = false;
}

CfgFileRead gf_readCfgFileHead(const ScanPath& cfgFile, TextEncoding encoding, ScanFindings& findings)
{
    CfgFileRead result;
    if (encoding == TextEncoding::CannotOpen) {
        result.outcome = CfgFileRead::cannotOpen;
        return result;
    }
    // Exactly 64 MB (67108864 bytes) still passes; the shift by 20 turns the limit back into 64
    // for the message.
    if (const std::uintmax_t size = std::filesystem::file_size(cfgFile.path); size > g_largestCfgFile) {
        findings.add(ScanFindings::Kind::invalidCfg,
                     fmt::format("{} is too large ({} bytes, more than {} MB), not read", cfgFile.text, size,
                                 g_largestCfgFile >> 20));
        result.outcome = CfgFileRead::rejected;
        return result;
    }
    FltsimNumbers numbers;
    // The pass goes on after atc_model is found, since the numbering check needs every header.
    const bool read = gf_forEachTextLine(encoding, cfgFile.path, [&](const std::string& line) {
        numbers.take(line);
        if (result.atcModel.empty() && gf_keyInitial(line) == 'a')
            result.atcModel = gf_readKeyValue(line, "atc_model");
    });
    if (!read)
        return result;
    result.outcome = numbers.check(cfgFile.text, findings) ? CfgFileRead::read : CfgFileRead::rejected;
    return result;
}

bool gf_readCfgFileSections(const ScanPath& cfgFile, TextEncoding encoding, std::size_t bracketLimit,
                            FltsimSectionCutter::Sections& sections)
{
    FltsimSectionCutter cutter(bracketLimit, sections);
    const bool read = gf_forEachTextLine(encoding, cfgFile.path, [&](const std::string& line) { cutter.line(line); });
    // Also runs after a failed read, so an open section is still closed with the lines it got.
    cutter.finish();
    return read;
}

bool gf_takeSectionLine(SectionValues& v, const std::string& line, bool withCodes, AtcIdForm form,
                        const std::string& folderText, const std::string& header, ScanFindings& findings)
{
    auto ends = [&](const std::string& text) {
        findings.add(ScanFindings::Kind::incomplete, text);
        return true;
    };
    // A line is the line of one key at most, known by its first character;
    // the checks for keys repeated anywhere in it share one search for what
    // those keys begin with.
    const char initial = gf_keyInitial(line);
    const auto keyValue = [&](std::string_view key) {
        return initial == key.front() ? gf_readKeyValue(line, key) : std::string();
    };
    const bool mentionsAtc = line.find("atc_") != std::string::npos;
    // Counts as repeated only with a value, unlike the codes and types keys below, for which the
    // bare name anywhere in a later line is enough.
    if (std::string value = keyValue("title"); !value.empty()) {
        if (!v.title.empty())
            return ends(fmt::format("{} {} has more than one title key", folderText, header));
        v.title = std::move(value);
        return false;
    }
    if (withCodes) {
        if (v.codes.empty()) {
            if (std::string value = keyValue("atc_parking_codes"); !value.empty()) {
                gf_removeBlanksAroundCommas(value);
                v.codes = gf_isZzzCode(value) ? std::string("ZZZ") : std::move(value);
                return false;
            }
        } else if (mentionsAtc && line.find("atc_parking_codes") != std::string::npos) {
            return ends(fmt::format("{} {} has more than one ", folderText, header) + "atc_parking_codes" + " key");
        }
    }
    if (v.types.empty()) {
        if (std::string value = keyValue("atc_parking_types"); !value.empty()) {
            gf_removeBlanksAroundCommas(value);
            // Shifts ASCII letters only, so c (99) becomes C (67); the cargo search relies on
            // upper case.
            for (char& ch : value)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            v.types = std::move(value);
            return false;
        }
    } else if (mentionsAtc && line.find("atc_parking_types") != std::string::npos) {
        return ends(fmt::format("{} {} has more than one atc_parking_types key", folderText, header));
    }
    if (v.atcid.empty()) {
        if (std::string value = keyValue("atc_id"); !value.empty()) {
            // Uses the title found so far, which is empty when atc_id stands above the title line.
            v.atcid = gf_workAtcId(value, v.title, form, findings);
            return false;
        }
    } else if (mentionsAtc && line.find("atc_id=") != std::string::npos) {
        return ends(fmt::format("{}, {}, has more than one atc_id key", folderText, header));
    }
    for (auto [key, value] : {std::pair{"model", &v.model}, std::pair{"sim", &v.sim}, std::pair{"texture", &v.texture}}) {
        // These keys may repeat: the first value stays and later ones are passed over without a
        // finding.
        if (!value->empty())
            continue;
        if (std::string found = keyValue(key); !found.empty()) {
            *value = std::move(found);
            return false;
        }
    }
    return false;
}

bool SectionPathChecks::isDirectory(const std::filesystem::path& folder, const std::string& relative)
{
    // The key is the relative path alone, so one object serves one folder. A negative answer is
    // remembered too, and a path created meanwhile goes unnoticed.
    if (const auto it = m_directories.find(relative); it != m_directories.end())
        return it->second;
    const bool is = gf_scanIsDirectory(folder, relative);
    m_directories.emplace(relative, is);
    return is;
}

bool SectionPathChecks::isRegularFile(const std::filesystem::path& folder, const std::string& relative)
{
    if (const auto it = m_files.find(relative); it != m_files.end())
        return it->second;
    const bool is = gf_scanIsRegularFile(folder, relative);
    m_files.emplace(relative, is);
    return is;
}

std::string gf_missingSectionPath(const SectionValues& v, const std::filesystem::path& folder, AtcIdForm form,
                                  SectionPathChecks& checks)
{
    // An empty value still gives a path to look for, such as "model." or ".air", so an absent key
    // is judged by what the folder holds.
    const std::string model = "model." + v.model;
    const std::string texture = "texture." + v.texture;
    const std::string air = v.sim + ".air";
    if (!checks.isDirectory(folder, model))
        return model;
    if (form == AtcIdForm::mtl && !checks.isRegularFile(folder, air))
        return air;
    if (!checks.isDirectory(folder, texture))
        return texture;
    if (form == AtcIdForm::cfg && !checks.isRegularFile(folder, air))
        return air;
    return {};
}

} // namespace jvt
