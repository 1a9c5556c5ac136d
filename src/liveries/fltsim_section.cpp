#include "liveries/fltsim_section.h"

#include "frame/util/strings.h"

#include <fmt/format.h>

namespace jvt {

void gf_forEachFltsimSection(const std::vector<std::string>& lines, std::size_t bracketLimit,
                             const std::function<void(const std::vector<std::string>&)>& process)
{
    std::vector<std::string> section;
    section.reserve(48);
    bool inSection = false;
    auto flush = [&] {
        if (!section.empty())
            process(section);
        section.clear();
    };
    for (const std::string& line : lines) {
        if (!gf_fltsimNumberText(line).empty()) {
            inSection = true;
            flush();
            section.push_back(line);
        } else if (!line.empty() && line.find('[') < bracketLimit) {
            if (inSection) {
                flush();
                inSection = false;
            }
        } else if (inSection) {
            section.push_back(line);
        }
    }
    flush();
}

bool gf_takeSectionLine(SectionValues& v, const std::string& line, bool withCodes, AtcIdForm form,
                        const std::string& folderText, const std::string& header, ScanFindings& findings)
{
    auto ends = [&](const std::string& text) {
        findings.add(ScanFindings::Kind::incomplete, text);
        return true;
    };
    if (std::string value = gf_readKeyValue(line, "title"); !value.empty()) {
        if (!v.title.empty())
            return ends(fmt::format("{} {} has more than one title key", folderText, header));
        v.title = std::move(value);
        return false;
    }
    if (withCodes) {
        if (v.codes.empty()) {
            if (std::string value = gf_readKeyValue(line, "atc_parking_codes"); !value.empty()) {
                gf_removeBlanksAroundCommas(value);
                v.codes = gf_isZzzCode(value) ? std::string("ZZZ") : std::move(value);
                return false;
            }
        } else if (line.find("atc_parking_codes") != std::string::npos) {
            return ends(fmt::format("{} {} has more than one ", folderText, header) + "atc_parking_codes" + " key");
        }
    }
    if (v.types.empty()) {
        if (std::string value = gf_readKeyValue(line, "atc_parking_types"); !value.empty()) {
            gf_removeBlanksAroundCommas(value);
            for (char& ch : value)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            v.types = std::move(value);
            return false;
        }
    } else if (line.find("atc_parking_types") != std::string::npos) {
        return ends(fmt::format("{} {} has more than one atc_parking_types key", folderText, header));
    }
    if (v.atcid.empty()) {
        if (std::string value = gf_readKeyValue(line, "atc_id"); !value.empty()) {
            v.atcid = gf_workAtcId(value, v.title, form, findings);
            return false;
        }
    } else if (line.find("atc_id=") != std::string::npos) {
        return ends(fmt::format("{}, {}, has more than one atc_id key", folderText, header));
    }
    for (auto [key, value] : {std::pair{"model", &v.model}, std::pair{"sim", &v.sim}, std::pair{"texture", &v.texture}}) {
        if (!value->empty())
            continue;
        if (std::string found = gf_readKeyValue(line, key); !found.empty()) {
            *value = std::move(found);
            return false;
        }
    }
    return false;
}

std::string gf_missingSectionPath(const SectionValues& v, const std::filesystem::path& folder, AtcIdForm form)
{
    const std::string model = "model." + v.model;
    const std::string texture = "texture." + v.texture;
    const std::string air = v.sim + ".air";
    if (!gf_scanIsDirectory(folder, model))
        return model;
    if (form == AtcIdForm::mtl && !gf_scanIsRegularFile(folder, air))
        return air;
    if (!gf_scanIsDirectory(folder, texture))
        return texture;
    if (form == AtcIdForm::cfg && !gf_scanIsRegularFile(folder, air))
        return air;
    return {};
}

} // namespace jvt
