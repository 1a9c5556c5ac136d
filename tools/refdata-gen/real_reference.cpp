/*
 * Reads public reference files and recorded traffic replies and fills one DbaseSource step by
 * step. The order of the steps matters: registrations are checked against the types, airlines and
 * cargo operators gathered before them, and the fixes text is made last from the same types and
 * airlines. Livery titles come from configuration files and depend on none of this. Lists are
 * built from sorted files, maps or sets where the source order is not reliable, which keeps the
 * output repeatable. An unreadable file ends the run with an exception.
 */
#include "refdata-gen/real_reference.h"

#include "frame/util/strings.h"
#include "frame/util/text_file.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

namespace jvt::refdata {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A file that does not open throws with its path. Malformed JSON throws nlohmann's own exception,
// so a caller that wants both has to catch std::exception.
Json lf_readJson(const fs::path& file)
{
    std::ifstream in(file);
    if (!in) throw std::runtime_error(fmt::format("cannot read {}", file.string()));
    return Json::parse(in);
}

std::vector<std::string> lf_readLines(const fs::path& file)
{
    std::vector<std::string> lines;
    if (!gf_readExtTextFileToStringVector(file, lines))
        throw std::runtime_error(fmt::format("cannot read {}", file.string()));
    return lines;
}

// A null or a number gives an empty string, where get would throw a type error.
std::string lf_text(const Json& value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}

bool lf_containsAny(const std::string& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (gf_containsIcase(text, w)) return true;
    return false;
}

// The fields of one CSV line (double quotes around fields, no quotes inside).
std::vector<std::string> lf_csvFields(const std::string& line)
{
    // Starts with one empty field, so an empty line gives one field and not none. Quotes are
    // dropped and only switch the comma's meaning: 1,"A, B",x gives the three fields 1, A, B with
    // its comma kept, and x.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

// Capitals and digits only. A caller that passes the text's own size as length checks just the
// characters, and an empty text then passes.
bool lf_isCode(const std::string& code, std::size_t length)
{
    return code.size() == length &&
           std::all_of(code.begin(), code.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// ---- aircraft types ----

void lf_addTypes(const fs::path& reference, DbaseSource& out)
{
    // Keyed by designator, which makes the type list sorted and free of duplicates. The rows of
    // one designator keep their file order, so front() is the first one listed.
    std::map<std::string, std::vector<Doc8643Row>> rows;
    for (const Json& r : lf_readJson(reference / "doc8643" / "AircraftTypes.json")) {
        Doc8643Row row{lf_text(r["Designator"]),  lf_text(r["ModelFullName"]), lf_text(r["ManufacturerCode"]),
                       lf_text(r["WTC"]),         lf_text(r["EngineType"]),    lf_text(r["EngineCount"]),
                       lf_text(r["AircraftDescription"])};
        if (row.designator.size() >= 2 && row.designator.size() <= 4) rows[row.designator].push_back(row);
    }
    // Indexed by the result of gf_demoCategory, so the order here must match its numbers 0 to 5.
    // Light types (0) have no list of their own and appear in out.types only.
    std::vector<std::string>* sets[] = {nullptr, &out.buzjet, &out.large, &out.heavy, &out.highPerf, &out.rotorcraft};
    // Airliner families: jets of wake M or heavier sharing the first three
    // characters of the designator and the maker.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> families;
    for (const auto& [designator, typeRows] : rows) {
        out.types.push_back(designator);
        const int category = gf_demoCategory(typeRows);
        if (sets[category] != nullptr) sets[category]->push_back(designator);
        const Doc8643Row& first = typeRows.front();
        // Twins such as A320 and A321 of one maker meet under "A32", while A319 falls under "A31"
        // and does not join them.
        if ((category == 2 || category == 3) && first.engineType == "Jet")
            families[{designator.substr(0, 3), first.manufacturer}].push_back(designator);
    }
    // A family of one has nothing to be similar to and is dropped.
    for (auto& [key, members] : families)
        if (members.size() >= 2) out.similarGroups.push_back(members);
    // Tested against the rows so that cargoTypes stays a subset of types.
    for (const char* cargo : {"B77L", "MD11", "B744", "B748", "A306", "B763", "B752"})
        if (rows.count(cargo)) out.cargoTypes.push_back(cargo);
}

void lf_addWingspans(const fs::path& reference, DbaseSource& out)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(reference / "openap-aircraft"))
        if (entry.path().extension() == ".yml") files.push_back(entry.path());
    // Directory iteration has no defined order; sorting keeps the output the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string type = file.stem().string();
        // The parameter is unsigned char because toupper is undefined for negative values. A file
        // b738.yml gives the type B738.
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
        bool inWing = false;
        for (const std::string& line : lf_readLines(file)) {
            // A line that does not start with a space opens a new top-level section, so inWing
            // holds until the next such line. Blank lines leave it as it is.
            if (!line.empty() && line[0] != ' ') inWing = line.rfind("wing:", 0) == 0;
            const std::string trimmed = gf_trim(line);
            if (inWing && trimmed.rfind("span:", 0) == 0) {
                // For "span: 35.8" the text after the five characters is " 35.8", and stod skips
                // the leading space. The first span under wing ends the file; a file without one
                // adds no entry.
                out.wingspans.emplace_back(type, std::stod(trimmed.substr(5)));
                break;
            }
        }
    }
}

// ---- airlines ----

void lf_addAirlines(const fs::path& reference, DbaseSource& out)
{
    std::set<std::string> airlines{"ZZZ", "PVT"};   // generic and private liveries
    // Sets, because the list can name a code more than once; they also hand the codes on in sorted
    // order.
    std::set<std::string> cargo;
    for (const std::string& line : lf_readLines(reference / "openflights" / "airlines.dat")) {
        const std::vector<std::string> f = lf_csvFields(line);
        // Field 4 is the airline code and field 1 the name. Rows with a missing code, or one that
        // is not three capitals or digits, are skipped.
        if (f.size() < 5 || !lf_isCode(f[4], 3)) continue;
        airlines.insert(f[4]);
        if (lf_containsAny(f[1], {"cargo", "freight"})) cargo.insert(f[4]);
    }
    out.airlines.assign(airlines.begin(), airlines.end());
    out.cargoOperators.assign(cargo.begin(), cargo.end());
}

// ---- registrations seen in the recorded replies ----

// The ICAO airline of a callsign: three letters followed by a digit.
std::string lf_airlineOfCallsign(const std::string& callsign, const std::set<std::string>& airlines)
{
    // The digit must be the fourth character: ABC12D can give ABC, while ABCD1 gives nothing. The
    // size test comes first so that callsign[3] exists.
    if (callsign.size() < 4 || !std::isdigit(static_cast<unsigned char>(callsign[3]))) return {};
    const std::string code = callsign.substr(0, 3);
    // Airline codes may hold digits, as lf_isCode lets them through, so the letters are checked
    // separately.
    return airlines.count(code) && std::all_of(code.begin(), code.end(), ::isalpha) ? code : std::string();
}

// Needs the types, airlines and cargoOperators of out filled beforehand; with empty lists no
// registration would be kept.
void lf_addRegistrations(const fs::path& realtraffic, DbaseSource& out)
{
    const std::set<std::string> airlines(out.airlines.begin(), out.airlines.end());
    const std::set<std::string> types(out.types.begin(), out.types.end());
    const std::set<std::string> cargo(out.cargoOperators.begin(), out.cargoOperators.end());
    std::set<std::string> seen;
    auto add = [&](const std::string& registration, const std::string& type, const std::string& callsign) {
        // The first sighting of a registration decides. It is marked as seen before its type and
        // airline are looked at, so a later reply does not change or complete it.
        if (registration.empty() || registration == "null" || !seen.insert(registration).second) return;
        DbaseRegistration r;
        r.registration = registration;
        r.type = types.count(type) ? type : std::string();
        r.airline = lf_airlineOfCallsign(callsign, airlines);
        // An unknown airline is an empty string, which is not in the cargo set, so cargo stays
        // false.
        r.cargo = cargo.count(r.airline) != 0;
        if (!r.type.empty() || !r.airline.empty()) out.registrations.push_back(r);
    };
    auto addLive = [&](const Json& data) {
        // Records are arrays with fixed positions: 9 registration, 8 type, 13 callsign. Other
        // values and shorter arrays are skipped, which keeps the indexing in range.
        for (const auto& [key, v] : data.items())
            if (v.is_array() && v.size() > 13) add(lf_text(v[9]), lf_text(v[8]), lf_text(v[13]));
    };
    const Json live = lf_readJson(realtraffic / "traffic.json");
    // Live replies go first, then buffered, then parked, so on a duplicate registration the
    // earlier source wins.
    addLive(live["data"]);
    const Json buffered = lf_readJson(realtraffic / "traffic-buffered.json");
    for (const auto& [name, buffer] : buffered["data"].items()) addLive(buffer);
    const Json parked = lf_readJson(realtraffic / "traffic-parked.json");
    // Parked records are shorter and hold the same three values at 4, 3 and 6.
    for (const auto& [key, v] : parked["data"].items())
        if (v.is_array() && v.size() > 6) add(lf_text(v[4]), lf_text(v[3]), lf_text(v[6]));
}

// ---- livery titles with registrations from real aircraft.cfg files ----

std::vector<RegcodeLivery> lf_liveriesWithRegistrations(const fs::path& cfgFolder)
{
    std::vector<fs::path> files;
    // Each entry of the folder is read as a configuration file, whatever its name.
    for (const auto& entry : fs::directory_iterator(cfgFolder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<RegcodeLivery> liveries;
    for (const fs::path& file : files) {
        std::string title, atcId;
        // Ends one section: the pair is kept only when both parts were found. Clearing both stops
        // a title from pairing with the atc_id of a later section.
        auto flush = [&] {
            if (!title.empty() && !atcId.empty()) liveries.push_back({title, {atcId}, false});
            title.clear();
            atcId.clear();
        };
        for (const std::string& raw : lf_readLines(file)) {
            const std::string line = gf_trim(raw);
            if (!line.empty() && line[0] == '[') flush();
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string key = gf_trim(line.substr(0, eq));
            std::transform(key.begin(), key.end(), key.begin(), ::tolower);
            std::string value = gf_trim(line.substr(eq + 1));
            if (const std::size_t comment = value.find("//"); comment != std::string::npos)
                value = gf_trim(value.substr(0, comment));
            if (key == "title") title = value;
            // Two forms are taken, up to 12 characters: capitals and digits only (N123AB), or, by
            // the next test, anything with a hyphen (D-ABCD). Other values leave atcId unchanged.
            if (key == "atc_id" && lf_isCode(value, value.size()) && value.size() <= 12) atcId = value;
            if (key == "atc_id" && value.find('-') != std::string::npos && value.size() <= 12) atcId = value;
        }
        // The last section has no header after it to trigger the flush.
        flush();
    }
    return liveries;
}

// Writes three sections without a common root. A correction is written only if the wrong code is
// not a real type and the right one is: B747 becomes B744 only while B744 is in the types. The
// texts are fixed codes, so nothing needs XML escaping.
std::string lf_fixesXml(const DbaseSource& dbase)
{
    const std::set<std::string> types(dbase.types.begin(), dbase.types.end());
    const std::set<std::string> airlines(dbase.airlines.begin(), dbase.airlines.end());
    std::string xml = "<fixes>\n";
    const std::pair<const char*, const char*> typeFixes[] = {
        {"B747", "B744"}, {"B777", "B772"}, {"A380", "A388"}, {"B787", "B788"}, {"A350", "A359"}, {"B767", "B763"}};
    for (const auto& [wrong, correct] : typeFixes)
        if (!types.count(wrong) && types.count(correct))
            xml += fmt::format("  <fix wrong=\"{}\" correct=\"{}\"/>\n", wrong, correct);
    xml += "</fixes>\n<PVT_fixes>\n";
    for (const char* code : {"XPV", "PRV"})
        if (!airlines.count(code)) xml += fmt::format("  <fix wrong=\"{}\"/>\n", code);
    xml += "</PVT_fixes>\n<GOV_fixes>\n";
    for (const char* code : {"XGV", "GVT"})
        if (!airlines.count(code)) xml += fmt::format("  <fix wrong=\"{}\"/>\n", code);
    xml += "</GOV_fixes>\n";
    return xml;
}

} // namespace

// The tests run from most to least specific and the first that fits wins. rows must not be empty.
// Names are searched in all rows, while wake, engine and description come from the first.
int gf_demoCategory(const std::vector<Doc8643Row>& rows)
{
    const Doc8643Row& first = rows.front();
    if (first.description == "Helicopter" || first.description == "Gyrocopter" || first.description == "Tiltrotor")
        return 5;
    // Tested before the jet names, so a heavy jet is 3 whatever it is called.
    if (first.wtc == "H" || first.wtc == "J") return 3;
    if (first.engineType == "Jet") {
        bool military = false, business = false;
        for (const Doc8643Row& r : rows) {
            const std::string name = r.manufacturer + " " + r.modelName;
            military = military || lf_containsAny(name, {"Fighting", "fighter", "Hornet", "Tornado", "Mirage", "Harrier",
                                                         "Gripen", "Rafale", "Tomcat", "Eagle", "Phantom", "MiG",
                                                         "Sukhoi", "Raptor", "Lightning", "Alpha Jet", "Jaguar"});
            business = business || lf_containsAny(name, {"Citation", "Challenger", "Global", "Gulfstream", "Falcon",
                                                         "Mystère", "Learjet", "Phenom", "Legacy", "Praetor", "Hawker",
                                                         "Premier", "Honda", "PC-24", "Vision", "Eclipse", "Beechjet",
                                                         "Westwind", "Astra", "Sabreliner", "JetStar", "Lineage"});
        }
        if (military && !business) return 4;
        // A jet with a business name is 1 even at wake M. Light jets without a known name land
        // here too.
        if (business || first.wtc == "L" || first.wtc == "L/M") return 1;
        if (first.engineCount == "1") return 4;
    }
    // Reached by propeller types and the remaining jets. L/M gives 2 here for a turboprop, whereas
    // an L/M jet has already returned.
    if (first.wtc == "M" || first.wtc == "L/M") return 2;
    return 0;
}

DemoDataSet gf_makeDemoDataSet(const fs::path& realdata)
{
    DemoDataSet set;
    // Publishers, third-party airports and operator codes are not filled by these steps, so the
    // writer gives the first two empty sections and leaves out the opr attribute.
    DbaseSource& d = set.dbase;
    lf_addTypes(realdata / "reference", d);
    lf_addWingspans(realdata / "reference", d);
    lf_addAirlines(realdata / "reference", d);
    lf_addRegistrations(realdata / "realtraffic", d);
    // The add-on airports whose stand files the demo download folder holds.
    d.simAddonAirports = {"EGLL"};
    set.regcodes = lf_liveriesWithRegistrations(realdata / "simfiles" / "aircraft-cfg");
    set.fixesXml = lf_fixesXml(d);
    return set;
}

} // namespace jvt::refdata
