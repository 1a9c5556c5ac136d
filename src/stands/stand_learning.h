#pragma once
// Learning which aircraft stand at which stand on which weekday and in which
// half-hours. Real learning: a live aircraft created at, arriving at or
// leaving its stand. Soft learning: an aircraft within 5 nm of the park
// airport without a stand of its own gets a guessed stand.
//
// Every change counts one learned update (g_learnUpdates). Main-loop thread.
#include "feed/aircraft_record.h"
#include "stands/stands.h"

#include <atomic>
#include <utility>
#include <vector>

namespace jvt {

// Hex id and half-hour slot (without the day) of each aircraft's last note;
// it keeps an aircraft from being noted again within two half-hours.
extern std::vector<std::pair<int, int>> g_standTimes;
// Soft learning is allowed at the current park airport (the choice of the
// park airport sets it).
extern std::atomic<bool> g_softLearning;

// Real learning of the aircraft at stand id k at time of week t: finds or
// creates the active real option of t's day with the aircraft's
// registration and sets t's slot. bridge fills the half-hours (up to 5) since
// the aircraft's last note at this stand, across midnight into a new option;
// forget drops the note afterwards. True when something was learned (the
// caller then records the slot with gf_recordStandTime). False without
// stands, registration, callsign or stand k, when the slot is already set
// (the note dropped when forget), or for an option read from an archived
// file (learnedNow false).
bool gf_addRealOption(int k, const AircraftRecord& a, bool bridge, DayHalfHour t, bool forget);
// The same for soft learning: no registration or callsign needed, soft
// options and notes, and no note is ever dropped.
bool gf_addSoftOption(int k, const AircraftRecord& a, bool bridge, DayHalfHour t);

// Soft learning of one aircraft at the current time, at its position,
// standId 0 meaning it has no stand: needs LEARN_SOFT, g_softLearning and a
// park airport within 5 nm; skips an aircraft known to stand elsewhere now.
void gf_learnStandUse(const AircraftRecord& a, const LatLon& position, int standId);

// Notes t's slot for the hex id; false (nothing noted) when it was noted in
// the same half-hour or one of the two before, unless force.
bool lf_noteStandTime(DayHalfHour t, int hexid, bool force);
// lf_noteStandTime with force: what callers do after a true result.
void gf_recordStandTime(DayHalfHour t, int hexid);

} // namespace jvt
