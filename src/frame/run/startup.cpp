/*
 * Carries the start-up from the check of the working folder to the hand-over to the main loop.
 * lf_startUpQORV is the spine: it calls lf_startUpSteps for options, folders, controls and
 * simulator detection, then sets the stock path, runs the scans that are due, waits out the
 * traffic service's pause and calls gf_run. Exceptions from these steps end in its catch-all,
 * which reports them. Exit requests are polled between the long steps through lf_exitOrClosed. A
 * restart takes the same path in the same process, so the globals used here are either set anew
 * or, like lf_referenceDataRead, kept on purpose.
 */
#include "frame/run/startup.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/version_update.h"
#include "frame/run/exit.h"
#include "frame/run/main_loop.h"
#include "frame/run/run_flags.h"
#include "frame/run/run_services.h"
#include "frame/run/run_step.h"
#include "frame/run/scan_drivers.h"
#include "frame/update/data_packages.h"
#include "frame/update/download.h"
#include "frame/util/clock.h"
#include "frame/util/folders.h"
#include "frame/util/week_time.h"
#include "frame/util/workers.h"
#include "platform/system/processor_count.h"
#include "stands/static_parking.h"
#include "window/main_window.h"
#include "window/option_services.h"
#include "window/status_line.h"
#include "platform/system/thread_name.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace jvt {

namespace fs = std::filesystem;

std::atomic<int> g_manualLateralRange{40};

namespace {

// Set only after readReferenceData has returned, so a read that threw is tried again by the next
// start-up.
bool lf_referenceDataRead = false;

// Also installed as the downloader's stop check, where it runs inside curl's progress callback: it
// has to stay quick and must not throw.
bool lf_exitOrClosed()
{
    return g_exitRequested || g_userClosed;
}

// "Missing": the status query reports no file; any other failure of the
// query is thrown.
bool lf_missing(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A path that does not exist may set the error code as well, so the code alone does not tell a
    // missing file from a failed query.
    if (ec && status.type() != fs::file_type::not_found)
        throw fs::filesystem_error("status", path, ec);
    return status.type() == fs::file_type::not_found;
}

// A query that fails, for instance for lack of access, throws through lf_missing and is not taken
// for "no directory".
bool lf_isDirectory(const fs::path& path)
{
    return !lf_missing(path) && fs::is_directory(path);
}

// Anything that already has the name is left alone, even a plain file. One level is created only,
// so the parent must exist.
void lf_createWhenMissing(const fs::path& folder)
{
    if (lf_missing(folder))
        fs::create_directory(folder);
}

// Stricter than lf_createWhenMissing: a plain file with this name does not count, and the creation
// is attempted.
void lf_createUnlessDirectory(const fs::path& folder)
{
    if (!lf_isDirectory(folder))
        fs::create_directory(folder);
}

// An obsolete folder of generated files: removed with everything below it,
// so that a stray sub-folder does not stop every start.
void lf_clearAndRemove(const fs::path& folder)
{
    if (!lf_missing(folder))
        fs::remove_all(folder);
}

// Works in two passes: first the files at every depth, one by one, then the folders left at the
// top with what is below them. The top folder itself stays for the caller to remove. A file system
// error in either pass becomes UserErrorException 6 with the system's text.
void lf_clearThirdPartyArchive()
{
    const fs::path folder = "airports/archive/thirdparty";
    if (!lf_isDirectory(folder))
        return;
    try {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
            if (e.is_directory())
                continue;
            if (!fs::remove(e.path()))
                gf_logLine(e.path().string() + " could not be removed");
        }
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            if (fs::remove_all(e.path()) == 0)
                gf_logLine(e.path().string() + " could not be removed");
        }
    } catch (const std::exception& e) {
        throw UserErrorException(6, e.what());
    }
}

void lf_removeFileWhenPresent(const fs::path& file)
{
    if (!lf_missing(file))
        fs::remove(file);
}

void lf_prepareDataFolders()
{
    // Parents stand before their children, because create_directory makes a single level:
    // "airports/learned/stock" needs "airports/learned" first.
    for (const char* f : {"output", "output/info", "output/errors", "airports", "airports/learned",
                          "airports/learned/stock", "airports/learned/ORBX", "airports/learned/thirdparty"})
        lf_createWhenMissing(f);
    lf_createUnlessDirectory("airports/my_ORBX");
    lf_createUnlessDirectory("airports/my_thirdparty");
    // The sub-folders go before the archive itself, so that a failure among the third-party files
    // surfaces as error 6 from lf_clearThirdPartyArchive and not as a plain file system error from
    // the last remove_all.
    if (!lf_missing("airports/archive")) {
        lf_clearAndRemove("airports/archive/stock");
        lf_clearAndRemove("airports/archive/ORBX");
        if (!lf_missing("airports/archive/thirdparty")) {
            lf_clearThirdPartyArchive();
            fs::remove_all("airports/archive/thirdparty");
        }
        fs::remove_all("airports/archive");
    }
    lf_clearAndRemove("input/regcodesAIG");
    lf_removeFileWhenPresent("input/AIG-regcodes.xml");
    lf_removeFileWhenPresent("input/dbase.xml");
}

// Needs the loaded options: several controls are enabled or disabled by the value of another one,
// and a saved time shift is applied from here.
void lf_enableRunControls()
{
    RunServices& services = gf_runServices();
    RT_PARKTRAFFIC_ONLY.enable();
    services.enableParkControls();
    CUSTOM_MAX_PARK.enable();
    parking_percentage.setClamped(30);
    parking_percentage.showValue();
    AUTO_RANGE.enable();
    // The manual range and the height limit of the automatic range exclude each other: AUTO_RANGE
    // on locks the first and opens the second a few lines below, off does the reverse.
    AUTO_RANGE.value ? LATERAL_RANGE.disable() : LATERAL_RANGE.enable();
    COLLISION_USER_AIR.enable();
    COLLISION_LIVE_PARKED_GND.enable();
    GUID_CHANGES.enable();
    LEARN_SOFT.disable();
    BLOCK_CALLSIGN.enable();
    AUTO_RANGE.value ? AUTO_RANGE_ABOVE_HEIGHT.enable() : AUTO_RANGE_ABOVE_HEIGHT.disable();
    MAX_LIVE.enable();
    BLOCK_CALLSIGN.value().empty() ? g_unblockButton.disable() : g_unblockButton.enable();
    KEEP_SIM_TIME_PAR.enable();

    // Three cases: SIM_TIME takes precedence over a stored shift; a shift with all three parts at
    // their defaults is shown as blank fields; any other shift is applied.
    if (SIM_TIME.value) {
        gf_applySimTimeOption();
    } else if (TIME_SHIFT_DAYS.value == TIME_SHIFT_DAYS.defaultValue &&
               TIME_SHIFT_HOURS.value == TIME_SHIFT_HOURS.defaultValue &&
               TIME_SHIFT_MINS.value == TIME_SHIFT_MINS.defaultValue) {
        for (IntEditParameter* p : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
            gf_clearEdit(p->controlId);
    } else {
        // The parts are joined into minutes: 1 day, 2 hours and 30 minutes give 1440 + 120 + 30 =
        // 1590.
        services.timeShift(TIME_SHIFT_DAYS.value * 1440 + TIME_SHIFT_HOURS.value * 60 + TIME_SHIFT_MINS.value, true);
    }
    for (IntEditParameter* p : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
        p->enable();
    SIM_TIME.enable();
    KEEP_SIM_TIME_PAR.enable();
}

// The order matters: the options are loaded first because the steps after them read option values,
// and the simulator is settled before readAirports.
void lf_startUpSteps()
{
    RunServices& services = gf_runServices();
    gf_registerParametersAndLoad();
    lf_prepareDataFolders();
    g_pendingMaxLive = MAX_LIVE.value.load();
    services.findRealTrafficLicense();
    // A restart happens within the same process, so the check is left to its first start.
    if (!g_restarting)
        services.checkForProgramUpdate();
    lf_enableRunControls();
    std::error_code ec;
    PROGRAM_INSTALL_PATH.setValue(fs::current_path(ec).string());
    gf_saveStringParameter(PROGRAM_INSTALL_PATH);
    g_weekTimeNow = gf_weekTimeNow();
    if (!lf_referenceDataRead) {
        services.readReferenceData();
        lf_referenceDataRead = true;
    }
    // A path from the options wins; the registry is searched only when they name none.
    ALL_INSTALL_PATH.setValue(SIM_INSTALL_PATH.value());
    ALL_INSTALL_PATH.enable();
    gf_showStringValue(ALL_INSTALL_PATH);
    if (ALL_INSTALL_PATH.value().empty())
        gf_detectSimulator();
    g_mainWindow.invalidate(g_optionsBand);

    LIG_PRIORITIZE.enable();
    // lf_enableRunControls has set and shown a percentage; here the field is blanked and locked
    // again, by control only.
    parking_percentage.disable();
    gf_clearEdit(parking_percentage.controlId);
    // Maps the whole-number option to steps of one half: MAX_FIT 4 gives 4 * 0.5 + 0.5 = 2.5.
    MAX_FIT_FL.value = static_cast<float>(MAX_FIT.value) * 0.5f + 0.5f;
    MAX_FIT_FL.disable();
    gf_clearEdit(MAX_FIT_FL.controlId);
    for (WindowControl* c : std::initializer_list<WindowControl*>{
             &SCAN_LIVERIES, &LIG_AUTOMATIC, &SCAN_AIRPORTS, &AFG_AUTOMATIC, &LIGHT_AIRCRAFT, &HELICOPTERS,
             &HIGH_PERF_AIRCRAFT, &DESTINATION, &AIRPORT_RANGE, &AIRPORT_HEIGHT})
        c->enable();
    g_manualLateralRange = LATERAL_RANGE.value.load();
    for (WindowControl* c : std::initializer_list<WindowControl*>{&INITIAL_LOAD_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK})
        c->enable();
    g_flushStaticButton.disable();
    NAV_LIGHTS_WHILE_PARKED.enable();
    MATCHING_DEPTH.enable();
    COLLISION_USER_GND.enable();
    services.readAirports();
    gf_flushLog();
}

// Sleeps in slices of at most 100 ms, so that an exit request is noticed soon. The end is fixed on
// the steady clock, which a change of the system time does not move, and the last slice is
// shortened to what is left.
void lf_holdForTheService(int secondsPassed)
{
    const int hold = gf_holdSeconds(secondsPassed);
    if (hold <= 0)
        return;
    gf_showStatus(fmt::format("Holding for {} seconds... (RT API cannnot be revisited within 2 seconds)", hold), true);
    const auto until = gf_steadyNow() + std::chrono::seconds(hold);
    while (!lf_exitOrClosed()) {
        const auto left = until - gf_steadyNow();
        if (left <= std::chrono::steady_clock::duration::zero())
            break;
        gf_sleepFor(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(100)));
    }
}

// The start-up's downloads share one overall time; the run step's own
// downloads (stand files) are not part of it.
struct StartUpDownloads {
    // The failures of an earlier start-up are forgotten first, so that a restart tries the site
    // again. The stop check is not taken back at the end: downloads of the run step still react to
    // an exit request.
    StartUpDownloads()
    {
        gf_forgetFailedPackages();
        gf_setDownloadStopCheck(lf_exitOrClosed);
        gf_startDownloadBudget(g_startUpDownloadBudget);
    }
    // Covers the ways out that do not reach the explicit end(), such as an exception or an exit
    // after the livery scan. Ending twice is harmless, it stores zero again.
    ~StartUpDownloads() { end(); }
    StartUpDownloads(const StartUpDownloads&) = delete;
    StartUpDownloads& operator=(const StartUpDownloads&) = delete;
    void end() { gf_endDownloadBudget(); }
};

void lf_startUpQORV()
{
    // A start message that crossed an exit (a close during the restart
    // countdown) starts nothing beside it.
    if (lf_exitOrClosed())
        return;
    CountedThread counted;
    StartUpDownloads downloads;
    try {
        std::error_code ec;
        const fs::file_status docs = fs::status("docs", ec);
        if (ec && docs.type() != fs::file_type::not_found)
            throw fs::filesystem_error("status", fs::path("docs"), ec);
        // The start-up uses relative paths such as "output", "airports" and "input", so a wrong
        // working folder is refused before any folder is created or removed there.
        if (docs.type() != fs::file_type::directory)
            throw UserErrorException(41, gf_formatWithProductName("{} must be run from the {} folder!"));
        lf_startUpSteps();
        // Has to follow lf_startUpSteps, which loads LAST_EPOCH_TIME.
        const int secondsPassed = static_cast<int>(static_cast<long long>(gf_wallSeconds()) - LAST_EPOCH_TIME.value);
        lf_createWhenMissing("input");
        try {
            lf_createWhenMissing("input/my_regcodes");
        } catch (const fs::filesystem_error& e) {
            // The user's tables are read where they can be; the start goes on.
            gf_logPrefixed(fmt::format("input\\my_regcodes cannot be checked, skipped: {}", e.code().message()));
        }
        // Needs the SIM_INSTALL_PATH that lf_startUpSteps has settled, and must come before the
        // airport scan, which compares the add-on folders with it.
        gf_setStockSceneryPath();
        g_workerLimit = platform::gf_processorCount();
        g_runningWorkers = 0;
        std::error_code catalogueError;
        // With no catalogue and no scan due there would be nothing to read back, so the scan is
        // switched on. A check that fails also yields false and is treated like a missing file,
        // but with its own message.
        if (!fs::exists("output/LiveriesScanned.xml", catalogueError) && !SCAN_LIVERIES.value) {
            gf_showStatus(catalogueError ? fmt::format("File {} cannot be checked ({}), rescan liveries",
                                                       "output/LiveriesScanned.xml", catalogueError.message())
                                         : fmt::format("File {} is gone, rescan liveries", "output/LiveriesScanned.xml"),
                          true);
            SCAN_LIVERIES.value = true;
            gf_saveBoolParameter(SCAN_LIVERIES);
            SCAN_LIVERIES.showValue();
            g_mainWindow.invalidate(g_optionsBand);
        }
        // Called in either case: the argument chooses between a new scan and reading back the last
        // one.
        gf_runServices().scanLiveries(SCAN_LIVERIES.value);
        if (!lf_exitOrClosed()) {
            if (SCAN_AIRPORTS.value) {
                // The counters show zero while the scan runs. The final numbers are counted from
                // the folders further down, whether or not a scan was due.
                g_mainWindow.orbxAirportCount = 0;
                g_mainWindow.thirdPartyAirportCount = 0;
                g_mainWindow.invalidate(g_countersBand);
                gf_runServices().scanAddonAirports();
            }
            lf_holdForTheService(secondsPassed);
            g_mainWindow.orbxAirportCount = gf_countFilesInFolder("airports/my_ORBX");
            g_mainWindow.thirdPartyAirportCount = gf_countFilesInFolder("airports/my_thirdparty");
            g_mainWindow.invalidate(g_countersBand);
            // Ended before gf_run, which does not return until the main loop ends; otherwise the
            // run step's downloads would fall under the start-up's time limit.
            downloads.end();
            // An exit may have come during the airport scan or the hold; the main loop is then not
            // entered.
            if (lf_exitOrClosed())
                gf_requestExit(g_exitUserClosedSim, 1);
            else
                gf_run();
        }
    } catch (...) {
        // Last stop for errors on this thread: an exception that left the thread's body would
        // terminate the process.
        gf_reportException("lf_startUpQORV");
    }
    gf_flushLog();
}

} // namespace

// Examples: 0 seconds passed hold 2, 1 holds 1, and 2 or more hold none. A last use 5 seconds
// ahead of the clock gives 2 + 5 = 7, which is cut to 2.
int gf_holdSeconds(int secondsPassed)
{
    if (secondsPassed >= 2)
        return 0;
    return std::min(2, 2 - secondsPassed);
}

// The pattern is known only at run time, hence fmt::runtime. A pattern with fewer placeholders
// works too, since fmt ignores surplus arguments; one with more than two throws.
std::string gf_formatWithProductName(std::string_view format)
{
    return fmt::format(fmt::runtime(format), g_productShortName, g_productShortName);
}

void gf_forgetReferenceDataRead()
{
    lf_referenceDataRead = false;
}

void gf_startUpSteps()
{
    lf_startUpSteps();
}

void gf_prepareDataFolders()
{
    lf_prepareDataFolders();
}

void gf_startUpThreadBody()
{
    platform::gf_nameThisThread("main-loop");
    lf_startUpQORV();
}

} // namespace jvt
