#include "stands/learned_stand_file.h"

#include "frame/log/log.h"
#include "frame/parameters/auto_range.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/meta_info.h"
#include "frame/parameters/traffic_range.h"
#include "frame/run/startup.h"
#include "frame/util/xml_helpers.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

namespace jvt {

namespace {

void lf_replaceFirst(std::string& text, const std::string& what, const std::string& with)
{
    const std::size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
}

void lf_replaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

const std::string lf_learnedFolder = "airports\\learned";

void lf_logSetting(const std::string& key, const std::string& value)
{
    gf_logIndented(fmt::format("{:24}: {}", key, value));
}

std::string lf_text(bool b) { return b ? "true" : "false"; }

void lf_applyBool(const pugi::xml_document& doc, BoolParameter& option)
{
    if (const std::optional<bool> v = lf_xpathBool(doc, option.name)) {
        option.value = *v;
        option.showValue();
        lf_logSetting(option.name, lf_xpathText(doc, option.name).value_or(lf_text(*v)));
    }
}

void lf_applyParkSettings(const pugi::xml_document& doc)
{
    lf_applyBool(doc, LEARN_SOFT);

    if (const std::optional<int> v = lf_xpathInt(doc, MAX_LIVE.name)) {
        MAX_LIVE.setClamped(*v);
        lf_logSetting(MAX_LIVE.name, fmt::format("{}", *v));
    } else {
        MAX_LIVE.value = -1;
    }
    MAX_LIVE.showValue();

    if (const std::optional<int> v = lf_xpathInt(doc, LATERAL_RANGE.name)) {
        gf_setTrafficRange(*v);
        LATERAL_RANGE.enable();
        lf_logSetting(LATERAL_RANGE.name, fmt::format("{}", *v));
    }

    if (const std::optional<bool> v = lf_xpathBool(doc, AUTO_RANGE.name)) {
        AUTO_RANGE.value = *v;
        AUTO_RANGE.showValue();
        LATERAL_RANGE.disable();
        if (*v) {
            g_manualLateralRange = LATERAL_RANGE.value.load();
            gf_autoRange();
        } else {
            LATERAL_RANGE.enable();
            gf_setTrafficRange(g_manualLateralRange);
            gf_clearStatus();
        }
        LATERAL_RANGE.showValue();
        g_autoRangeTenNm = AUTO_RANGE.value && g_trafficRangeNm == 10.0;
        lf_logSetting(AUTO_RANGE.name, lf_xpathText(doc, AUTO_RANGE.name).value_or(""));
    }

    lf_applyBool(doc, PARK_FAKE);
    lf_applyBool(doc, WEEK);
    lf_applyBool(doc, PARK_SOFT);

    // Kept within its range: a value beyond it would ask for more stands
    // than there are, or fewer than none.
    if (const std::optional<int> v = lf_xpathInt(doc, parking_percentage.name)) {
        parking_percentage.setClamped(*v);
        lf_logSetting(parking_percentage.name, fmt::format("{}", *v));
    } else {
        parking_percentage.value = 30;
    }
    parking_percentage.showValue();

    lf_applyBool(doc, INITIAL_LOAD_ONLY);

    if (const std::optional<int> v = lf_xpathInt(doc, MAX_FIT.name))
        lf_setMaxFit(*v);
    else if (const std::optional<int> w = lf_xpathInt(doc, "MAX_FIT_WEEK"))
        lf_setMaxFit(*w);

    lf_applyBool(doc, RT_PARKTRAFFIC_ONLY);
}

bool lf_isDuplicate(const StandOption& a, const StandOption& b)
{
    return a.day == b.day && a.soft == b.soft && a.registration == b.registration && a.airline == b.airline &&
           a.type == b.type && (a.slots & b.slots).any();
}

bool lf_applyLearnedStand(const pugi::xml_node& pos, Stand& stand)
{
    if (stand.name != pos.attribute("id").value())
        return false;
    if (pos.attribute("radius_change").as_bool()) {
        stand.radius = gf_attrDouble(pos, "radius") * 0.0005399568034557236;
        stand.radiusChanged = true;
    }
    if (pos.attribute("cargo_change").as_bool()) {
        stand.cargo = pos.attribute("cargo").as_bool();
        stand.cargoChanged = true;
    }
    int next = stand.options.empty() ? 1 : stand.options.back().number + 1;
    for (pugi::xml_node opt : pos.children("opt")) {
        StandOption o = gf_readOption(opt);
        o.learnedNow = true;
        if (std::any_of(stand.options.begin(), stand.options.end(),
                        [&](const StandOption& have) { return lf_isDuplicate(have, o); }))
            continue;
        o.number = next++;
        stand.options.push_back(std::move(o));
    }
    return true;
}

void lf_readManualStand(const pugi::xml_node& pos, const std::string& path, std::vector<Stand>& stands)
{
    const std::string id = pos.attribute("id").value();
    if (std::any_of(stands.begin(), stands.end(), [&](const Stand& s) { return s.name == id; })) {
        gf_logPrefixed(fmt::format("manually created standid {} already exists in {}", id, path));
        return;
    }
    StandPose pose;
    pose.lat = gf_attrDouble(pos, "latitude");
    pose.lon = gf_attrDouble(pos, "longitude");
    const double radiusMetres = gf_attrDouble(pos, "radius");
    if (!gf_isPositionKnown({pose.lat, pose.lon}) || radiusMetres == 0.0) {
        gf_logPrefixed(fmt::format("manually created standid {} misses correct attributes in {}", id, path));
        return;
    }
    std::vector<StandOption> options;
    for (pugi::xml_node opt : pos.children("opt")) {
        StandOption o = gf_readOption(opt);
        o.number = static_cast<int>(options.size()) + 1;
        o.learnedNow = true;
        options.push_back(std::move(o));
    }
    pose.heading = gf_attrDouble(pos, "heading") * g_degToRad;
    stands.emplace_back(id, std::move(options), pose, radiusMetres, gf_attrBool(pos, "cargo"),
                        gf_attrBool(pos, "ramp"), gf_attrBool(pos, "heli"));
    stands.back().manual = true;
}

} // namespace

std::string gf_publisherFolderName(const std::string& publisher)
{
    if (publisher.empty() || publisher == "." || publisher == ".." ||
        publisher.find_first_of("\\/:") != std::string::npos)
        return "unknown";
    return publisher;
}

std::string gf_localParkFilePath(const std::string& reference, const std::string& publisher)
{
    std::string path = reference;
    if (path.find("archive") != std::string::npos) {
        lf_replaceFirst(path, "archive", lf_learnedFolder);
        std::replace(path.begin(), path.end(), '/', '\\');
        lf_replaceAll(path, "%20", " ");
        return path;
    }
    if (path.rfind("airports", 0) == 0) {
        lf_replaceFirst(path, "airports", lf_learnedFolder);
        const std::string folder = "thirdparty\\" + gf_publisherFolderName(publisher);
        if (path.find("my_thirdparty2024") != std::string::npos)
            lf_replaceFirst(path, "my_thirdparty2024", folder);
        else
            lf_replaceFirst(path, "my_thirdparty", folder);
        lf_replaceFirst(path, "my_ORBX", "ORBX");
    }
    return path;
}

void lf_setMaxFit(int halfHours)
{
    MAX_FIT.setClamped(halfHours);
    MAX_FIT_FL.value = static_cast<float>(MAX_FIT.value * 0.5 + 0.5);
    MAX_FIT_FL.showValue();
    gf_logIndented(fmt::format("{:24}: {} (max number of half hours, is {} hrs decimal)", MAX_FIT.name,
                               MAX_FIT.value.load(), gf_numberText(MAX_FIT_FL.value)));
}

void gf_readLearned(const std::string& path, const ApfInfo& base, std::vector<Stand>& stands)
{
    try {
        const std::filesystem::path file = gf_programPath(path);
        pugi::xml_document doc;
        const pugi::xml_parse_result loaded = doc.load_file(file.c_str());
        if (!loaded) {
            std::filesystem::path copy = file;
            copy.replace_extension(".0" + file.extension().string());
            std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
            gf_logLine(fmt::format("{} found, but could not be loaded, saved as *.0.xml: {}", path,
                                   loaded.description()));
            return;
        }
        gf_logLine(fmt::format("Read from learned airport file: \"{}\"", path));
        if (!gf_checkMetaInfo(doc))
            return;
        const std::string name = lf_xpathText(doc, "airport_name").value_or("");
        if (name != base.airportName)
            gf_showStatus(fmt::format("Warning: learned file airport name: \"{}\" differs from archived file "
                                      "airport name: \"{}\"",
                                      name, base.airportName),
                          true);
        lf_applyParkSettings(doc);
        if (const std::optional<std::string> handmade = lf_xpathText(doc, "handmade")) {
            g_apfHandmade = true;
            stands.clear();
            gf_readStands(doc, stands);
            lf_logSetting("handmade", *handmade);
            return;
        }
        g_apfHandmade = false;
        for (pugi::xml_node pos : doc.child("parkpositions").children("parkpos")) {
            if (pos.attribute("manual").as_bool()) {
                lf_readManualStand(pos, path, stands);
                continue;
            }
            if (std::find_if(stands.begin(), stands.end(), [&](Stand& s) { return lf_applyLearnedStand(pos, s); }) ==
                stands.end())
                gf_logLine(fmt::format("learned stand {} in {} not found?", pos.attribute("id").value(), path));
        }
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("exception in lf_readLearned: {}", e.what()));
    }
}

} // namespace jvt
