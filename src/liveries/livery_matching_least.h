#pragma once
// Least version of the livery choice, until the livery index and its
// matching are built: every aircraft gets the generic title of its category
// ("Generic Large", ...), which the simulator stand-in creates, unless the
// simulator refused that title. Replace with the livery matching.
//
// Threads: main-loop thread.
#include "feed/aircraft_record.h"

#include <set>
#include <string>

namespace jvt {

// The titles the simulator refused to create in this run.
extern std::set<std::string> g_uncreatableTitles;

// Writes the chosen title to liveryTitle (empty when none fits) and sets
// isFsltl. The title is owned here for the whole run.
void gf_matchLivery(AircraftRecord& aircraft);
// The simulator refused the aircraft's title: status line (logged)
// "{} \"{}\" could not be created by your Sim!" and never offered again.
void gf_addUncreatableLivery(const AircraftRecord& aircraft);

} // namespace jvt
