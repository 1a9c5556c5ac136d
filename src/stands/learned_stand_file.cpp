/*
 * Lays a learned airport file over the stands already read for the airport. gf_readLearned loads
 * the file, applies its parking settings and then either replaces all stands, when the file is
 * marked handmade, or merges entry by entry: existing stands get changes and new options, manual
 * ones are appended. The merge shares one table of names and of half-hours already covered, so
 * that options are not added twice. The path helpers derive where the learned file lies from the
 * reference to the original stand file.
 */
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
#include <cmath>
#include <filesystem>
#include <unordered_map>

namespace jvt {

namespace {

void lf_replaceFirst(std::string& text, const std::string& what, const std::string& with)
{
    const std::size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
}

// The search goes on behind the inserted text, so it ends even when the replacement contains the
// searched text. The searched text must not be empty.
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

// A setting missing from the file keeps its present value. The log shows the text as the file has
// it.
void lf_applyBool(const pugi::xml_document& doc, BoolParameter& option)
{
    if (const std::optional<bool> v = lf_xpathBool(doc, option.name)) {
        option.value = *v;
        option.showValue();
        lf_logSetting(option.name, lf_xpathText(doc, option.name).value_or(lf_text(*v)));
    }
}

// Settings differ in what a missing entry means: most keep their value, while MAX_LIVE goes to -1
// and parking_percentage to 30. LATERAL_RANGE is applied before AUTO_RANGE, which may take over or
// restore the range.
void lf_applyParkSettings(const pugi::xml_document& doc)
{
    lf_applyBool(doc, LEARN_SOFT);

    if (const std::optional<int> v = lf_xpathInt(doc, MAX_LIVE.name)) {
        MAX_LIVE.setClamped(*v);
        // Logs the number from the file, which can differ from the clamped value in use.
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
            // Saved before the automatic range takes over; g_manualLateralRange is the range the
            // other branch sets.
            g_manualLateralRange = LATERAL_RANGE.value.load();
            gf_autoRange();
        } else {
            LATERAL_RANGE.enable();
            gf_setTrafficRange(g_manualLateralRange);
            gf_clearStatus();
        }
        LATERAL_RANGE.showValue();
        // Worked out after both branches, so that it sees the range they leave behind.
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

    // MAX_FIT_WEEK counts only when the file has no MAX_FIT. With neither, the present value
    // stays.
    if (const std::optional<int> v = lf_xpathInt(doc, MAX_FIT.name))
        lf_setMaxFit(*v);
    else if (const std::optional<int> w = lf_xpathInt(doc, "MAX_FIT_WEEK"))
        lf_setMaxFit(*w);

    lf_applyBool(doc, RT_PARKTRAFFIC_ONLY);
}

// An option read from a learned file is left out when the stand already has
// one of the same day, kind, registration, airline and type whose
// half-hours meet its own. Per stand the half-hours of all its options of a
// key are kept together, so the check is one look-up per option.
class DuplicateOptions {
public:
    // One common half-hour is enough: with slots 16 to 20 recorded, an option over 20 to 24 is a
    // duplicate, and one over 21 to 24 is not. The callsign plays no part.
    bool isDuplicate(const StandOption& o) const
    {
        const auto it = slots_.find(key(o));
        return it != slots_.end() && (it->second & o.slots).any();
    }
    // Merges the half-hours into those of the same key; a new key starts with none set.
    void add(const StandOption& o) { slots_[key(o)] |= o.slots; }

private:
    // Each text ends with a separator, so that "AB" and "C" do not give the same key as "A" and
    // "BC".
    static std::string key(const StandOption& o)
    {
        std::string k = std::to_string(o.day);
        k += o.soft ? 's' : 'r';
        for (const std::string* part : {&o.registration, &o.airline, &o.type}) {
            k += *part;
            k += '\x1f';
        }
        return k;
    }
    std::unordered_map<std::string, HalfHourSlots> slots_;
};

// What the learned file's stands are matched against: the stands by name
// (the first of a name) and each stand's options so far by duplicate key.
struct LearnedTargets {
    // The caller's own vector, which grows as manual stands are appended. The tables therefore
    // hold indices, which stay right when the vector moves its elements; pointers would not.
    std::vector<Stand>& stands;
    std::unordered_map<std::string, std::size_t> byName;
    std::unordered_map<std::size_t, DuplicateOptions> duplicates;

    explicit LearnedTargets(std::vector<Stand>& all) : stands(all)
    {
        byName.reserve(all.size() * 2);
        // emplace leaves an existing entry alone, so the first stand of a name wins.
        for (std::size_t i = 0; i < all.size(); ++i)
            byName.emplace(all[i].name, i);
    }
    Stand* find(const std::string& name)
    {
        const auto it = byName.find(name);
        return it == byName.end() ? nullptr : &stands[it->second];
    }
    // Builds the table from the stand's options the first time it is asked for. Options appended
    // later must be added by the caller, as lf_applyLearnedStand does.
    DuplicateOptions& duplicatesOf(std::size_t index)
    {
        auto [it, added] = duplicates.try_emplace(index);
        if (added)
            for (const StandOption& o : stands[index].options)
                it->second.add(o);
        return it->second;
    }
};

// Merges one entry into the stand of that name. Radius and cargo change only when the file marks
// them as changed; options are added to those the stand has, and none is removed.
void lf_applyLearnedStand(const pugi::xml_node& pos, const std::string& path, LearnedTargets& targets)
{
    const std::string id = pos.attribute("id").value();
    const auto found = targets.byName.find(id);
    if (found == targets.byName.end()) {
        gf_logLine(fmt::format("learned stand {} in {} not found?", id, path));
        return;
    }
    Stand& stand = targets.stands[found->second];
    if (pos.attribute("radius_change").as_bool()) {
        const double radiusMetres = gf_attrDouble(pos, "radius");
        // Zero, negative and non-finite radii are refused, and the stand keeps the one it has.
        if (std::isfinite(radiusMetres) && radiusMetres > 0.0) {
            // The file gives metres, the stand holds nautical miles.
            stand.radius = radiusMetres / g_metresPerNm;
            stand.radiusChanged = true;
        } else {
            gf_logPrefixed(fmt::format("learned stand {} in {} has an impossible radius {}, kept {:.1F}", id, path,
                                       radiusMetres, stand.radius * g_metresPerNm));
        }
    }
    if (pos.attribute("cargo_change").as_bool()) {
        stand.cargo = pos.attribute("cargo").as_bool();
        stand.cargoChanged = true;
    }
    DuplicateOptions& duplicates = targets.duplicatesOf(found->second);
    // Numbering goes on after the last option: if that is 4, the next is 5. Skipped duplicates use
    // no number.
    int next = stand.options.empty() ? 1 : stand.options.back().number + 1;
    for (pugi::xml_node opt : pos.children("opt")) {
        gf_throwIfExitDuringRead();
        StandOption o = gf_readOption(opt);
        o.learnedNow = true;
        if (duplicates.isDuplicate(o))
            continue;
        // Added only after the check, or the option would match itself. This also catches repeats
        // within the learned file.
        duplicates.add(o);
        o.number = next++;
        stand.options.push_back(std::move(o));
    }
}

// Adds a stand that exists only in the learned file. Any failed check logs the reason and leaves
// the stands unchanged.
void lf_readManualStand(const pugi::xml_node& pos, const std::string& path, LearnedTargets& targets)
{
    StandAttributes read = gf_readStandAttributes(pos);
    const std::string id = read.id;
    // Also finds manual stands added earlier from the same file, since each is entered in the
    // table below.
    if (targets.byName.count(id) != 0) {
        gf_logPrefixed(fmt::format("manually created standid {} already exists in {}", id, path));
        return;
    }
    StandPose& pose = read.pose;
    const double headingDegrees = read.headingDegrees;
    const double radiusMetres = read.radiusMetres;
    // An unknown position or a radius of 0 is reported as missing attributes, apart from the
    // impossible values tested next.
    if (!gf_isPositionKnown({pose.lat, pose.lon}) || radiusMetres == 0.0) {
        gf_logPrefixed(fmt::format("manually created standid {} misses correct attributes in {}", id, path));
        return;
    }
    if (!gf_possibleStand(pose, headingDegrees, radiusMetres)) {
        gf_logPrefixed(fmt::format("manually created standid {} has impossible values in {}, skipped: {:.6f},{:.6f} "
                                   "heading {} radius {}",
                                   id, path, pose.lat, pose.lon, headingDegrees, radiusMetres));
        return;
    }
    std::vector<StandOption> options;
    for (pugi::xml_node opt : pos.children("opt")) {
        StandOption o = gf_readOption(opt);
        // Numbers run from 1. No duplicate check is made here, as the stand has no earlier
        // options.
        o.number = static_cast<int>(options.size()) + 1;
        o.learnedNow = true;
        options.push_back(std::move(o));
    }
    // Converted only now, because the check above takes the heading in degrees; pose refers into
    // read, so its values reach the new stand.
    pose.heading = headingDegrees * g_degToRad;
    targets.stands.emplace_back(id, std::move(options), pose, radiusMetres, read.cargo, read.ramp, read.heli);
    targets.stands.back().manual = true;
    // Lets a later entry with this id find the stand: another manual one is refused, an ordinary
    // one is merged into it.
    targets.byName.emplace(id, targets.stands.size() - 1);
}

} // namespace

// The publisher becomes a single folder name. Separators, a colon, "." or ".." would lead to
// another folder, so "a/b" becomes "unknown", as does an empty name.
std::string gf_publisherFolderName(const std::string& publisher)
{
    if (publisher.empty() || publisher == "." || publisher == ".." ||
        publisher.find_first_of("\\/:") != std::string::npos)
        return "unknown";
    return publisher;
}

// The reference "archive/EHAM%20x.xml" gives "airports\learned\EHAM x.xml". With publisher "abc",
// "airports\my_thirdparty\EHAM.xml" gives "airports\learned\thirdparty\abc\EHAM.xml". A reference
// that fits neither form comes back unchanged.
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
        // The longer name is tested first; replacing "my_thirdparty" in it would leave "2024"
        // behind in the folder name.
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
    // Derived from the clamped value, not the argument: 4 half-hours give 2.5 hours.
    MAX_FIT_FL.value = static_cast<float>(MAX_FIT.value * 0.5 + 0.5);
    MAX_FIT_FL.showValue();
    gf_logIndented(fmt::format("{:24}: {} (max number of half hours, is {} hrs decimal)", MAX_FIT.name,
                               MAX_FIT.value.load(), gf_numberText(MAX_FIT_FL.value)));
}

// Stands are changed in place, and errors are logged instead of reaching the caller, except for a
// read that was cut short. What was applied before an error stays applied.
void gf_readLearned(const std::string& path, const ApfInfo& base, std::vector<Stand>& stands)
{
    try {
        const std::filesystem::path file = gf_programPath(path);
        pugi::xml_document doc;
        const pugi::xml_parse_result loaded = doc.load_file(file.c_str());
        if (!loaded) {
            // An unreadable "EHAM.xml" is copied to "EHAM.0.xml", replacing an earlier copy, and
            // the stands stay as they are. A failing copy ends in the handler below.
            std::filesystem::path copy = file;
            copy.replace_extension(".0" + file.extension().string());
            std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
            gf_logLine(fmt::format("{} found, but could not be loaded, saved as *.0.xml: {}", path,
                                   loaded.description()));
            return;
        }
        gf_logLine(fmt::format("Read from learned airport file: \"{}\"", path));
        // Checked before anything is applied, so a refused file changes neither settings nor
        // stands.
        if (!gf_checkMetaInfo(doc))
            return;
        const std::string name = lf_xpathText(doc, "airport_name").value_or("");
        // A different name only gives a warning; the file is still applied.
        if (name != base.airportName)
            gf_showStatus(fmt::format("Warning: learned file airport name: \"{}\" differs from archived file "
                                      "airport name: \"{}\"",
                                      name, base.airportName),
                          true);
        lf_applyParkSettings(doc);
        // The element's presence decides, whatever its text says. The file then holds the full set
        // of stands, so those read before are dropped.
        if (const std::optional<std::string> handmade = lf_xpathText(doc, "handmade")) {
            g_apfHandmade = true;
            stands.clear();
            gf_readStands(doc, stands);
            lf_logSetting("handmade", *handmade);
            return;
        }
        g_apfHandmade = false;
        // Built after the handmade case is ruled out, because it indexes the stands as they are
        // now.
        LearnedTargets targets(stands);
        for (pugi::xml_node pos : doc.child("parkpositions").children("parkpos")) {
            gf_throwIfExitDuringRead();
            if (pos.attribute("manual").as_bool())
                lf_readManualStand(pos, path, targets);
            else
                lf_applyLearnedStand(pos, path, targets);
        }
    } catch (const StandReadCutShort&) {
        // Passed on so that the caller learns that the stands are incomplete.
        throw;
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("exception in lf_readLearned: {}", e.what()));
    }
}

} // namespace jvt
