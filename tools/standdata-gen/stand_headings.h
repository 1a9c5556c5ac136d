#pragma once
// Headings for stands known only by their positions (observed parked
// aircraft): the nose of a stand in a row of stands along a pier points at
// the pier, across the row.
#include <optional>
#include <vector>

namespace jvt::standdata {

// A stand's position and, where the data gives one, its heading (degrees
// true).
struct StandPlace {
    double lat = 0.0;
    double lon = 0.0;
    std::optional<double> heading;
};

// A runway's centre line between its thresholds (degrees).
struct RunwayLine {
    double lat1 = 0.0, lon1 = 0.0, lat2 = 0.0, lon2 = 0.0;
};

// Every stand's heading in degrees true [0, 360). A given heading is kept.
// For the others:
//  1. The stand's row is the line through it, towards another stand within
//     400 m, that passes within 15 m of the most stands within 400 m (ties:
//     the nearest); a stand with no stand within 400 m has no row. A stand
//     whose neighbours within 100 m agree on a line more than 20 degrees
//     from its own takes theirs (a stand off the row's line).
//  2. The nose is across the row, towards the pier: a parallel row of stands
//     on one side within 150 m is the other side of the same pier, so the
//     nose points at it; a parallel row farther away is across a taxi lane,
//     so the nose points away from it; with neither, away from the nearest
//     runway (the tails are towards the taxiways), without runways towards
//     the middle of all stands.
//  3. Stands side by side in one row (within 150 m on each other's row
//     lines, or overlapping within 60 m; the rows within 20 degrees) face
//     the side a given heading among them faces, else the side most of them
//     face.
//  4. A stand without a row takes the heading of the nearest stand that has
//     one within 500 m, else it faces away from the nearest runway, else the
//     middle of all stands.
std::vector<double> gf_standHeadings(const std::vector<StandPlace>& stands,
                                     const std::vector<RunwayLine>& runways = {});

} // namespace jvt::standdata
