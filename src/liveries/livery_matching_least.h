#pragma once
// Least version of the livery choice, until the livery index and its
// matching are built: every aircraft gets the generic title of its category
// ("Generic Large", ...), which the simulator stand-in creates, unless the
// simulator refused that title. Replace with the livery matching.
//
// Threads: main-loop thread.
#include "feed/aircraft_record.h"
#include "stands/stands.h"
#include "liveries/uncreatable_liveries.h"

#include <set>
#include <string>

namespace jvt {

// Writes the chosen title to liveryTitle (empty when none fits) and sets
// isFsltl. The title is owned here for the whole run.
void gf_matchLivery(AircraftRecord& aircraft);
// A static parked aircraft takes its cargo flag from the stand and its title
// as above; false when none fits.
bool gf_matchStaticLivery(AircraftRecord& aircraft, const Stand& stand);
} // namespace jvt
