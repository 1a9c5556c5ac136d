/*
 * Carries out window commands that touch several things at once: option values, their edits, the
 * enabled state of control groups, the status line and the main loop. A value is stored first,
 * then saved and shown, while removing aircraft or promoting an airport is handed to the main loop
 * as a lambda. Locking and unlocking the parking controls form a pair around a static parking
 * calculation, and the unlock leaves six controls to the rule set by RT_PARKTRAFFIC_ONLY.
 */
#include "window/option_services.h"

#include "feed/rt_readers.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/run/main_loop.h"
#include "frame/util/week_time.h"
#include "simlink/flight_plans.h"
#include "simlink/live_encounters.h"
#include "simlink/live_traffic.h"
#include "simlink/sim_event_handling.h"
#include "simlink/sim_link_thread.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "stands/park_airports_state.h"
#include "stands/static_parking.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <initializer_list>

namespace jvt {

namespace {

void lf_setEnabled(std::initializer_list<WindowControl*> controls, bool enable)
{
    for (WindowControl* c : controls)
        enable ? c->enable() : c->disable();
}

} // namespace

int gf_timeShift(int minutes, bool quiet)
{
    if (minutes < 0)
        minutes = 0;
    // Set from the uncut request. Cutting to the limit cannot turn a positive shift into 0, so the
    // flag still agrees with the minutes in force.
    g_timeShiftActive = minutes > 0;
    if (minutes > g_maxTimeShiftMinutes) {
        gf_logLine("Time shifting is limited to 4 weeks");
        minutes = g_maxTimeShiftMinutes;
    }
    // Must run before the boxes are emptied below, because for a shift of 0 it writes zeros into
    // them.
    gf_showTimeShift(minutes);
    g_weatherReader.toffset = minutes;
    g_trafficReader.toffset = minutes;
    if (minutes != 0) {
        if (quiet)
            return minutes;
        gf_showStatus(fmt::format("Time shifted {} minute{}", minutes, minutes > 1 ? "s" : ""), true);
    } else {
        gf_showStatus("Time shift = 0", true);
        for (const IntEditParameter* p : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
            gf_clearEdit(p->controlId);
        if (quiet)
            return minutes;
    }
    // The traffic of the old time leaves; the readers' next replies bring
    // that of the new one.
    gf_handToMainLoop([] {
        gf_removeAllLiveAircraft();
        gf_removeAllStatics();
    });
    g_parkedCycleRequested = true;
    return minutes;
}

void gf_showTimeShift(int minutes)
{
    // 4000 minutes give 4000 / 1440 = 2 days, (4000 - 2880) / 60 = 18 hours and 4000 % 60 = 40
    // minutes. The hours use the stored day count, so the days must be set first.
    TIME_SHIFT_DAYS.setClamped(minutes / 1440);
    TIME_SHIFT_HOURS.setClamped((minutes - TIME_SHIFT_DAYS.value * 1440) / 60);
    TIME_SHIFT_MINS.setClamped(minutes % 60);
    for (IntEditParameter* p : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
        gf_saveIntParameter(*p);
        p->showValue();
    }
}

void gf_enableTimeShiftControls(bool enable)
{
    lf_setEnabled({&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS, &SIM_TIME, &KEEP_SIM_TIME_PAR}, enable);
    if (!enable) {
        g_mainWindow.timeShiftEnabled = false;
        g_mainWindow.invalidate(g_optionsBand);
    }
}

void gf_setDestination(const std::string& code, const LatLon& position)
{
    DESTINATION.setValue(code);
    gf_saveStringParameter(DESTINATION);
    gf_showStringValue(DESTINATION);
    gf_showStatus(fmt::format("New destination: {}", code), true);
    // The lambda holds its own copies, because the caller's references may be gone by the time the
    // main loop runs it.
    gf_handToMainLoop([code, position] { gf_promoteParkAirport(code, position); });
    g_rereadButton.disable();
}

void gf_enableParkControls()
{
    const bool on = !RT_PARKTRAFFIC_ONLY.value;
    lf_setEnabled({&parking_percentage, &MAX_FIT_FL, &INITIAL_LOAD_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK}, on);
    if (on) {
        parking_percentage.showValue();
        MAX_FIT_FL.showValue();
    } else {
        // Only the boxes are emptied. The stored values stay and are shown again once the option
        // is off.
        gf_clearEdit(parking_percentage.controlId);
        gf_clearEdit(MAX_FIT_FL.controlId);
    }
    g_mainWindow.invalidate(g_optionsBand);
}

void gf_lockParkingControls()
{
    g_staticParkingBusy = true;
    lf_setEnabled({&parking_percentage, &CUSTOM_MAX_PARK, &MAX_FIT_FL, &INITIAL_LOAD_ONLY, &PARK_FAKE, &PARK_SOFT,
                   &RT_PARKTRAFFIC_ONLY, &WEEK, &g_flushStaticButton, &g_rereadButton},
                  false);
    gf_clearStatus();
    g_mainWindow.invalidate(g_optionsBand);
}

void gf_unlockParkingControls()
{
    g_staticParkingBusy = false;
    // paintOptions shows the countdown only for 1 to 19, so this is the highest value that
    // appears.
    g_mainWindow.minutesToRenewal = 19;
    g_mainWindow.invalidate(g_optionsBand);
    lf_setEnabled({&CUSTOM_MAX_PARK, &RT_PARKTRAFFIC_ONLY}, true);
    // Enabling these six directly would bypass RT_PARKTRAFFIC_ONLY.
    gf_enableParkControls();
    lf_setEnabled({&g_flushStaticButton, &g_rereadButton}, true);
    gf_clearStatus();
    g_mainWindow.invalidate(g_optionsBand);
}

void gf_showStringValue(StringEditParameter& parameter)
{
    parameter.showValue();   // repaints the options band itself
}

void gf_clearEdit(std::uint16_t controlId)
{
    gf_withParameterWindow([controlId](platform::ui::Window& w) { w.setText(controlId, {}); });
}

} // namespace jvt
