#include "frame/run/run_services.h"

#include "feed/credential.h"
#include "feed/rt_readers.h"
#include "frame/log/log.h"
#include "frame/parameters/auto_range.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/week_time.h"
#include "platform/ui/window_layer.h"
#include "simlink/live_traffic_least.h"
#include "stands/park_airports_state.h"
#include "stands/static_parking_least.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace jvt {

namespace {

// ---- steps of subsystems that are not part of this build yet ----

std::function<void()> lf_skipped(const char* step)
{
    return [step] { gf_logSkippedStep(step); };
}

// ---- window operations the frame needs (the window's own versions replace these) ----

constexpr int lf_maxTimeShiftMinutes = 40320;

int lf_timeShift(int minutes, bool quiet)
{
    minutes = std::clamp(minutes, 0, lf_maxTimeShiftMinutes);
    g_timeShiftActive = minutes > 0;
    if (!quiet)
        gf_showStatus(minutes > 0 ? fmt::format("Time shift {} minutes", minutes) : std::string("Time shift off"),
                      true);
    g_mainWindow.invalidate(g_countersBand);
    return minutes;
}

void lf_showTimeShift(int minutes)
{
    minutes = std::max(minutes, 0);
    TIME_SHIFT_DAYS.setClamped(minutes / 1440);
    TIME_SHIFT_HOURS.setClamped(minutes % 1440 / 60);
    TIME_SHIFT_MINS.setClamped(minutes % 60);
    for (IntEditParameter* p : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
        gf_saveIntParameter(*p);
        p->showValue();
    }
}

void lf_enableTimeShiftControls(bool enable)
{
    for (WindowControl* c : std::initializer_list<WindowControl*>{&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS,
                                                                  &TIME_SHIFT_MINS, &SIM_TIME, &KEEP_SIM_TIME_PAR})
        enable ? c->enable() : c->disable();
    if (!enable) {
        g_mainWindow.timeShiftEnabled = false;
        g_mainWindow.invalidate(g_countersBand);
    }
}

void lf_setDestination(const std::string& code, const LatLon& position)
{
    DESTINATION.setValue(code);
    gf_saveStringParameter(DESTINATION);
    DESTINATION.showValue();
    gf_showStatus(fmt::format("New destination: {}", code), true);
    g_parkAirport.code = code;
    g_parkAirport.latitude = position.latitude;
    g_parkAirport.longitude = position.longitude;
    g_rereadButton.disable();
}

void lf_enableParkControls()
{
    const bool on = !RT_PARKTRAFFIC_ONLY.value;
    for (WindowControl* c : std::initializer_list<WindowControl*>{&parking_percentage, &MAX_FIT_FL,
                                                                  &INITIAL_LOAD_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK})
        on ? c->enable() : c->disable();
    g_mainWindow.invalidate(g_optionsBand);
}

void lf_lockParkingControls()
{
    g_staticParkingBusy = true;
    for (WindowControl* c : std::initializer_list<WindowControl*>{
             &parking_percentage, &INITIAL_LOAD_ONLY, &PARK_FAKE, &PARK_SOFT, &CUSTOM_MAX_PARK, &RT_PARKTRAFFIC_ONLY,
             &MAX_FIT_FL, &WEEK, &g_flushStaticButton, &g_rereadButton})
        c->disable();
    gf_clearStatus();
    g_mainWindow.invalidate(g_optionsBand);
}

// The restart's reset of both readers.
void lf_resetReaders()
{
    gf_resetTrafficReader();
    g_weatherReader.reset();
    g_weatherReader.lastQnh = 1013;
    g_weatherReader.weatherOk = false;
    g_weatherReader.lampShown = true;
    g_weatherReader.metarStation.clear();
}

void lf_removeStaticTwins()
{
    for (const LiveAircraft& a : g_liveAircraft)
        gf_removeStaticTwin(a);
}

RunServices& lf_table()
{
    static RunServices table = gf_defaultRunServices();
    return table;
}

} // namespace

void gf_logSkippedStep(const std::string& step)
{
    static std::mutex mutex;
    static std::set<std::string> logged;
    {
        std::lock_guard lock(mutex);
        if (!logged.insert(step).second)
            return;
    }
    gf_logPrefixed(fmt::format("{} skipped: not part of this build yet", step));
}

RunServices gf_defaultRunServices()
{
    RunServices s;
    s.findRealTrafficLicense = gf_findRealTrafficLicense;
    s.checkForProgramUpdate = lf_skipped("the program update check");
    s.readReferenceData = lf_skipped("reading the reference data base and fixes.xml");
    s.scanLiveries = [](bool scan) {
        gf_logSkippedStep(scan ? "the livery scan" : "reading the scanned-livery catalogue");
    };
    s.scanAddonAirports = lf_skipped("the add-on airport scan");
    s.readAirports = gf_readAirports;

    s.setTrafficBox = gf_setTrafficBox;
    s.authenticate = gf_authenticateRt;
    s.sessionOpen = [] { return !g_weatherReader.guidCopy().empty(); };
    s.startWeatherReader = gf_startWeatherReader;
    s.startTrafficReader = gf_startTrafficReader;
    s.setReaderUserPosition = [](const LatLon& position) { g_trafficReader.setUserPosition(position); };
    s.lastRecordTime = [] { return g_trafficReader.lastRecordTime.load(); };
    s.updateReaderLamps = gf_updateReaderLamps;
    s.startSeenCollection = [] { g_trafficReader.collectSeen.exchange(true); };
    s.stopReaders = [] {
        g_weatherReader.stop = true;
        g_trafficReader.stop = true;
    };
    s.deauthenticate = [] { g_trafficReader.deauthenticate(); };
    s.resetReaders = lf_resetReaders;

    s.startSimClient = gf_startSimClientThread;
    s.stopSimClient = gf_requestSimClientStop;
    s.requestUserOnGroundEverySecond = gf_requestUserOnGroundEverySecond;
    s.trafficPass = gf_trafficPass;
    s.processSimEvents = gf_processSimEvents;

    s.readParkAirports = gf_readParkAirports;
    s.checkParkAirports = gf_checkParkAirports;
    s.staticParkingCheck = gf_staticParkingCheck;
    s.parkingAdjustments = gf_parkingAdjustments;
    s.freeUserStand = gf_freeUserStand;
    s.removeStaticTwins = lf_removeStaticTwins;
    s.removeAllStatics = gf_removeAllStatics;
    s.flushStatic = gf_flushStatic;
    s.parkStandFileLoaded = [] { return g_parkAirportLoaded.load(); };

    s.logMatchingSummary = [] {};
    s.logNoMatchFound = gf_logNoMatchFound;

    s.autoRange = gf_autoRange;
    s.timeShift = lf_timeShift;
    s.showTimeShift = lf_showTimeShift;
    s.enableTimeShiftControls = lf_enableTimeShiftControls;
    s.setDestination = lf_setDestination;
    s.enableParkControls = lf_enableParkControls;
    s.lockParkingControls = lf_lockParkingControls;
    s.postToWindow = [](unsigned message) { g_mainWindow.post(message); };
    return s;
}

RunServices& gf_runServices()
{
    return lf_table();
}

ScopedRunServices::ScopedRunServices(RunServices services) : m_previous(std::move(lf_table()))
{
    lf_table() = std::move(services);
}

ScopedRunServices::~ScopedRunServices()
{
    lf_table() = std::move(m_previous);
}

} // namespace jvt
