/*
 * Builds the starting state of the simulated world from JSON text, laid over a built-in default.
 * gf_simScenarioFromEnvironment picks the source and passes file text to gf_parseSimScenario,
 * which begins with gf_defaultSimScenario and overwrites the members it finds. Faults in the text
 * are thrown as exceptions by the parser and turned into a logged warning plus the default
 * scenario by the environment reader. Angles are degrees in the file and radians in the
 * structures, and times given in seconds are stored as milliseconds.
 */
#include "platform/simconnect/sim_scenario.h"

#include "platform/system/report.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace jvt::platform {

namespace {

using nlohmann::json;

constexpr double lf_degToRad = std::numbers::pi / 180.0;

// Reads one optional member. An absent or null member leaves the target untouched, which is how
// defaults survive; `where` is only a prefix for the error text, such as "user.".
template <typename T>
void lf_take(const json& object, const char* key, T& target, const std::string& where)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return;
    try {
        // The conversion finishes before the assignment, so a wrong type does not leave a
        // half-written target.
        target = it->get<T>();
    } catch (const json::exception&) {
        throw std::runtime_error("scenario member \"" + where + key + "\" has the wrong type");
    }
}

void lf_takeDegrees(const json& object, const char* key, double& targetRad, const std::string& where)
{
    // The current value is converted to degrees first, so that an absent member converts back to
    // what was there. A given 90 is stored as about 1.5708.
    double degrees = targetRad / lf_degToRad;
    lf_take(object, key, degrees, where);
    targetRad = degrees * lf_degToRad;
}

// "2024-06-03T10:00:00Z" -> seconds since 1970.
std::int64_t lf_parseZulu(const std::string& text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // The seventh conversion catches the character after the seconds. Without it a text lacking
    // its zone letter would yield six and pass; here it fails, as does a letter other than Z.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 7 ||
        tail != 'Z')
        throw std::runtime_error("scenario member \"zulu\" is not a time like 2024-06-03T10:00:00Z");
    using namespace std::chrono;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() refuses dates that do not exist, such as 30 February. A second of 60 is accepted for
    // leap seconds and simply counts on into the next minute.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60)
        throw std::runtime_error("scenario member \"zulu\" is not a valid date and time");
    // Whole days come from the calendar and the time of day is added: 10:00:00 adds 36000 seconds
    // to that day's midnight.
    return duration_cast<seconds>(sys_days{ymd}.time_since_epoch()).count() + h * 3600 + mi * 60 + s;
}

// Reads an optional list of strings. Absent or null gives an empty list, and a single item of
// another type refuses the whole list.
std::vector<std::string> lf_texts(const json& object, const char* key)
{
    std::vector<std::string> out;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return out;
    if (!it->is_array())
        throw std::runtime_error(std::string("scenario member \"") + key + "\" is not a list");
    for (const auto& item : *it) {
        if (!item.is_string())
            throw std::runtime_error(std::string("scenario member \"") + key + "\" holds a non-text");
        out.push_back(item.get<std::string>());
    }
    return out;
}

} // namespace

SimScenario gf_defaultSimScenario()
{
    SimScenario s;
    // The two escaped bytes are the UTF-8 form of the registered sign.
    s.applicationName = "Prepar3D\xC2\xAE v5";
    s.groundElevationFt = 83;
    s.user.latitude = 51.471350;
    s.user.longitude = -0.487900;
    s.user.altitudeFt = 90;
    s.user.headingRad = 270 * lf_degToRad;
    s.user.onGround = true;
    s.user.title = "Stand-in Airliner B738";
    s.user.model = "B738";
    s.user.atcId = "G-STND";
    return s;
}

SimScenario gf_parseSimScenario(const std::string& text)
{
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        // Rethrown as std::runtime_error, so malformed text reaches the caller in the same form as
        // a bad member.
        throw std::runtime_error(std::string("scenario is not valid JSON: ") + e.what());
    }
    if (!root.is_object())
        throw std::runtime_error("scenario is not a JSON object");

    // Everything below overwrites this copy, so a member left out of the file keeps its built-in
    // value.
    SimScenario s = gf_defaultSimScenario();
    lf_take(root, "application_name", s.applicationName, "");
    // Read by hand because a fixed array of exactly four is wanted. An explicit null is refused
    // here, while lf_take would skip it.
    if (auto it = root.find("version"); it != root.end()) {
        if (!it->is_array() || it->size() != 4)
            throw std::runtime_error("scenario member \"version\" is not a list of four numbers");
        for (int i = 0; i < 4; ++i) {
            // Only non-negative whole numbers pass, so -1 and 5.4 are both refused.
            if (!(*it)[i].is_number_unsigned())
                throw std::runtime_error("scenario member \"version\" is not a list of four numbers");
            s.version[i] = (*it)[i].get<std::uint32_t>();
        }
    }
    if (auto it = root.find("user"); it != root.end()) {
        if (!it->is_object())
            throw std::runtime_error("scenario member \"user\" is not an object");
        const json& u = *it;
        const std::string w = "user.";
        lf_take(u, "latitude", s.user.latitude, w);
        lf_take(u, "longitude", s.user.longitude, w);
        lf_take(u, "altitude_ft", s.user.altitudeFt, w);
        lf_takeDegrees(u, "pitch_deg", s.user.pitchRad, w);
        lf_takeDegrees(u, "bank_deg", s.user.bankRad, w);
        lf_takeDegrees(u, "heading_deg", s.user.headingRad, w);
        lf_take(u, "ground_speed_kt", s.user.groundSpeedKt, w);
        lf_take(u, "vertical_speed_fps", s.user.verticalSpeedFps, w);
        lf_take(u, "true_airspeed_kt", s.user.trueAirspeedKt, w);
        lf_take(u, "on_ground", s.user.onGround, w);
        lf_take(u, "title", s.user.title, w);
        lf_take(u, "model", s.user.model, w);
        lf_take(u, "atc_id", s.user.atcId, w);
        lf_take(u, "light_mask", s.user.lightMask, w);
        // Checked after merging, so it sees the position that will really be used, even when the
        // file gives only one of the two coordinates.
        if (s.user.latitude < -90 || s.user.latitude > 90 || s.user.longitude < -180 || s.user.longitude > 180)
            throw std::runtime_error("scenario user position is outside the earth's coordinates");
    }
    lf_take(root, "ground_elevation_ft", s.groundElevationFt, "");
    if (auto it = root.find("zulu"); it != root.end()) {
        if (!it->is_string())
            throw std::runtime_error("scenario member \"zulu\" is not a text");
        s.zuluStartEpoch = lf_parseZulu(it->get<std::string>());
    }
    lf_take(root, "frame_rate", s.frameRate, "");
    // Both ends are allowed, so a rate of 0 passes.
    if (s.frameRate < 0 || s.frameRate > 1000)
        throw std::runtime_error("scenario member \"frame_rate\" is outside 0..1000");
    double startDelayS = 0;
    lf_take(root, "start_delay_s", startDelayS, "");
    if (startDelayS < 0)
        throw std::runtime_error("scenario member \"start_delay_s\" is negative");
    // Fractions of a second are kept down to the millisecond: 2.5 becomes 2500.
    s.startDelayMs = static_cast<std::int64_t>(startDelayS * 1000);
    lf_take(root, "running", s.running, "");
    // Left out or null, quitAtMs stays empty, which differs from 0: a zero is accepted and stored
    // as a quit time of 0 ms.
    if (auto it = root.find("quit_after_s"); it != root.end() && !it->is_null()) {
        if (!it->is_number() || it->get<double>() < 0)
            throw std::runtime_error("scenario member \"quit_after_s\" is not a number of seconds");
        s.quitAtMs = static_cast<std::int64_t>(it->get<double>() * 1000);
    }
    lf_take(root, "user_object_id", s.userObjectId, "");
    lf_take(root, "first_ai_object_id", s.firstAiObjectId, "");
    // Compares the merged ids. Setting only user_object_id to 1000 is refused too, because the
    // default first AI id is also 1000.
    if (s.firstAiObjectId <= s.userObjectId)
        throw std::runtime_error("scenario member \"first_ai_object_id\" is not above the user's id");
    lf_take(root, "object_limit", s.objectLimit, "");
    s.refusedTitles = lf_texts(root, "refused_titles");
    s.helicopterTitles = lf_texts(root, "helicopter_titles");
    if (auto it = root.find("failing_calls"); it != root.end() && !it->is_null()) {
        if (!it->is_object())
            throw std::runtime_error("scenario member \"failing_calls\" is not an object");
        for (const auto& [name, count] : it->items()) {
            // Checked before the conversion so that the message can name the call whose count is
            // wrong.
            if (!count.is_number_integer())
                throw std::runtime_error("scenario member \"failing_calls." + name + "\" is not a count");
            s.failingCalls[name] = count.get<int>();
        }
    }
    if (auto it = root.find("foreign_aircraft"); it != root.end() && !it->is_null()) {
        if (!it->is_array())
            throw std::runtime_error("scenario member \"foreign_aircraft\" is not a list");
        for (const auto& a : *it) {
            if (!a.is_object())
                throw std::runtime_error("scenario member \"foreign_aircraft\" holds a non-object");
            // Each entry starts from the structure's defaults, not from the user's aircraft, so
            // one without coordinates sits at latitude 0, longitude 0.
            SimForeignAircraft f;
            const std::string w = "foreign_aircraft.";
            lf_take(a, "title", f.title, w);
            lf_take(a, "atc_id", f.atcId, w);
            lf_take(a, "latitude", f.latitude, w);
            lf_take(a, "longitude", f.longitude, w);
            lf_take(a, "altitude_ft", f.altitudeFt, w);
            lf_takeDegrees(a, "heading_deg", f.headingRad, w);
            lf_take(a, "helicopter", f.helicopter, w);
            s.foreignAircraft.push_back(std::move(f));
        }
    }
    return s;
}

SimScenario gf_simScenarioFromEnvironment()
{
    const char* file = std::getenv("QORV_SIM_SCENARIO");
    // An empty variable is treated like an unset one.
    if (!file || !*file) {
        gf_reportNote("Simulator stand-in: built-in scenario, user parked at EGLL");
        return gf_defaultSimScenario();
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    if (in)
        text << in.rdbuf();
    // The file stream fails only when the file could not be opened. An empty file passes this test
    // and is reported by the parser as invalid JSON instead.
    if (!in) {
        gf_reportWarning(std::string("Simulator stand-in: cannot read scenario \"") + file +
                       "\", the built-in scenario is used");
        return gf_defaultSimScenario();
    }
    try {
        SimScenario s = gf_parseSimScenario(text.str());
        gf_reportNote(std::string("Simulator stand-in: scenario \"") + file + "\"");
        return s;
    } catch (const std::exception& e) {
        // Parser errors end here, so a faulty scenario costs a warning and the program goes on
        // with the default.
        gf_reportWarning(std::string("Simulator stand-in: scenario \"") + file + "\": " + e.what() +
                       ", the built-in scenario is used");
        return gf_defaultSimScenario();
    }
}

} // namespace jvt::platform
