#pragma once
// Makes the program's airport data from public real data: the airports list
// airports_p3d.xml from the openflights airports table, and stand files for
// the demo airports from observed positions (the parked aircraft the traffic
// service reported at an airport; where recorded ground tracks end and
// start). Used by the generator (main.cpp) and its tests.
#include "stand_headings.h"
#include "stands/stand_file.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace jvt::standdata {

// One row of the openflights airports table: the fields of a CSV line, quotes
// removed ("" inside quotes is one quote), \N kept as it stands.
std::vector<std::string> gf_splitCsvLine(const std::string& line);

// The airports list from the table's text: every row with an ICAO code
// (column 6, not \N), in table order, with its IATA code (\N: none),
// latitude, longitude and altitude as the table writes them.
std::string gf_airportsXml(const std::string& openflightsAirports);

// Wing spans in metres by type code (upper case), from the "span:" lines of
// the openap aircraft files in a folder.
std::map<std::string, double> gf_readWingSpans(const std::string& folder);

// One observed aircraft at a stand.
struct Sighting {
    std::string stand;        // the stand's name
    double lat = 0.0, lon = 0.0;
    std::string type, registration, callsign;
    double time = 0.0;        // seconds since 1970
    std::optional<double> heading; // degrees true, where the data gives it
};

// Stands from sightings: one stand per name at its first sighting's position,
// radius half the type's span plus 3 m (a 36 m span when the type is
// unknown), one option per sighting (its registration, airline from the
// callsign, type, weekday and half-hour of the time, callsign). The heading
// is the first one a sighting of the stand gives, else found from the
// stand's neighbours (gf_standHeadings).
ApfAirport gf_standsFromSightings(const std::string& icao, const std::string& name, int altitudeFt,
                                  const std::vector<Sighting>& sightings,
                                  const std::map<std::string, double>& spans,
                                  const std::vector<RunwayLine>& runways = {});

// The airport's runways from the runways table (CSV of a public airport data
// set: airport_ident in column 3, the ends' latitude and longitude in columns
// 10, 11 and 16, 17).
std::vector<RunwayLine> gf_readRunways(const std::string& runwaysCsv, const std::string& icao);

// The sightings of the parked-traffic reply whose stand names begin with
// the airport's code and '_' (EGLL_568 gives the stand 568).
std::vector<Sighting> gf_parkedSightings(const std::string& parkedJson, const std::string& icao);

// Where recorded tracks (CSV: time, hex, callsign, lat, lon, alt, speed,
// track, rate, on_ground) begin or end on the ground: a track that starts on
// the ground started at its stand, one that lands ends at its stand. Points
// within 40 m of an earlier one are the same stand. Names P1, P2, ... A track
// that ends on its stand gives the heading the aircraft stands at: the
// bearing of its last 15 m of movement (the recorded track column can be
// stale while the position moves).
std::vector<Sighting> gf_trackStandSightings(const std::vector<std::string>& trackCsvTexts);

// Adds to a written stand file the observed use that archived files carry:
// the stands' options and the quality figures (Qf_real, Qf_soft).
bool gf_addObservedUse(const ApfAirport& apf, const std::filesystem::path& file);

} // namespace jvt::standdata
