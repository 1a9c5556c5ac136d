#pragma once
// Every option of the program: one static parameter object per option, named
// by its parameters.xml key. Kinds and operations: parameter.h; the file and
// its lists: parameter_store.h.
//
// Reading: bool/int/float values are atomics (`if (LOG.value)`,
// `LATERAL_RANGE.value * 1852`, `fmt::format("{}", MAX_LIVE.value.load())`);
// strings through value() / setValue().
#include "frame/parameters/parameter.h"
#include "frame/parameters/parameter_store.h"

#include <array>

namespace jvt {

// ---- check boxes (BoolParameter, stored: check-box list, in list order) ----
extern BoolParameter SIM_TIME;
extern BoolParameter KEEP_SIM_TIME_PAR;
extern BoolParameter RT_PARKTRAFFIC_ONLY;
extern BoolParameter AFG_AUTOMATIC;
extern BoolParameter COLLISION_USER_AIR;
extern BoolParameter COLLISION_USER_GND;
extern BoolParameter COLLISION_LIVE_PARKED_GND;
extern BoolParameter SUPPRESS_STUB;
extern BoolParameter LOG;
extern BoolParameter ALWAYS_ON_TOP;
extern BoolParameter SCAN_LIVERIES;
extern BoolParameter LIG_AUTOMATIC;
extern BoolParameter LIG_PRIORITIZE;
extern BoolParameter SCAN_AIRPORTS;
extern BoolParameter LIGHT_AIRCRAFT;
extern BoolParameter HELICOPTERS;
extern BoolParameter HIGH_PERF_AIRCRAFT;
extern BoolParameter NAV_LIGHTS_WHILE_PARKED;
extern BoolParameter AUTO_RANGE;
extern BoolParameter LEARN_SOFT;
extern BoolParameter PARK_SOFT;
extern BoolParameter PARK_FAKE;
extern BoolParameter WEEK;
extern BoolParameter INITIAL_LOAD_ONLY;
extern BoolParameter GUID_CHANGES;

// ---- numbers without a control (IntParameter, stored: hidden int list) ----
extern IntParameter CUSTOM_PARKING_PERCENTAGE;   // -1 (-1..100)
extern IntParameter MAIN_WINDOW_X;               // 400 (-30000..30000)
extern IntParameter MAIN_WINDOW_Y;               // 20 (-30000..30000)
extern IntParameter LAST_EPOCH_TIME;             // 0 (0..2147483647)
extern IntParameter P3D_VERSION;                 // 5 (5..6)

// ---- numbers with an edit box (IntEditParameter) ----
extern IntEditParameter MATCHING_DEPTH;            // 4 (1..4)
extern IntEditParameter LATERAL_RANGE;             // 40 (2..100) nm
extern IntEditParameter MAX_FIT;                   // 47 (0..47); its edit is never created
extern IntEditParameter AUTO_RANGE_ABOVE_HEIGHT;   // 400 (180..400) hundreds of feet
extern IntEditParameter MAX_LIVE;                  // -1 (-1..300)
extern IntEditParameter AIRPORT_RANGE;             // 20 (8..30) nm
extern IntEditParameter AIRPORT_HEIGHT;            // 18000 (2000..45000) ft
extern IntEditParameter CUSTOM_MAX_PARK;           // -1 (-1..500)
extern IntEditParameter TIME_SHIFT_DAYS;           // 0 (0..28)
extern IntEditParameter TIME_SHIFT_HOURS;          // 0 (0..23)
extern IntEditParameter TIME_SHIFT_MINS;           // 0 (0..59)
extern IntEditParameter parking_percentage;        // 30 (0..100), not stored (stand file)

// ---- the float edit box (not stored): MAX_FIT in hours, MAX_FIT * 0.5 + 0.5 ----
extern FloatEditParameter MAX_FIT_FL;              // 24.0 (0.5..24.0)

// ---- texts (StringParameter, stored: string list, default empty) ----
extern StringParameter PROGRAM_VERSION;
extern StringParameter SIM_INSTALL_PATH;
extern StringParameter lfolder0, lfolder1, lfolder2, lfolder3, lfolder4;
extern StringParameter lfolder5, lfolder6, lfolder7, lfolder8, lfolder9;
extern StringParameter afolder0, afolder1, afolder2, afolder3, afolder4;
extern StringParameter afolder5, afolder6, afolder7, afolder8, afolder9;
extern StringParameter PROGRAM_INSTALL_PATH;
extern StringEditParameter DESTINATION;            // stored in the string list

// The folder keys in order (lfolder0..9, afolder0..9).
extern const std::array<StringParameter*, 10> g_lfolders;
extern const std::array<StringParameter*, 10> g_afolders;

// ---- text edit boxes (StringEditParameter) ----
extern StringEditParameter BLOCK_CALLSIGN;         // stored: string edit list
extern StringEditParameter ALL_INSTALL_PATH;       // not stored

// ---- meta items of data files (not in parameters.xml) ----
namespace meta {
extern StringParameter author;
extern StringParameter date;
extern StringParameter version;
extern StringParameter copyright;   // default: the maker's copyright line
} // namespace meta

// The lists of stored options in their order (25 check boxes, 5 hidden ints,
// 11 int edits, 24 strings, BLOCK_CALLSIGN). The window's command handler
// tries the check-box list in turn with gf_toggleCheckBox.
const ParameterLists& gf_parameterLists();

// ---- push buttons ----
extern PushButton g_flushStaticButton;   // "Flush static" 32857, row 369
extern PushButton g_unblockButton;       // "Unblock" 32829, row 257
extern PushButton g_rereadButton;        // "Re-read" 32838, row 341

} // namespace jvt
