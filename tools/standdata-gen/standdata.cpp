/*
 * Turns raw reference tables, parked-traffic replies and recorded tracks into airport data with
 * stands. The readers for parked traffic and tracks both produce Sightings, which are merged by
 * stand name into stands with one option per sighting. Headings are worked out once all stands are
 * known, from their positions, the runways and any heading a track has shown. The last step adds
 * quality figures and observed options to a park file that must already exist and list the stands
 * in the same order.
 */
#include "standdata.h"

#include "frame/util/geodesy.h"
#include "frame/util/week_time.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace jvt::standdata {

namespace {

// Used for types without a known wing span; with the margin added below, such a stand gets a
// radius of 36 / 2 + 3 = 21 m.
constexpr double lf_unknownSpanMetres = 36.0;
constexpr double lf_sameStandMetres = 40.0;
constexpr double lf_lastMovementMetres = 15.0;

std::string lf_upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Three capitals followed by a digit count as an airline code: BAW123 gives BAW. GABCD has a
// letter in fourth place and gives PVT, as do callsigns of three characters or fewer.
std::string lf_airlineOf(const std::string& callsign)
{
    if (callsign.size() > 3 && std::isupper(static_cast<unsigned char>(callsign[0])) &&
        std::isupper(static_cast<unsigned char>(callsign[1])) &&
        std::isupper(static_cast<unsigned char>(callsign[2])) && std::isdigit(static_cast<unsigned char>(callsign[3])))
        return callsign.substr(0, 3);
    return "PVT";
}

} // namespace

std::vector<std::string> gf_splitCsvLine(const std::string& line)
{
    // Starting with one field means that an empty line gives one empty field, and a comma at the
    // end adds an empty last one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one quote character, and commas there are
            // plain text: "a,""b""" is the single field a,"b".
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

std::string gf_airportsXml(const std::string& table)
{
    pugi::xml_document doc;
    pugi::xml_node airports = doc.append_child("airports");
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = gf_splitCsvLine(line);
        // The table writes \N for a missing value. Rows without a usable code in field 5 are left
        // out, and the count check protects the reads up to field 8.
        if (f.size() < 9 || f[5] == "\\N" || f[5].empty())
            continue;
        pugi::xml_node a = airports.append_child("airport");
        a.append_attribute("code") = f[5].c_str();
        a.append_attribute("iata") = f[4] == "\\N" ? "" : f[4].c_str();
        a.append_attribute("lat") = f[6].c_str();
        a.append_attribute("lon") = f[7].c_str();
        a.append_attribute("alt") = f[8].c_str();
    }
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default);
    return out.str();
}

std::map<std::string, double> gf_readWingSpans(const std::string& folder)
{
    std::map<std::string, double> spans;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".yml")
            continue;
        std::ifstream in(entry.path());
        std::string line;
        bool inWing = false;
        while (std::getline(in, line)) {
            // A line that does not start with a space opens a new top-level section, so a span
            // listed under another section is ignored. Blank lines leave the section as it is.
            if (!line.empty() && line[0] != ' ')
                inWing = line.rfind("wing:", 0) == 0;
            const std::size_t at = line.find("span:");
            if (inWing && at != std::string::npos) {
                // The key is the file name in capitals, a320.yml becoming A320, so the lookup by
                // sighting type is case-sensitive. std::stod reads the leading number and throws
                // if there is none.
                spans[lf_upper(entry.path().stem().string())] = std::stod(line.substr(at + 5));
                break;
            }
        }
    }
    return spans;
}

ApfAirport gf_standsFromSightings(const std::string& icao, const std::string& name, int altitudeFt,
                                  const std::vector<Sighting>& sightings, const std::map<std::string, double>& spans,
                                  const std::vector<RunwayLine>& runways)
{
    ApfAirport apf;
    apf.icao = icao;
    apf.airportName = name;
    apf.publisher = "stock";
    apf.altitudeFt = altitudeFt;
    for (const Sighting& s : sightings) {
        // Stands are told apart by name alone. The first sighting of a name fixes the stand's
        // position and radius; later ones just add an option.
        auto stand = std::find_if(apf.stands.begin(), apf.stands.end(), [&](const Stand& x) { return x.name == s.stand; });
        if (stand == apf.stands.end()) {
            const auto span = spans.find(s.type);
            const double radius = (span == spans.end() ? lf_unknownSpanMetres : span->second) / 2.0 + 3.0;
            apf.stands.emplace_back(s.stand, std::vector<StandOption>{}, StandPose{s.lat, s.lon, 0.0}, radius, false,
                                    false, false);
            // Adding a stand may move the vector's storage, so the iterator has to be taken again.
            stand = apf.stands.end() - 1;
        }
        StandOption o;
        o.registration = s.registration;
        o.airline = lf_airlineOf(s.callsign);
        o.type = s.type;
        o.callsign = s.callsign;
        const DayHalfHour t = gf_weekTimeOf(static_cast<std::time_t>(s.time));
        o.day = gf_weekdayOf(t);
        // Each option marks one half-hour slot, the one in which the aircraft was seen.
        o.slots.set(static_cast<std::size_t>(gf_slotOf(t)));
        o.number = static_cast<int>(stand->options.size()) + 1;
        stand->options.push_back(o);
    }
    // This waits until all sightings are merged, because a stand's heading depends on the
    // positions of the stands around it. `places` keeps the order of the stands, so the results
    // can be matched by index.
    std::vector<StandPlace> places;
    for (const Stand& stand : apf.stands) {
        StandPlace place{stand.lat, stand.lon, std::nullopt};
        // The first sighting that carries a heading wins. Without one the place stays open and the
        // heading is derived from its surroundings.
        for (const Sighting& s : sightings)
            if (s.stand == stand.name && s.heading) {
                place.heading = s.heading;
                break;
            }
        places.push_back(place);
    }
    const std::vector<double> headings = gf_standHeadings(places, runways);
    // Headings come back in degrees, while the stand stores radians; this replaces the 0.0 set
    // when the stand was created.
    for (std::size_t i = 0; i < apf.stands.size(); ++i)
        apf.stands[i].heading = headings[i] * g_degToRad;
    return apf;
}

std::vector<RunwayLine> gf_readRunways(const std::string& csv, const std::string& icao)
{
    std::vector<RunwayLine> out;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);   // the header
    while (std::getline(in, line)) {
        const std::vector<std::string> f = gf_splitCsvLine(line);
        // Field 16 is the last one read, so at least 17 are needed.
        if (f.size() < 17 || f[2] != icao)
            continue;
        // std::stod throws on an empty or non-numeric field; the row is then skipped and reading
        // goes on.
        try {
            out.push_back({std::stod(f[9]), std::stod(f[10]), std::stod(f[15]), std::stod(f[16])});
        } catch (const std::exception&) {
            // a runway without both ends' positions
        }
    }
    return out;
}

std::vector<Sighting> gf_parkedSightings(const std::string& parkedJson, const std::string& icao)
{
    std::vector<Sighting> out;
    // Throws on text that is not JSON, and the lookup of "data" below throws when that member is
    // absent.
    const nlohmann::json reply = nlohmann::json::parse(parkedJson);
    const std::string prefix = icao + "_";
    for (const auto& [hex, r] : reply.at("data").items()) {
        if (!r.is_array() || r.size() < 7 || !r[2].is_string())
            continue;
        const std::string stand = r[2].get<std::string>();
        // The prefix includes the underscore: for EGLL, "EGLL_512" becomes stand 512, and stands
        // of other airports are skipped.
        if (stand.rfind(prefix, 0) != 0)
            continue;
        Sighting s;
        s.stand = stand.substr(prefix.size());
        s.lat = r[0].get<double>();
        s.lon = r[1].get<double>();
        s.type = r[3].is_string() ? r[3].get<std::string>() : "";
        s.registration = r[4].is_string() ? r[4].get<std::string>() : "";
        s.time = r[5].get<double>();
        s.callsign = r[6].is_string() ? r[6].get<std::string>() : "";
        out.push_back(s);
    }
    return out;
}

std::vector<Sighting> gf_trackStandSightings(const std::vector<std::string>& texts)
{
    std::vector<Sighting> out;
    // Appends exactly one sighting on either path, which the code below relies on when it sets a
    // heading through out.back().
    auto add = [&](const std::vector<std::string>& row) {
        Sighting s;
        s.time = std::stod(row[0]);
        s.callsign = row[2];
        s.lat = std::stod(row[3]);
        s.lon = std::stod(row[4]);
        // Within 40 m of an earlier sighting the aircraft is taken to be on the same stand and
        // gets its name.
        for (const Sighting& other : out)
            if (gf_distanceNm({s.lat, s.lon}, {other.lat, other.lon}) * g_metresPerNm < lf_sameStandMetres) {
                s.stand = other.stand;
                out.push_back(s);
                return;
            }
        // The number counts sightings, not stands, so names are unique but may skip: after two
        // sightings on P1 the next new stand is P3.
        s.stand = fmt::format("P{}", out.size() + 1);
        out.push_back(s);
    };
    for (const std::string& text : texts) {
        std::istringstream in(text);
        std::string line;
        std::vector<std::vector<std::string>> rows;
        std::getline(in, line);   // the header
        while (std::getline(in, line))
            if (const std::vector<std::string> row = gf_splitCsvLine(line); row.size() >= 10)
                rows.push_back(row);
        if (rows.empty())
            continue;
        // A track that starts with "1" in field 9 gives its first position; otherwise one that
        // ends with it gives its last. Other tracks add nothing. Just the second case has earlier
        // movement from which to take a heading.
        if (rows.front()[9] == "1") {
            add(rows.front());
        } else if (rows.back()[9] == "1") {
            add(rows.back());
            // the bearing from the last position 15 m or more before the end
            const LatLon end{std::stod(rows.back()[3]), std::stod(rows.back()[4])};
            // Walks back from the end to the first position at least 15 m away. Over shorter
            // distances small position errors would swing the bearing widely.
            for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
                const LatLon from{std::stod((*row)[3]), std::stod((*row)[4])};
                if (gf_distanceNm(from, end) * g_metresPerNm >= lf_lastMovementMetres) {
                    const double north = (end.latitude - from.latitude);
                    // Scales longitude to the same unit as latitude, as otherwise the bearing
                    // would lean towards east or west.
                    const double east = (end.longitude - from.longitude) * std::cos(from.latitude * g_degToRad);
                    double deg = std::atan2(east, north) * g_radToDeg;
                    out.back().heading = deg < 0.0 ? deg + 360.0 : deg;
                    break;
                }
            }
        }
    }
    return out;
}

// Appends to what the file holds, so calling it twice on one file would add the parameters and
// options twice.
bool gf_addObservedUse(const ApfAirport& apf, const std::filesystem::path& file)
{
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str()))
        return false;
    const QualityPair q = gf_computeQuality(apf.stands);
    pugi::xml_node parameters = doc.child("parameters");
    for (const auto& [name, value] : {std::pair{"Qf_real", q.Qf_real}, std::pair{"Qf_soft", q.Qf_soft}}) {
        pugi::xml_node p = parameters.append_child("parameter");
        p.append_attribute("name") = name;
        p.append_attribute("value") = value;
    }
    std::size_t i = 0;
    // Elements and stands are paired by position, not by name. More elements than stands ends the
    // call before saving, which leaves the file unchanged.
    for (pugi::xml_node pos : doc.child("parkpositions").children("parkpos")) {
        if (i >= apf.stands.size())
            return false;
        for (const StandOption& o : apf.stands[i].options)
            gf_appendOptionElement(pos, o);
        ++i;
    }
    return doc.save_file(file.c_str());
}

} // namespace jvt::standdata
