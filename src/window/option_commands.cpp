/*
 * Carries out clicks on the options band's check boxes and push buttons. gf_onOptionCommand tries
 * the id on a table that ties each option to an effect and two hints, then on three buttons. A box
 * is toggled first, its effect gets the new state, and its hint comes last, so a hint that is not
 * null has the final word on the status line. Several parking settings meet in
 * gf_noteParkingChange, which can request a new parked cycle, while work on the main loop's
 * aircraft lists or park airports is handed over as a lambda.
 */
#include "window/option_commands.h"

#include "frame/parameters/catalogue.h"
#include "frame/parameters/traffic_range.h"
#include "frame/run/main_loop.h"
#include "frame/run/run_services.h"
#include "frame/run/startup.h"
#include "frame/util/folders.h"
#include "simlink/ai_requests.h"
#include "simlink/live_traffic.h"
#include "stands/park_airports_state.h"
#include "stands/static_parking.h"
#include "window/main_window.h"
#include "window/option_services.h"
#include "window/status_line.h"
#include "window/text_commands.h"

#include <fmt/format.h>

#include <array>

namespace jvt {

using platform::ui::ControlId;
using platform::ui::Window;

namespace {

// What a check box does after its new value is stored and saved: its effect
// and the hint for each new state. A null hint leaves the status line as it
// is, an empty one clears it; "{}" in a hint is the program's name.
struct CheckBoxCommand {
    BoolParameter* option;
    // Called without a null check, so an option with no effect of its own needs lf_none here.
    void (*effect)(Window& window, bool on);
    const char* hintOn;
    const char* hintOff;
};

void lf_none(Window&, bool) {}

void lf_markLearnSettingsWhenLoaded(Window&, bool)
{
    if (g_parkAirportLoaded)
        g_learnSettingsChanged = true;
}

void lf_parkingChanged(Window&, bool)
{
    gf_noteParkingChange();
}

// The learned settings are marked here without a condition, since gf_noteParkingChange marks them
// only while a park stand file is loaded. g_parkTrafficOnlyChanged follows the box, so switching
// it off again withdraws a mark still standing from switching it on.
void lf_parkTrafficOnly(Window& window, bool on)
{
    gf_enableParkControls();
    g_learnSettingsChanged = true;
    g_parkTrafficOnlyChanged = on;
    gf_noteParkingChange();
    window.invalidate(g_parkBand);
}

void lf_simTime(Window&, bool)
{
    gf_applySimTimeOption();
}

void lf_navLights(Window&, bool on)
{
    gf_queueParkedNavLights(on);
}

void lf_autoRange(Window&, bool on)
{
    g_learnSettingsChanged = true;
    on ? LATERAL_RANGE.disable() : LATERAL_RANGE.enable();
    on ? AUTO_RANGE_ABOVE_HEIGHT.enable() : AUTO_RANGE_ABOVE_HEIGHT.disable();
    if (on) {
        // Remembered before autoRange is handed over, so that switching off has a manual range to
        // return to.
        g_manualLateralRange = LATERAL_RANGE.value.load();
        // The auto range reads the park airports, which belong to the loop.
        gf_handToMainLoop([] { gf_runServices().autoRange(); });
        return;
    }
    // Back to the manual range: with 40 remembered and within bounds, LATERAL_RANGE and
    // g_trafficRangeNm become 40, g_trafficRangeMetres is derived from the same 40, and the box
    // shows it.
    g_autoRangeTenNm = false;
    const int manual = g_manualLateralRange;
    LATERAL_RANGE.setClamped(manual);
    g_trafficRangeNm = manual;
    g_trafficRangeMetres = gf_rangeMetres(manual);
    LATERAL_RANGE.showValue();
}

void lf_alwaysOnTop(Window& window, bool on)
{
    window.setTopMost(on);
}

const std::array<CheckBoxCommand, 25>& lf_checkBoxCommands()
{
    // The array size must equal the number of rows: a larger one would add rows with a null
    // option, which lf_checkBoxCommand dereferences.
    static const std::array<CheckBoxCommand, 25> commands{{
        {&RT_PARKTRAFFIC_ONLY, lf_parkTrafficOnly, nullptr, nullptr},
        {&KEEP_SIM_TIME_PAR, lf_none, nullptr, nullptr},
        {&SIM_TIME, lf_simTime, nullptr, nullptr},
        {&NAV_LIGHTS_WHILE_PARKED, lf_navLights, nullptr, nullptr},
        {&AUTO_RANGE, lf_autoRange, nullptr, ""},
        {&SCAN_LIVERIES, lf_none,
         "Your liveries will be scanned at the next start of {}, recommended after you have add/removed AI "
         "aircraft models/liveries",
         ""},
        {&SCAN_AIRPORTS, lf_none,
         "Your airports will be scanned at the next start of {}, recommended after you have add/removed airports",
         ""},
        {&LIG_AUTOMATIC, lf_none, "", "The liveries defined by your lfolder parameters will be scanned"},
        {&LIG_PRIORITIZE, lf_none, "Liveries in lower lfolders that are already available will be skipped", ""},
        {&AFG_AUTOMATIC, lf_none, "", "The airports defined by your afolder parameters will be scanned"},
        {&PARK_SOFT, lf_parkingChanged, nullptr, nullptr},
        {&PARK_FAKE, lf_parkingChanged, nullptr, nullptr},
        {&WEEK, lf_parkingChanged, nullptr, nullptr},
        {&INITIAL_LOAD_ONLY, lf_markLearnSettingsWhenLoaded,
         "Initial Load Only: static parked aircraft are generated once, no renewal every 20 minutes", ""},
        {&COLLISION_LIVE_PARKED_GND, lf_none, "",
         "Be aware, no collision avoidance with live aircraft vs parked static on the ground"},
        {&COLLISION_USER_GND, lf_none, "", "Be aware, no collision avoidance with user aircraft on the ground"},
        {&COLLISION_USER_AIR, lf_none, "", "Be aware, no collision avoidance with user aircraft in the air"},
        {&SUPPRESS_STUB, lf_none, "Exclude FSLTL-liveries titles ending with _STUB from scan", ""},
        {&LOG, lf_none, nullptr, nullptr},
        {&LIGHT_AIRCRAFT, lf_none, nullptr, nullptr},
        {&HELICOPTERS, lf_none, nullptr, nullptr},
        {&HIGH_PERF_AIRCRAFT, lf_none, nullptr, nullptr},
        {&ALWAYS_ON_TOP, lf_alwaysOnTop, "{}'s window will remain visible", ""},
        {&LEARN_SOFT, lf_markLearnSettingsWhenLoaded, nullptr, nullptr},
        {&GUID_CHANGES, lf_none, "", "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc.."},
    }};
    return commands;
}

void lf_showHint(const char* hint)
{
    if (hint == nullptr)
        return;
    // The hint is a run-time format string, so a literal brace in the table has to be doubled. A
    // hint without {} simply leaves the name unused.
    gf_showStatus(fmt::format(fmt::runtime(hint), g_productShortName), false);
}

bool lf_checkBoxCommand(Window& window, ControlId id)
{
    for (const CheckBoxCommand& c : lf_checkBoxCommands()) {
        // gf_toggleCheckBox also does the matching: on false the search goes on with the next row,
        // on true the value read below is already the new one.
        if (!gf_toggleCheckBox(window, id, *c.option))
            continue;
        const bool on = c.option->value;
        c.effect(window, on);
        lf_showHint(on ? c.hintOn : c.hintOff);
        return true;
    }
    return false;
}

bool lf_buttonCommand(ControlId id)
{
    if (id == g_unblockButton.controlId) {
        if (BLOCK_CALLSIGN.value().empty())
            gf_showStatus("Nothing to block or unblock...", false);
        else
            gf_unblockCallsign();
        return true;
    }
    if (id == g_rereadButton.controlId) {
        g_rereadRequested = true;
        g_rereadButton.disable();
        DESTINATION.disable();
        return true;
    }
    if (id == g_flushStaticButton.controlId) {
        gf_showStatus("All static parked aircraft will be removed ...", false);
        g_flushStaticRequested = true;
        g_flushStaticButton.disable();
        return true;
    }
    return false;
}

} // namespace

bool gf_onOptionCommand(Window& window, ControlId id)
{
    return !lf_checkBoxCommand(window, id) && !lf_buttonCommand(id);
}

std::string gf_respondInText(int secondsCounter)
{
    // Counts to the next multiple of 15 and stays within 1 to 15: second 31 leaves 15 - 1 = 14,
    // second 44 leaves 1 (hence the singular), and second 30 leaves 15, not 0.
    const int left = 15 - secondsCounter % 15;
    return fmt::format("{} will respond in {} second{} ...", g_productShortName, left, left == 1 ? "" : "s");
}

void gf_noteParkingChange()
{
    if (!g_parkAirportLoaded)
        return;
    // Marked before the INITIAL_LOAD_ONLY exit, so the change still counts for the learned
    // settings when no new cycle is requested.
    g_learnSettingsChanged = true;
    if (INITIAL_LOAD_ONLY.value) {
        gf_clearStatus();
        return;
    }
    gf_showStatus(gf_respondInText(g_secondsCounter), false);
    g_parkedCycleRequested = true;
}

void gf_queueParkedNavLights(bool on)
{
    const std::uint32_t value = on ? 1 : 0;
    // value is captured by copy, so the lambda stays valid even if it runs after this function has
    // returned.
    gf_handToMainLoop([value] {
        for (const SimAircraft& s : g_staticAircraft)
            if (s.simState == SimState::inSim)
                gf_queueNavLights(s.objectId, value);
        for (const LiveAircraft& a : g_liveAircraft)
            if (a.simState == SimState::inSim && a.phase == MovementPhase::atStand)
                gf_queueNavLights(a.objectId, value);
    });
}

} // namespace jvt
