#include "rt-standin/scenario.h"

#include "rt-standin/recorded_tracks.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

namespace jvt::standin {

namespace {

// Searched in both directions, so each name must be unique. "unknown" is there for output only;
// gf_endpointFromName refuses it.
constexpr std::pair<Endpoint, std::string_view> kEndpointNames[] = {
    {Endpoint::Auth, "auth"},         {Endpoint::Deauth, "deauth"},   {Endpoint::NearestMetar, "nearestmetar"},
    {Endpoint::Weather, "weather"},   {Endpoint::Traffic, "traffic"}, {Endpoint::Buffered, "buffered"},
    {Endpoint::Parked, "parked"},     {Endpoint::Unknown, "unknown"},
};

constexpr std::pair<FaultKind, std::string_view> kFaultNames[] = {
    {FaultKind::Status, "status"}, {FaultKind::Malformed, "malformed"}, {FaultKind::Drop, "drop"},
    {FaultKind::Slow, "slow"},     {FaultKind::RateLimits, "rateLimits"},
};

// The noreturn mark tells the compiler that control ends here, so callers may use a value right
// after its check and need no return after a failure.
[[noreturn]] void lf_fail(const std::string& what) { throw std::runtime_error(what); }

// The readers look keys up with find and leave the JSON untouched; their callers check first that
// it is an object.
std::string lf_string(const Json& j, const char* key, const std::string& fallback = {})
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_string()) lf_fail(fmt::format("\"{}\" must be a string", key));
    return it->get<std::string>();
}

double lf_number(const Json& j, const char* key, double fallback = 0)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_number()) lf_fail(fmt::format("\"{}\" must be a number", key));
    return it->get<double>();
}

// Keeps "not given" apart from 0. A number written as 5.0 is refused, because the parser stores it
// as floating point.
std::optional<int> lf_optInt(const Json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) lf_fail(fmt::format("\"{}\" must be an integer", key));
    return it->get<int>();
}

bool lf_bool(const Json& j, const char* key, bool fallback)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) lf_fail(fmt::format("\"{}\" must be true or false", key));
    return it->get<bool>();
}

Json lf_readJsonFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) lf_fail(fmt::format("cannot read \"{}\"", file.string()));
    std::stringstream text;
    text << in.rdbuf();
    try {
        return Json::parse(text.str());
    } catch (const Json::parse_error& e) {
        // The parser's exception is not a std::runtime_error, so it is converted here; otherwise
        // it would slip past the catch in gf_loadScenario.
        lf_fail(fmt::format("\"{}\" is not valid JSON: {}", file.string(), e.what()));
    }
}

// An empty string is not hexadecimal, which makes "hex" mandatory wherever this is the only test.
// The length is not checked.
bool lf_isHex(const std::string& s)
{
    if (s.empty()) return false;
    // The cast matters because std::isxdigit is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Only "hex" is required; other missing strings become empty and missing numbers 0.
ScriptedParked lf_parseParked(const Json& j)
{
    if (!j.is_object()) lf_fail("a parked aircraft must be an object");
    ScriptedParked p;
    p.hex = lf_string(j, "hex");
    if (!lf_isHex(p.hex)) lf_fail(fmt::format("parked aircraft: \"hex\" must be hexadecimal, not \"{}\"", p.hex));
    p.lat = lf_number(j, "lat");
    p.lon = lf_number(j, "lon");
    p.stand = lf_string(j, "stand");
    p.type = lf_string(j, "type");
    p.registration = lf_string(j, "registration");
    p.callsign = lf_string(j, "callsign");
    p.ageMinutes = lf_number(j, "ageMinutes");
    return p;
}

} // namespace

// The returned view points at string literals, so it stays valid for the whole run.
std::string_view gf_endpointName(Endpoint endpoint)
{
    for (const auto& [e, n] : kEndpointNames)
        if (e == endpoint) return n;
    return "unknown";
}

std::optional<Endpoint> gf_endpointFromName(std::string_view name)
{
    for (const auto& [e, n] : kEndpointNames)
        if (n == name && e != Endpoint::Unknown) return e;
    return std::nullopt;
}

std::string_view gf_faultKindName(FaultKind kind)
{
    for (const auto& [k, n] : kFaultNames)
        if (k == kind) return n;
    return "?";
}

std::optional<FaultKind> gf_faultKindFromName(std::string_view name)
{
    for (const auto& [k, n] : kFaultNames)
        if (n == name) return k;
    return std::nullopt;
}

// Only "endpoint" is required: {"endpoint":"traffic"} gives one status fault with code 500, no
// skipped requests and no delay. A missing endpoint reads as an empty name, which matches nothing
// and fails.
Fault gf_parseFault(const Json& j)
{
    if (!j.is_object()) lf_fail("a fault must be an object");
    Fault f;
    auto endpoint = gf_endpointFromName(lf_string(j, "endpoint"));
    if (!endpoint) lf_fail(fmt::format("fault: unknown endpoint \"{}\"", lf_string(j, "endpoint")));
    f.endpoint = *endpoint;
    auto kind = gf_faultKindFromName(lf_string(j, "kind", "status"));
    if (!kind) lf_fail(fmt::format("fault: unknown kind \"{}\"", lf_string(j, "kind")));
    f.kind = *kind;
    f.count = lf_optInt(j, "count").value_or(1);
    f.after = lf_optInt(j, "after").value_or(0);
    if (f.after < 0) lf_fail("fault: \"after\" must not be negative");
    f.status = lf_optInt(j, "status").value_or(500);
    // The range applies to status faults only, as the other kinds do not answer with this number.
    if (f.kind == FaultKind::Status && (f.status < 100 || f.status > 999))
        lf_fail(fmt::format("fault: status {} is not a service code", f.status));
    f.message = lf_string(j, "message");
    if (j.contains("body")) f.body = lf_string(j, "body");
    f.delayMs = lf_optInt(j, "delayMs").value_or(0);
    if (f.delayMs < 0) lf_fail("fault: \"delayMs\" must not be negative");
    f.rrl = lf_optInt(j, "rrl");
    f.wrrl = lf_optInt(j, "wrrl");
    // With neither limit given, the fault would change nothing in the reply.
    if (f.kind == FaultKind::RateLimits && !f.rrl && !f.wrrl) lf_fail("fault: rateLimits needs \"rrl\" or \"wrrl\"");
    return f;
}

namespace {

// Fills the part that scripted and recorded tracks share. Category, position source and squawk
// fall back to the values already in the structure. The hex is left unchecked, because a recorded
// track may omit it and a scripted one may not.
void lf_parseIdentity(const Json& j, TrackIdentity& t)
{
    t.hex = lf_string(j, "hex");
    t.callsign = lf_string(j, "callsign");
    t.registration = lf_string(j, "registration");
    t.type = lf_string(j, "type");
    t.origin = lf_string(j, "origin");
    t.destination = lf_string(j, "destination");
    t.category = lf_string(j, "category", t.category);
    t.positionSource = lf_string(j, "positionSource", t.positionSource);
    t.squawk = lf_string(j, "squawk", t.squawk);
}

} // namespace

// The position limits are inclusive, so latitude 90 and longitude -180 pass. "startS" may be
// negative, "durationS" may not.
ScriptedTrack gf_parseTrack(const Json& j)
{
    if (!j.is_object()) lf_fail("a track must be an object");
    ScriptedTrack t;
    lf_parseIdentity(j, t);
    if (!lf_isHex(t.hex)) lf_fail(fmt::format("track: \"hex\" must be hexadecimal, not \"{}\"", t.hex));
    t.lat = lf_number(j, "lat");
    t.lon = lf_number(j, "lon");
    if (t.lat < -90 || t.lat > 90 || t.lon < -180 || t.lon > 180)
        lf_fail(fmt::format("track {}: position {}, {} is outside the world", t.hex, t.lat, t.lon));
    t.trackDeg = lf_number(j, "trackDeg");
    t.speedKt = lf_number(j, "speedKt");
    t.altitudeFt = lf_number(j, "altitudeFt");
    t.verticalRateFpm = lf_number(j, "verticalRateFpm");
    t.onGround = lf_bool(j, "onGround", false);
    t.startS = lf_number(j, "startS");
    t.durationS = lf_number(j, "durationS");
    if (t.durationS < 0) lf_fail(fmt::format("track {}: \"durationS\" must not be negative", t.hex));
    return t;
}

// The file name is taken relative to the scenario's folder, while an absolute path replaces the
// folder. The rows are read at once, so a bad recording stops the load instead of a later reply.
RecordedTrack gf_parseRecordedTrack(const Json& j, const std::filesystem::path& folder)
{
    if (!j.is_object()) lf_fail("a recorded track must be an object");
    RecordedTrack t;
    const std::string file = lf_string(j, "file");
    // Checked before joining, since an empty name would leave the path pointing at the folder
    // itself.
    if (file.empty()) lf_fail("recorded track: \"file\" must be given");
    t.file = folder / file;
    lf_parseIdentity(j, t);
    if (!t.hex.empty() && !lf_isHex(t.hex))
        lf_fail(fmt::format("recorded track: \"hex\" must be hexadecimal, not \"{}\"", t.hex));
    t.startS = lf_number(j, "startS");
    t.standBefore = lf_string(j, "standBefore");
    t.standAfter = lf_string(j, "standAfter");
    t.rows = gf_readRecordedRows(t.file);
    return t;
}

// Relative file names inside the scenario are resolved against `folder`. Keys that are not read
// here are ignored.
Scenario gf_parseScenario(const Json& j, const std::filesystem::path& folder)
{
    if (!j.is_object()) lf_fail("a scenario must be a JSON object");
    Scenario s;
    s.folder = folder;
    s.name = lf_string(j, "name");
    s.license = lf_string(j, "license");
    s.software = lf_string(j, "software", s.software);
    s.guid = lf_string(j, "guid");
    s.rrl = lf_optInt(j, "rrl");
    s.wrrl = lf_optInt(j, "wrrl");
    s.expiryDays = lf_optInt(j, "expiryDays");
    s.accountType = lf_optInt(j, "accountType");
    // Set only when the key is present, so a scenario can tell "no server given" from an empty
    // name.
    if (j.contains("server")) s.server = lf_string(j, "server");
    s.moveTimesToPresent = lf_bool(j, "moveTimesToPresent", true);
    s.enforcePacing = lf_bool(j, "enforcePacing", true);
    s.pacingToleranceMs = lf_optInt(j, "pacingToleranceMs").value_or(0);
    s.revisitMs = lf_optInt(j, "revisitMs").value_or(0);
    // Kept as raw JSON without a type check; null counts as not given.
    if (j.contains("qnh") && !j["qnh"].is_null()) s.qnh = j["qnh"];
    s.metarStation = lf_string(j, "metarStation", s.metarStation);

    if (auto it = j.find("replies"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) lf_fail("\"replies\" must be an object");
        for (const auto& [name, value] : it->items()) {
            auto endpoint = gf_endpointFromName(name);
            if (!endpoint) lf_fail(fmt::format("replies: unknown endpoint \"{}\"", name));
            // A string names a JSON file beside the scenario, an object is the reply itself.
            // Anything else fails, null included.
            if (value.is_string())
                s.replies[*endpoint] = lf_readJsonFile(folder / value.get<std::string>());
            else if (value.is_object())
                s.replies[*endpoint] = value;
            else
                lf_fail(fmt::format("replies.{}: give a file name or a JSON object", name));
        }
    }
    // Returns a pointer into `j`, or nullptr for an absent or null list, so the loops below run
    // without copying the array.
    auto list = [&](const char* key) -> const Json* {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return nullptr;
        if (!it->is_array()) lf_fail(fmt::format("\"{}\" must be an array", key));
        return &*it;
    };
    if (const Json* a = list("tracks"))
        for (const auto& t : *a) s.tracks.push_back(gf_parseTrack(t));
    if (const Json* a = list("recordedTracks"))
        for (const auto& t : *a) s.recordedTracks.push_back(gf_parseRecordedTrack(t, folder));
    if (const Json* a = list("parked"))
        for (const auto& p : *a) s.parked.push_back(lf_parseParked(p));
    if (const Json* a = list("faults"))
        for (const auto& f : *a) s.faults.push_back(gf_parseFault(f));
    return s;
}

// The file's own folder becomes the base for the reply files and recordings it names.
Scenario gf_loadScenario(const std::filesystem::path& file)
{
    try {
        Json j = lf_readJsonFile(file);
        return gf_parseScenario(j, file.parent_path());
    } catch (const std::runtime_error& e) {
        std::string what = e.what();
        // An error that already names this file passes unchanged, so the path is not printed
        // twice. An error about a reply file elsewhere names only that file, so the scenario is
        // added in front.
        if (what.find(file.string()) != std::string::npos) throw;
        throw std::runtime_error(fmt::format("scenario \"{}\": {}", file.string(), what));
    }
}

// Finds the scenario next to this source file through __FILE__, so it works only where the source
// tree is present at run time.
std::filesystem::path gf_defaultScenarioFile()
{
    // A compiler cache may compile this file by a path relative to the build
    // folder, where the programs that use it are: anchor such a path there.
    std::filesystem::path source(__FILE__);
    if (source.is_relative()) {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        // With the program in /b/bin and a compiled path of ../../src/scenario.cpp, the joined
        // path normalizes to /src/scenario.cpp. When the link cannot be read, the current folder
        // is the base instead.
        source = ec ? std::filesystem::absolute(source) : (exe.parent_path() / source).lexically_normal();
    }
    return source.parent_path() / "scenarios" / "realdata" / "scenario.json";
}

} // namespace jvt::standin
