/*
 * Turns airport stand files into the stands of the park airport and writes such files back.
 * Reading resolves a reference to a local file, loads and checks the XML, takes the parameters,
 * appends the stands to g_stands and lays a learned file over them before numbering and
 * publishing. Writing builds the whole document in memory and replaces the target by a rename.
 * g_apfHandmade joins the two sides: a load resets it, and a later write uses it to choose the
 * parameters and the form of the stands.
 */
#include "stands/stand_file.h"

#include "feed/rt_readers.h"
#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/meta_info.h"
#include "frame/run/exit.h"
#include "frame/util/strings.h"
#include "frame/util/xml_helpers.h"
#include "platform/system/windows_path.h"
#include "stands/learned_stand_file.h"
#include "stands/park_airports_state.h"
#include "stands/stand_file_fetch.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <system_error>

namespace jvt {

std::atomic<bool> g_apfHandmade{false};
std::atomic<int> g_rtTrafficWeek{0};

namespace {

// Stand holds its radius in nautical miles while the files hold metres: 0.02 is written as 37.0.
constexpr double lf_metresPerNm = 1852.0;

// A key that is not found gives a null node, which the readers below test to tell an absent
// parameter from one with an empty value.
pugi::xml_node lf_parameter(const pugi::xml_document& document, const std::string& key)
{
    for (pugi::xml_node p : document.child("parameters").children("parameter"))
        if (key == p.attribute("name").value())
            return p;
    return {};
}

const char* lf_boolText(bool b) { return b ? "true" : "false"; }

// pugixml copies the text, so callers may pass temporaries. On a null node the append yields a
// null attribute and the result is false.
bool lf_appendAttr(pugi::xml_node node, const char* name, const std::string& value)
{
    pugi::xml_attribute a = node.append_attribute(name);
    return a && a.set_value(value.c_str());
}

bool lf_appendParameter(pugi::xml_node parameters, const std::string& name, const std::string& value)
{
    pugi::xml_node p = parameters.append_child("parameter");
    return p && lf_appendAttr(p, "name", name) && lf_appendAttr(p, "value", value);
}

// The attribute names and units must match gf_readStandAttributes: degrees for position and
// heading, metres for the radius. A heli stand gets no cargo attribute, which reads back as false.
void lf_writeFullForm(pugi::xml_node pos, const Stand& s)
{
    lf_appendAttr(pos, "latitude", fmt::format("{:.6f}", s.lat));
    lf_appendAttr(pos, "longitude", fmt::format("{:.6f}", s.lon));
    lf_appendAttr(pos, "heading", fmt::format("{:.1F}", s.heading * g_radToDeg));
    lf_appendAttr(pos, "radius", fmt::format("{:.1F}", s.radius * lf_metresPerNm));
    if (s.heli)
        lf_appendAttr(pos, "heli", "true");
    else
        lf_appendAttr(pos, "cargo", lf_boolText(s.cargo));
    lf_appendAttr(pos, "ramp", lf_boolText(s.ramp));
    if (s.manual)
        lf_appendAttr(pos, "manual", "true");
}

} // namespace

void gf_appendOptionElement(pugi::xml_node pos, const StandOption& o)
{
    pugi::xml_node opt = pos.append_child("opt");
    lf_appendAttr(opt, "reg", o.registration);
    // Both are only outputs of the lookup and are dropped. What counts is whether the registration
    // is known, since gf_readOption makes the same lookup and then needs no airl and type.
    std::string airline;
    std::string type;
    if (!gf_registrationAirlineType(o.registration, airline, type)) {
        lf_appendAttr(opt, "airl", o.airline);
        lf_appendAttr(opt, "type", o.type);
    }
    if (o.soft)
        lf_appendAttr(opt, "soft", "true");
    lf_appendAttr(opt, "day", fmt::format("{}", o.day));
    lf_appendAttr(opt, "hh", gf_bitset2hours(o.slots));
    // KLM12 coupled with KLM34 gives "KLM12:KLM34", the form gf_readOption splits again; without a
    // coupled callsign there is no colon.
    std::string cs = o.callsign;
    if (!o.coupledCallsign.empty())
        cs += ":" + o.coupledCallsign;
    if (!cs.empty())
        lf_appendAttr(opt, "cs", cs);
}

namespace {

// The park settings of a learned file, in their written order.
bool lf_appendParkSettings(pugi::xml_node parameters)
{
    // The && chain stops at the first append that fails, so the caller gets one result for the
    // whole block.
    bool ok = lf_appendParameter(parameters, LATERAL_RANGE.name, fmt::format("{}", LATERAL_RANGE.value.load())) &&
              lf_appendParameter(parameters, AUTO_RANGE.name, lf_boolText(AUTO_RANGE.value)) &&
              lf_appendParameter(parameters, WEEK.name, lf_boolText(WEEK.value)) &&
              lf_appendParameter(parameters, PARK_FAKE.name, lf_boolText(PARK_FAKE.value)) &&
              lf_appendParameter(parameters, PARK_SOFT.name, lf_boolText(PARK_SOFT.value)) &&
              lf_appendParameter(parameters, parking_percentage.name,
                                 fmt::format("{}", parking_percentage.value.load())) &&
              lf_appendParameter(parameters, INITIAL_LOAD_ONLY.name, lf_boolText(INITIAL_LOAD_ONLY.value)) &&
              lf_appendParameter(parameters, MAX_FIT.name, fmt::format("{}", MAX_FIT.value.load())) &&
              lf_appendParameter(parameters, RT_PARKTRAFFIC_ONLY.name, lf_boolText(RT_PARKTRAFFIC_ONLY.value));
    // A negative MAX_LIVE is left out of the file instead of being written as a number.
    if (ok && MAX_LIVE.value >= 0)
        ok = lf_appendParameter(parameters, MAX_LIVE.name, fmt::format("{}", MAX_LIVE.value.load()));
    return ok && lf_appendParameter(parameters, LEARN_SOFT.name, lf_boolText(LEARN_SOFT.value));
}

// Shown on the error line and logged; reading goes on.
void lf_reportStandFileError(const UserErrorException& e)
{
    // The exception object serves only as the carrier of number and text; it is not thrown.
    gf_showError(e.what());
}

void lf_showParkFile()
{
    g_mainWindow.invalidate(g_parkBand);
}

} // namespace

std::optional<bool> lf_xpathBool(const pugi::xml_document& document, const std::string& key)
{
    const pugi::xml_node p = lf_parameter(document, key);
    if (!p)
        return std::nullopt;
    return p.attribute("value").as_bool();
}

// An absent parameter gives nullopt, so a caller can choose its own default (0 for the traffic
// week, -1 for the quality values) or refuse the file, as for the altitude.
std::optional<int> lf_xpathInt(const pugi::xml_document& document, const std::string& key)
{
    const pugi::xml_node p = lf_parameter(document, key);
    if (!p)
        return std::nullopt;
    return p.attribute("value").as_int();
}

std::optional<std::string> lf_xpathText(const pugi::xml_document& document, const std::string& key)
{
    const pugi::xml_node p = lf_parameter(document, key);
    if (!p)
        return std::nullopt;
    return std::string(p.attribute("value").value());
}

bool gf_possibleStand(const StandPose& pose, double headingDegrees, double radiusMetres)
{
    // An absent radius is read as 0 and so fails the last test. The finite tests matter most for
    // the radius, because an infinite one would pass "> 0".
    return std::isfinite(pose.lat) && std::isfinite(pose.lon) && std::isfinite(headingDegrees) &&
           std::isfinite(radiusMetres) && std::abs(pose.lat) <= 90.0 && std::abs(pose.lon) <= 180.0 &&
           std::abs(headingDegrees) <= 360.0 && radiusMetres > 0.0;
}

// Called for each stand and each option, so the wait for an exit is bounded by one element and not
// by the file.
void gf_throwIfExitDuringRead()
{
    if (g_exitRequested)
        throw StandReadCutShort();
}

StandOption gf_readOption(const pugi::xml_node& opt)
{
    // The order of the names fixes the indices used below: a[0] is cs, a[6] is hh. A new name
    // belongs at the end, or the indices must move with it.
    static constexpr const char* names[] = {"cs", "reg", "airl", "type", "soft", "day", "hh"};
    pugi::xml_attribute a[std::size(names)];
    gf_attributesByName(opt, names, a);
    StandOption o;
    std::string coupled;
    o.callsign = gf_splitAtColon(a[0].value(), coupled);
    o.coupledCallsign = coupled;
    o.registration = a[1].value();
    // The lookup fills airline and type itself when it knows the registration; the file's own
    // values are then ignored, even if they differ.
    if (!gf_registrationAirlineType(o.registration, o.airline, o.type)) {
        o.airline = a[2].value();
        o.type = a[3].value();
    }
    o.soft = a[4].as_bool();
    o.day = a[5].as_int();
    o.slots = gf_hours2bitset(a[6].value());
    return o;
}

// The returned id points into the document's memory, so the result must not outlive the document.
// The heading stays in degrees here, because gf_possibleStand checks it in that unit.
StandAttributes gf_readStandAttributes(const pugi::xml_node& pos)
{
    static constexpr const char* names[] = {"id", "latitude", "longitude", "heading", "radius", "cargo", "ramp", "heli"};
    pugi::xml_attribute a[std::size(names)];
    gf_attributesByName(pos, names, a);
    StandAttributes s;
    s.id = a[0].value();
    s.pose.lat = gf_attrDouble(a[1]);
    s.pose.lon = gf_attrDouble(a[2]);
    s.headingDegrees = gf_attrDouble(a[3]);
    s.radiusMetres = gf_attrDouble(a[4]);
    s.cargo = a[5].as_bool();
    s.ramp = a[6].as_bool();
    s.heli = a[7].as_bool();
    return s;
}

void gf_readStands(const pugi::xml_document& document, std::vector<Stand>& stands)
{
    const pugi::xml_node positions = document.child("parkpositions");
    if (!positions)
        return;
    // The names seen so far: those of the stands already read (copied, as
    // the stands move while the vector grows) and this file's own, which
    // live as long as the document.
    const std::vector<std::string> earlier = [&] {
        // ids below holds only views, so the names need an owner that stays put: this vector is
        // const and is declared before ids, hence destroyed after it.
        std::vector<std::string> names;
        names.reserve(stands.size());
        for (const Stand& s : stands)
            names.push_back(s.name);
        return names;
    }();
    const auto elements = positions.children("parkpos");
    std::unordered_set<std::string_view> ids;
    // Room for the earlier names plus one for each parkpos, so the set need not rehash while the
    // file is read.
    ids.reserve(earlier.size() + static_cast<std::size_t>(std::distance(elements.begin(), elements.end())));
    ids.insert(earlier.begin(), earlier.end());
    for (pugi::xml_node pos : elements) {
        gf_throwIfExitDuringRead();
        StandAttributes read = gf_readStandAttributes(pos);
        // A repeated id or a stand that cannot be is reported and left out;
        // the rest of the file is used.
        if (!ids.insert(read.id).second) {
            lf_reportStandFileError(
                UserErrorException(94, "Parking position " + std::string(read.id) + " appears more than once?"));
            continue;
        }
        // A copy of the id, since Stand is built from a std::string and the log line below uses it
        // too.
        const std::string id = read.id;
        StandPose& pose = read.pose;
        const double headingDegrees = read.headingDegrees;
        const double radiusMetres = read.radiusMetres;
        // The id has already entered ids at this point, so a later stand with the same id counts
        // as repeated even though this one is left out.
        if (!gf_possibleStand(pose, headingDegrees, radiusMetres)) {
            gf_logPrefixed(fmt::format("Parking position {} has impossible values, skipped: {:.6f},{:.6f} heading {} "
                                       "radius {}",
                                       id, pose.lat, pose.lon, headingDegrees, radiusMetres));
            continue;
        }
        std::vector<StandOption> options;
        const auto optionElements = pos.children("opt");
        options.reserve(static_cast<std::size_t>(std::distance(optionElements.begin(), optionElements.end())));
        for (pugi::xml_node opt : optionElements) {
            gf_throwIfExitDuringRead();
            StandOption o = gf_readOption(opt);
            // Searching backwards from position 0 tests the prefix alone: "TOW 12" is skipped,
            // "KLTOW 1" is kept.
            if (o.callsign.rfind("TOW ", 0) == 0)
                continue;
            // Counted from the options kept, so skipped ones leave no gap: KLM1, TOW 5, KLM2 are
            // numbered 1, -, 2.
            o.number = static_cast<int>(options.size()) + 1;
            o.learnedNow = false;
            options.push_back(std::move(o));
        }
        // The reservation counted the TOW options as well; the spare room is given back because
        // the vector lives on inside the stand.
        if (options.size() != options.capacity())
            options.shrink_to_fit();
        // The pose carries the heading in radians, so it is converted before the stand is built;
        // the radius is passed on in metres.
        pose.heading = headingDegrees * g_degToRad;
        stands.emplace_back(id, std::move(options), pose, radiusMetres, read.cargo, read.ramp, read.heli);
    }
}

// Runs in numbered steps, each failure leaving with a text. Returns before the stands are read
// leave g_stands as it was; later ones differ by cause, as the two handlers at the end show.
std::string gf_readApf(const std::string& reference, ApfInfo& info, QualityPair& quality)
{
    try {
        // 1. a park airport
        Airport park = gf_parkAirportCopy();
        if (park.code.empty())
            return "gf_readApf, no park airport set";
        // 2. an archive reference is fetched first
        std::filesystem::path file;
        // A reference that begins with "airports" is a file on this machine and is used directly;
        // anything else goes through the one working file park_airport.xml.
        if (reference.rfind("airports", 0) != 0) {
            file = gf_programPath("airports\\park_airport.xml");
            // True when the background fetch has already put this very reference into
            // park_airport.xml. The mark is used up by the call, so a second load of the same
            // reference downloads again.
            if (!gf_consumePrefetchedParkFile(reference)) {
                const std::string error = gf_downloadParkFile(reference, file);
                if (!error.empty())
                    return error;
            }
        } else {
            file = gf_programPath(reference);
        }
        // 3-5. load and check
        g_apfHandmade = false;
        // Has to stay alive through gf_readStands, which keeps views of the id texts inside it.
        pugi::xml_document document;
        const pugi::xml_parse_result loaded = document.load_file(file.c_str());
        if (!loaded)
            return fmt::format("{} could not be loaded: {}", reference, loaded.description());
        if (!gf_checkMetaInfo(document))
            return fmt::format("{} but refused to load, copyright problem", reference);
        // 6-9. parameters and stands
        g_rtTrafficWeek = lf_xpathInt(document, "RT_traffic_week").value_or(0);
        info.publisher = lf_xpathText(document, "publisher").value_or("");
        // Kept as an optional because 0 ft is a valid altitude and must differ from a missing
        // parameter.
        const std::optional<int> altitude = lf_xpathInt(document, "altitude");
        if (!altitude) {
            // Shown to the user, but no exception: a bad downloaded file must
            // not end the main loop.
            const UserErrorException e(65, std::string("Parameter ") + "altitude" + " not found");
            lf_reportStandFileError(e);
            return e.what();
        }
        info.altitudeFt = *altitude;
        park.altitude = *altitude;
        // The park airport is changed only now that an altitude is known; the copy taken in step 1
        // goes back with that one field replaced.
        gf_setParkAirport(park);
        info.airportName = lf_xpathText(document, "airport_name").value_or("");
        gf_readStands(document, g_stands);
        // -1 stands for a quality value the file does not give.
        quality.Qf_real = lf_xpathInt(document, "Qf_real").value_or(-1);
        quality.Qf_soft = lf_xpathInt(document, "Qf_soft").value_or(-1);
        // 10. the learned file over it
        const std::string learned = gf_localParkFilePath(reference, info.publisher);
        std::error_code ec;
        // With the error code an unreadable path counts as no learned file instead of throwing.
        if (std::filesystem::exists(gf_programPath(learned), ec)) {
            gf_readLearned(learned, info, g_stands);
            // The values from the base file no longer fit once the learned file has been laid over
            // the stands, so they are computed anew.
            quality = gf_computeQuality();
            if (g_apfHandmade)
                gf_logLine("A handmade airport file overruled the archived file!");
        } else {
            // Without a learned file the percentage is set to 30 and its control disabled, so a
            // value left from an earlier airport does not carry over.
            parking_percentage.value = 30;
            parking_percentage.disable();
            parking_percentage.showValue();
            gf_logIndented(fmt::format("{:24}: {}%", parking_percentage.name, 30));
        }
        // 11-13. count, numbers, adjacency
        g_mainWindow.standCount = static_cast<int>(g_stands.size());
        // Waits until both files are in, since numbers and adjacency are worked out over the whole
        // list; the list is published after that.
        gf_numberStandsAndAdjacency(g_stands);
        gf_publishStands();
        // 14-16. log and window
        gf_logLine(fmt::format("Airport file read from \"{}\" for {}", g_apfHandmade ? learned : reference,
                               info.airportName));
        g_mainWindow.parkAirportName.set(info.airportName);
        g_mainWindow.parkPublisher.set(info.publisher);
        g_mainWindow.handmadeParkFile = g_apfHandmade.load();
        // Taken, changed in one field and published again, so the other fields of the shown state
        // are kept.
        ParkShown shown = g_mainWindow.park();
        shown.rtTrafficWeek = g_rtTrafficWeek;
        g_mainWindow.publishPark(shown);
        lf_showParkFile();
        gf_logIndented(fmt::format("{:24}: {}", "publisher", info.publisher));
        gf_logIndented(fmt::format("{:24}: {} ft", "altitude", info.altitudeFt));
        gf_logIndented(fmt::format("{:24}: {}", "num_parkpos", g_stands.size()));
        gf_logIndented(fmt::format("{:24}: {}", "quality factor", gf_qualityText(quality)));
        gf_logIndented(fmt::format("{:24}: {}", "RT traffic week", g_rtTrafficWeek.load()));
        // 17-18. loaded
        g_mainWindow.qualityText.set(gf_qualityText(quality));
        g_parkAirportLoaded = true;
        g_flushStaticButton.enable();
        g_learnSettingsChanged = false;
        lf_showParkFile();
        g_trafficReader.setAirportElevation(static_cast<double>(info.altitudeFt));
        // 19.
        return g_stands.empty() ? "no stands found" : "";
    } catch (const StandReadCutShort& e) {
        gf_clearStands();
        gf_logLine(fmt::format("Reading the stand file \"{}\" was {}", reference, e.what()));
        return fmt::format("{} not read: {}", reference, e.what());
    } catch (const std::exception& e) {
        // Unlike after an exit, g_stands is not cleared: the stands read before the exception
        // remain and are published.
        gf_publishStands();
        return fmt::format("exception in readApf: {}", e.what());
    }
}

// Elements go in the order meta, parameters, parkpositions. A failed parameter ends the write
// before the target file is touched.
bool gf_writeParkFile(const ApfAirport& apf, const std::filesystem::path& path, bool learned)
{
    try {
        pugi::xml_document document;
        if (!gf_writeMetaInfo(document))
            return false;
        pugi::xml_node parameters = document.append_child("parameters");
        if (!parameters)
            return false;
        // One copy of the atomic flag, so that parameters and stands of the same file follow the
        // same choice.
        const bool handmade = g_apfHandmade;
        bool ok = lf_appendParameter(parameters, "airport_name", apf.airportName) &&
                  lf_appendParameter(parameters, "publisher", apf.publisher);
        if (ok && handmade)
            ok = lf_appendParameter(parameters, "handmade", "true");
        // A plain learned file needs no altitude, because gf_readApf has already taken it from the
        // base file before the learned one is read.
        if (ok && (handmade || !learned))
            ok = lf_appendParameter(parameters, "altitude", fmt::format("{}", apf.altitudeFt));
        if (ok)
            ok = lf_appendParameter(parameters, "num_parkpos", fmt::format("{}", apf.stands.size()));
        // A handmade file carries its own quality values; the other kinds are written without
        // them.
        if (ok && handmade)
            ok = lf_appendParameter(parameters, "Qf_real", fmt::format("{}", apf.qfReal)) &&
                 lf_appendParameter(parameters, "Qf_soft", fmt::format("{}", apf.qfSoft));
        if (ok && apf.publisher == "unknown")
            ok = lf_appendParameter(parameters, "BGLpath", apf.bglPath);
        if (ok && learned)
            ok = lf_appendParkSettings(parameters);
        if (!ok)
            return false;
        pugi::xml_node positions = document.append_child("parkpositions");
        if (!positions)
            return false;
        for (const Stand& s : apf.stands) {
            pugi::xml_node pos = positions.append_child("parkpos");
            lf_appendAttr(pos, "id", s.name);
            // A stand gets the full form when the file must describe it alone: in a generated or
            // handmade file, or when it was added by hand. Otherwise the id refers to the base
            // file's stand and just the changed values follow.
            if (!learned || s.manual || handmade) {
                lf_writeFullForm(pos, s);
            } else {
                if (s.radiusChanged) {
                    // The flag goes with the new value: a radius changed to 0.0135 nm gives
                    // radius_change="true" and radius="25.0".
                    lf_appendAttr(pos, "radius_change", "true");
                    lf_appendAttr(pos, "radius", fmt::format("{:.1F}", s.radius * lf_metresPerNm));
                }
                if (s.cargoChanged) {
                    lf_appendAttr(pos, "cargo_change", "true");
                    lf_appendAttr(pos, "cargo", lf_boolText(s.cargo));
                }
            }
            if (learned)
                for (const StandOption& o : s.options)
                    gf_appendOptionElement(pos, o);
        }
        // The suffix is added to the full name (EHAM.xml.tmp), so the temporary file lies in the
        // target's own folder and the rename stays on one volume.
        std::filesystem::path temp = path;
        temp += ".tmp";
        std::error_code ec;
        if (!document.save_file(temp.c_str())) {
            std::filesystem::remove(temp, ec);
            return false;
        }
        // Replaces an existing file in one step; until then the previous file is unchanged. If it
        // fails, the temporary file is removed.
        std::filesystem::rename(temp, path, ec);
        if (ec) {
            std::filesystem::remove(temp, ec);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::filesystem::path gf_programPath(const std::string& text)
{
    return platform::gf_resolveWindowsPath(text);
}

} // namespace jvt
