#pragma once
// Airport stand files: one XML format for archived, generated, learned and
// handmade files. The document has three top-level elements and no common
// root: meta, parameters, parkpositions.
//
// References: a local path beginning with "airports" (written with '\', as
// airports\my_ORBX\EHAM.xml) or an archive reference "archive/..." below the
// download site. The text form is kept for log lines and the learned path;
// gf_programPath turns it into a file of this machine.
#include "stands/stand_quality.h"
#include "stands/stands.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace jvt {

// An airport as a stand file is written from it.
struct ApfAirport {
    std::string icao;          // names the file for the callers; not written
    std::string airportName;
    std::string bglPath;
    std::string publisher;     // "stock", "ORBX", a publisher's name, or "unknown"
    int qfReal = -1;
    int qfSoft = -1;
    int altitudeFt = 0;
    std::vector<Stand> stands;
};

// What gf_readApf returns of a loaded stand file.
struct ApfInfo {
    std::string airportName;
    std::string publisher;
    int altitudeFt = 0;
};

// The loaded park stand file is handmade.
extern std::atomic<bool> g_apfHandmade;
// RT_traffic_week of the loaded park stand file (0 when absent).
extern std::atomic<int> g_rtTrafficWeek;

// The parameter readers: the value of the first <parameter> under the
// top-level <parameters> whose name is the key; empty when there is none,
// false / 0 / "" when it has no value.
std::optional<bool> lf_xpathBool(const pugi::xml_document& document, const std::string& key);
std::optional<int> lf_xpathInt(const pugi::xml_document& document, const std::string& key);
std::optional<std::string> lf_xpathText(const pugi::xml_document& document, const std::string& key);

// A stand position that can be: latitude and longitude finite and within
// +-90 / +-180 degrees, a finite heading within +-360 degrees, a finite
// radius above 0 metres. Whatever reads stands from a file refuses the rest.
bool gf_possibleStand(const StandPose& pose, double headingDegrees, double radiusMetres);

// Thrown when the exit comes while a stand file is read.
struct StandReadCutShort : std::runtime_error {
    StandReadCutShort() : std::runtime_error("cut short by the exit") {}
};

// Throws StandReadCutShort when the exit was asked for: the stand readers call it between
// stands, so that an exit never waits long for a large file; gf_readApf
// then drops what was read. (The exit frees the stands only after the read
// has ended: both run under the main loop's pass lock.)
void gf_throwIfExitDuringRead();

// Reads one <opt>: cs split at ':', airline and type from the registration
// data when it knows reg, else airl and type; soft, day, hh. The number and
// learnedNow are the caller's.
StandOption gf_readOption(const pugi::xml_node& opt);

// The attributes of one <parkpos> every stand reader takes: id, latitude,
// longitude, heading, radius (0 when absent), cargo, ramp, heli. The id is
// the document's text.
struct StandAttributes {
    const char* id = "";
    StandPose pose;   // heading 0: the caller turns headingDegrees
    double headingDegrees = 0.0;
    double radiusMetres = 0.0;
    bool cargo = false;
    bool ramp = false;
    bool heli = false;
};
StandAttributes gf_readStandAttributes(const pugi::xml_node& pos);

// Appends a Stand for every <parkpos> of <parkpositions> to stands, with the
// base-file rules (options whose callsign begins "TOW " skipped, numbered
// 1.. in order, learnedNow false). Stands whose names stands already holds
// count as repeated. A repeated id ("94: Parking position {} appears more
// than once?") is shown on the error line and left out, as is a stand with an
// impossible position or radius (logged); the rest of the file is read.
void gf_readStands(const pugi::xml_document& document, std::vector<Stand>& stands);

// Loads the park airport's stand file into g_stands (emptied by the caller),
// then its learned file when there is one; numbers the stands, builds the
// adjacency, logs and shows the file. Returns "" on success, else the error
// text. A file without altitude gives "65: Parameter altitude not found",
// also shown on the error line; nothing is thrown, so a bad downloaded file
// cannot end the main loop. Main-loop thread.
std::string gf_readApf(const std::string& reference, ApfInfo& info, QualityPair& quality);

// Writes a complete stand file: the full form of every stand without options
// for a generated file (learned false); for a learned file the park settings,
// the full, change or id form of each stand and all its options. Written to a
// temporary file and renamed, so a failed save leaves the previous file.
// False when building or saving fails; no message of its own.
bool gf_writeParkFile(const ApfAirport& apf, const std::filesystem::path& path, bool learned);

// Appends one <opt> to a <parkpos>: reg; airl and type when the registration
// data does not know reg; soft="true"; day; hh; cs ("callsign:coupled").
void gf_appendOptionElement(pugi::xml_node pos, const StandOption& option);

// A program path written with '\' (airports\learned\stock\EHAM.xml) as a
// file of this machine, relative to the program folder.
std::filesystem::path gf_programPath(const std::string& text);

} // namespace jvt
