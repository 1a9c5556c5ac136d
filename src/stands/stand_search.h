#pragma once
// Finding a stand of g_stands for a position or an aircraft. Distances are
// great-circle nautical miles; an aircraft's size is its half wing span.
//
// A stand fits an aircraft when the half span is at most 1.8 m more than the
// stand's radius.
#include "feed/aircraft_record.h"
#include "stands/stands.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jvt {

// The name of the stand within 55 m of the position (the nearest; of equal
// ones the first); "" while the user's aircraft is not on the ground or
// there are no stands. Any thread: it reads the stands published by
// gf_publishStands, and its one-entry cache is kept per publication, so a
// new airport's stands are never answered from the previous airport's.
std::string gf_closestStandName(const LatLon& position);

// The nearest free stand within radiusNm that fits the aircraft. A stand
// within 20 m that is too small is taken and grown to the half span less
// 1 m (radiusChanged, one learned update). With byOption, while no stand lies
// within radiusNm, a fitting stand within 85 m that has an option of the
// aircraft's callsign (or airline and type) is the fall-back. A helipad is
// only for a rotorcraft and a rotorcraft only for a helipad: a mismatch gives
// end(). Main-loop thread.
// With byLatitude (gf_standsByLatitude of g_stands as it is), only the
// stands of the strips of latitude in reach, and of those only the ones in
// reach of longitude, are looked at, in file order: the same stand comes out.
struct StandPlace {
    std::int64_t strip = 0;      // latitude strip of g_standStripDeg
    double wrappedLon = 0.0;     // longitude in -180..180
    double lat = 0.0;
    double lon = 0.0;
    std::uint32_t index = 0;     // place in g_stands
};
inline constexpr double g_standStripDeg = 0.001;
std::vector<Stand>::iterator gf_findFreeStand(const LatLon& position, const AircraftRecord& aircraft,
                                              double radiusNm, bool byOption,
                                              const std::vector<StandPlace>* byLatitude = nullptr);

// The positions of g_stands ordered by latitude strip, then by longitude;
// stands without a finite position are left out (no search finds them).
std::vector<StandPlace> gf_standsByLatitude();

// The best stand by kind, size and learned options for an aircraft seen near
// the park airport without a stand (soft learning): passes by kind (helipad
// and ramp for rotorcraft; cargo, then any, for cargo aircraft; ramps for
// light aircraft, business jets and "PVT"; else gates first nine times in ten,
// always at airports whose code starts with 'K'), fitting before loose; of
// the best candidates one is drawn at random (gf_threadRandom). An airport of
// at most 10 stands with none free at t is tried once more at the next
// half-hour when retry is set. end() when none. Main-loop thread.
std::vector<Stand>::iterator gf_findBestStand(DayHalfHour t, const AircraftRecord& aircraft, bool retry);

} // namespace jvt
