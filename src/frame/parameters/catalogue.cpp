// The catalogue of options: every object constructed from exactly its key,
// default, range, control id and row.
#include "frame/parameters/catalogue.h"

#include <limits>

namespace jvt {

// ---- check boxes ----
BoolParameter SIM_TIME("SIM_TIME", false, 32861, 231);
// Control ids are distinct throughout the catalogue, while rows repeat: this box and
// COLLISION_USER_AIR both have row 287. A new option needs an unused id.
BoolParameter KEEP_SIM_TIME_PAR("KEEP_SIM_TIME_PAR", false, 32862, 287);
BoolParameter RT_PARKTRAFFIC_ONLY("RT_PARKTRAFFIC_ONLY", false, 32856, 371);
BoolParameter AFG_AUTOMATIC("AFG_AUTOMATIC", true, 32803, 175);
BoolParameter COLLISION_USER_AIR("COLLISION_USER_AIR", true, 32833, 287);
BoolParameter COLLISION_USER_GND("COLLISION_USER_GND", true, 32834, 287);
BoolParameter COLLISION_LIVE_PARKED_GND("COLLISION_LIVE_PARKED_GND", false, 32835, 287);
BoolParameter SUPPRESS_STUB("SUPPRESS_STUB", true, 32800, 147);
BoolParameter LOG("LOG", true, 32779, 147);
BoolParameter ALWAYS_ON_TOP("ALWAYS_ON_TOP", false, 32771, 147);
BoolParameter SCAN_LIVERIES("SCAN_LIVERIES", true, 32797, 147);
BoolParameter LIG_AUTOMATIC("LIG_AUTOMATIC", true, 32798, 147);
BoolParameter LIG_PRIORITIZE("LIG_PRIORITIZE", false, 32799, 147);
BoolParameter SCAN_AIRPORTS("SCAN_AIRPORTS", true, 32802, 175);
BoolParameter LIGHT_AIRCRAFT("LIGHT_AIRCRAFT", true, 32809, 203);
BoolParameter HELICOPTERS("HELICOPTERS", true, 32810, 203);
BoolParameter HIGH_PERF_AIRCRAFT("HIGH_PERF_AIRCRAFT", true, 32811, 203);
BoolParameter NAV_LIGHTS_WHILE_PARKED("NAV_LIGHTS_WHILE_PARKED", true, 32778, 175);
// On by default, so gf_autoRange may replace the default of LATERAL_RANGE without the user
// touching either option.
BoolParameter AUTO_RANGE("AUTO_RANGE", true, 32819, 231);
BoolParameter LEARN_SOFT("LEARN_SOFT", true, 32777, 175);
BoolParameter PARK_SOFT("PARK_SOFT", true, 32851, 371);
BoolParameter PARK_FAKE("PARK_FAKE", false, 32852, 371);
BoolParameter WEEK("WEEK", false, 32854, 371);
BoolParameter INITIAL_LOAD_ONLY("INITIAL_LOAD_ONLY", false, 32850, 371);
BoolParameter GUID_CHANGES("GUID_CHANGES", true, 32773, 203);

// ---- numbers without a control ----
IntParameter CUSTOM_PARKING_PERCENTAGE("CUSTOM_PARKING_PERCENTAGE", -1, -1, 100);
// Negative positions are in range, as a desktop with several monitors can have coordinates below
// zero.
IntParameter MAIN_WINDOW_X("MAIN_WINDOW_X", 400, -30000, 30000);
IntParameter MAIN_WINDOW_Y("MAIN_WINDOW_Y", 20, -30000, 30000);
// The upper limit is the largest int, 2147483647, so no non-negative int is out of range.
IntParameter LAST_EPOCH_TIME("LAST_EPOCH_TIME", 0, 0, std::numeric_limits<int>::max());
IntParameter P3D_VERSION("P3D_VERSION", 5, 5, 6);

// ---- numbers with an edit box ----
IntEditParameter MATCHING_DEPTH("MATCHING_DEPTH", 4, 1, 4, 32808, 203);
// In nautical miles; code that needs metres multiplies by 1852, so the default 40 is 74080 m.
IntEditParameter LATERAL_RANGE("LATERAL_RANGE", 40, 2, 100, 32818, 231);
// Tied to MAX_FIT_FL by MAX_FIT * 0.5 + 0.5: 0 gives 0.5 and 47 gives 24.0, exactly the limits of
// the float box. Change the limits or the default of one and the other has to follow.
IntEditParameter MAX_FIT("MAX_FIT", 47, 0, 47, 32853, 371);
// Counted in hundreds of feet, so 180..400 means 18000..40000 ft. AIRPORT_HEIGHT below is in plain
// feet; the two cannot be compared without a factor of 100.
IntEditParameter AUTO_RANGE_ABOVE_HEIGHT("AUTO_RANGE_ABOVE_HEIGHT", 400, 180, 400, 32820, 231);
// The default -1 is also the lower limit. Raising that limit to 0 would put the default outside
// its own range; the same holds for CUSTOM_MAX_PARK.
IntEditParameter MAX_LIVE("MAX_LIVE", -1, -1, 300, 32821, 315);
IntEditParameter AIRPORT_RANGE("AIRPORT_RANGE", 20, 8, 30, 32841, 343);
IntEditParameter AIRPORT_HEIGHT("AIRPORT_HEIGHT", 18000, 2000, 45000, 32842, 343);
IntEditParameter CUSTOM_MAX_PARK("CUSTOM_MAX_PARK", -1, -1, 500, 32865, 315);
IntEditParameter TIME_SHIFT_DAYS("TIME_SHIFT_DAYS", 0, 0, 28, 32858, 259);
// Days, hours and minutes are separate options, each limited so that it does not run into the next
// larger unit. Together they reach at most 28 days, 23 hours and 59 minutes, which is 41759
// minutes.
IntEditParameter TIME_SHIFT_HOURS("TIME_SHIFT_HOURS", 0, 0, 23, 32859, 231);
IntEditParameter TIME_SHIFT_MINS("TIME_SHIFT_MINS", 0, 0, 59, 32860, 287);
// Stands in none of the lists of gf_parameterLists, so it is not stored with them; MAX_FIT_FL and
// ALL_INSTALL_PATH are left out in the same way.
IntEditParameter parking_percentage("parking_percentage", 30, 0, 100, 32848, 371);

// ---- the float edit box ----
FloatEditParameter MAX_FIT_FL("MAX_FIT_FL", 24.0f, 0.5f, 24.0f, 32855, 371);

// ---- texts ----
StringParameter PROGRAM_VERSION("PROGRAM_VERSION");
StringParameter SIM_INSTALL_PATH("SIM_INSTALL_PATH");
StringParameter lfolder0("lfolder0"), lfolder1("lfolder1"), lfolder2("lfolder2"), lfolder3("lfolder3"),
    lfolder4("lfolder4"), lfolder5("lfolder5"), lfolder6("lfolder6"), lfolder7("lfolder7"),
    lfolder8("lfolder8"), lfolder9("lfolder9");
StringParameter afolder0("afolder0"), afolder1("afolder1"), afolder2("afolder2"), afolder3("afolder3"),
    afolder4("afolder4"), afolder5("afolder5"), afolder6("afolder6"), afolder7("afolder7"),
    afolder8("afolder8"), afolder9("afolder9");
StringParameter PROGRAM_INSTALL_PATH("PROGRAM_INSTALL_PATH");
// An edit box that is nevertheless listed with the plain strings, whereas BLOCK_CALLSIGN has the
// string edit list to itself.
StringEditParameter DESTINATION("DESTINATION", "", 32840, 343);

// Index i holds lfolder i, so the order here must follow the digits. Only addresses are taken,
// which makes the array independent of when the objects are constructed; the array is const, the
// options behind it can still change.
const std::array<StringParameter*, 10> g_lfolders = {&lfolder0, &lfolder1, &lfolder2, &lfolder3, &lfolder4,
                                                     &lfolder5, &lfolder6, &lfolder7, &lfolder8, &lfolder9};
const std::array<StringParameter*, 10> g_afolders = {&afolder0, &afolder1, &afolder2, &afolder3, &afolder4,
                                                     &afolder5, &afolder6, &afolder7, &afolder8, &afolder9};

// ---- text edit boxes ----
StringEditParameter BLOCK_CALLSIGN("BLOCK_CALLSIGN", "", 32828, 259);
StringEditParameter ALL_INSTALL_PATH("ALL_INSTALL_PATH", "", 32788, 119);

// ---- meta items ----
namespace meta {
// The namespace keeps such common names as date and version from clashing with others in jvt.
StringParameter author("author");
StringParameter date("date");
StringParameter version("version");
StringParameter copyright("copyright", "Copyright (c) the QORV_P3D developers. All rights reserved.");
} // namespace meta

// ---- push buttons ----
PushButton g_flushStaticButton("Flush static", 32857, 369);
// Button rows lie two below those of the options beside them: 257 here against 259 for
// BLOCK_CALLSIGN, 341 for the next button against 343 for DESTINATION.
PushButton g_unblockButton("Unblock", 32829, 257);
PushButton g_rereadButton("Re-read", 32838, 341);

// An option defined above is stored only if its address is also entered here, in the list of its
// kind. The position matters too, as the lists are kept in their stored order.
const ParameterLists& gf_parameterLists()
{
    // Built once, on the first call, which the language makes safe between threads. The lists hold
    // pointers, so callers see the current values and not those of the first call.
    static const ParameterLists lists{
        {&SIM_TIME, &KEEP_SIM_TIME_PAR, &RT_PARKTRAFFIC_ONLY, &AFG_AUTOMATIC, &COLLISION_USER_AIR,
         &COLLISION_USER_GND, &COLLISION_LIVE_PARKED_GND, &SUPPRESS_STUB, &LOG, &ALWAYS_ON_TOP,
         &SCAN_LIVERIES, &LIG_AUTOMATIC, &LIG_PRIORITIZE, &SCAN_AIRPORTS, &LIGHT_AIRCRAFT, &HELICOPTERS,
         &HIGH_PERF_AIRCRAFT, &NAV_LIGHTS_WHILE_PARKED, &AUTO_RANGE, &LEARN_SOFT, &PARK_SOFT, &PARK_FAKE,
         &WEEK, &INITIAL_LOAD_ONLY, &GUID_CHANGES},
        {&CUSTOM_PARKING_PERCENTAGE, &MAIN_WINDOW_X, &MAIN_WINDOW_Y, &LAST_EPOCH_TIME, &P3D_VERSION},
        {&MATCHING_DEPTH, &LATERAL_RANGE, &MAX_FIT, &AUTO_RANGE_ABOVE_HEIGHT, &MAX_LIVE, &AIRPORT_RANGE,
         &AIRPORT_HEIGHT, &CUSTOM_MAX_PARK, &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS},
        {&PROGRAM_VERSION, &SIM_INSTALL_PATH, &lfolder0, &lfolder1, &lfolder2, &lfolder3, &lfolder4,
         &lfolder5, &lfolder6, &lfolder7, &lfolder8, &lfolder9, &afolder0, &afolder1, &afolder2, &afolder3,
         &afolder4, &afolder5, &afolder6, &afolder7, &afolder8, &afolder9, &PROGRAM_INSTALL_PATH,
         &DESTINATION},
        {&BLOCK_CALLSIGN},
    };
    return lists;
}

} // namespace jvt
