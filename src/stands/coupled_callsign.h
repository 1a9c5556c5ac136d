#pragma once
// The callsign pair of a live aircraft from the learned options: an aircraft
// often stands at a stand under two callsigns a day (arriving and leaving).
#include "feed/aircraft_record.h"
#include "frame/util/week_time.h"

namespace jvt {

// The first active option of now's day, with a slot set within 14 half-hours
// of now (a heavy aircraft) or 10 (others), clipped to the day, that has the
// aircraft's airline, a coupled callsign, and the aircraft's callsign
// (without a trailing '_') as its callsign or coupled callsign: the
// aircraft's coupled callsign becomes the option's callsign and its
// alternative name the option's coupled callsign. Unchanged when none.
// Main-loop thread.
void gf_searchForCoupledCsAroundThisTime(DayHalfHour now, AircraftRecord& aircraft);

} // namespace jvt
