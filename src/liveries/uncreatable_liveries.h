#pragma once
// The liveries the simulator refused to create during this run: never offered
// again, and listed (type and airline) in the matching summary. The twentieth
// refusal of a run ends the program with error 81.
//
// Threads: the main-loop thread adds; the main loop and the exit read.
#include "feed/aircraft_record.h"

#include <string>
#include <string_view>
#include <vector>

namespace jvt {

// Views of titles owned by the livery index; a title refused twice is there twice.
extern std::vector<std::string_view> g_uncreatableTitles;
// "type airline" of every refused aircraft.
extern std::vector<std::string> g_uncreatableLines;

// Shows (and logs) "{callsign} \"{title}\" could not be created by your Sim!",
// adds the title and the line; from 20 titles on logs the error and throws
// UserErrorException 81 "there are too many liveries that could not be
// created by P3D!, see Log.txt".
void gf_addUncreatableLivery(const AircraftRecord& aircraft);
// The title was refused in this run.
bool gf_isUncreatableTitle(std::string_view title);
// Each distinct line, ascending, preceded by two blanks.
std::vector<std::string> gf_uncreatableLiveryLines();

// Empties both lists (tests).
void gf_clearUncreatableLiveries();

} // namespace jvt
