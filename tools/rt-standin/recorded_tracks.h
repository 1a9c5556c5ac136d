#pragma once
// Recorded tracks: real aircraft movements read from a CSV file with one row
// a second (time, hex, callsign, position, barometric altitude, ground speed,
// track, vertical rate, on-ground flag), replayed as live records with their
// times moved to the present. Empty cells are values the receivers did not
// have; they are reported as null.
#include <filesystem>
#include <optional>
#include <vector>

#include "rt-standin/scenario.h"

namespace jvt::standin {

// The rows of a track file in time order. Throws std::runtime_error naming the
// file and line for a missing header, a short row, a number that does not
// read, a position outside the world or a time that goes backwards.
std::vector<RecordedRow> gf_readRecordedRows(const std::filesystem::path& file);

// The row reported `secondsIntoTrack` after the track's first row: the last
// one recorded at or before that time; nullptr before the first row and once
// the last row is more than a second old.
const RecordedRow* gf_recordedRowAt(const RecordedTrack& track, double secondsIntoTrack);

// The 48-element live record of a recorded row, reported at `reportTime`.
Json gf_recordedLiveRecord(const RecordedTrack& track, const RecordedRow& row, double reportTime);

// The 7-element parked record of the track's aircraft at `reportTime`: at its
// first row while the track has not begun (parked since `trackEpoch`), at its
// last row once it is over (parked since then); nullopt while it moves, when
// that side has no stand or when that row is not on the ground.
std::optional<Json> gf_recordedParkedRecord(const RecordedTrack& track, double reportTime, double trackEpoch);

} // namespace jvt::standin
