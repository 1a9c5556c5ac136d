/*
 * Runs the program's main window: creates it at the stored position, passes its callbacks on to
 * the option, painting, start-up and exit code, and holds the values it shows. Window callbacks
 * arrive at one handler object, which works on the global g_mainWindow. Code that changes a shown
 * value stores it and then invalidates the band concerned, and painting later reads the values
 * afresh. Calls to the window itself go through withWindow, whose shared lock keeps release from
 * clearing the pointer during a call.
 */
#include "window/main_window.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/parameter_store.h"
#include "frame/run/exit.h"
#include "frame/run/startup.h"
#include "frame/util/clock.h"
#include "window/option_commands.h"
#include "window/option_edits.h"
#include "window/status_line.h"
#include "window/window_paint.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <system_error>
#include <thread>

namespace jvt {

using platform::ui::ControlId;
using platform::ui::Painter;
using platform::ui::Window;

MainWindow g_mainWindow;
std::atomic<bool> g_staticParkingBusy{false};

namespace {

// Null until gf_setCounterSource is called; until then gf_refreshCounters does nothing.
std::atomic<CounterSource> s_counterSource{nullptr};

// Every control of the options band, in the order of creation, in its place.
void lf_createControls(Window& parent)
{
    ALL_INSTALL_PATH.createEdit(parent, 111, 1200);
    SCAN_LIVERIES.createWindow(parent, 5);
    LIG_AUTOMATIC.createWindow(parent, 217);
    LIG_PRIORITIZE.createWindow(parent, 323);
    SUPPRESS_STUB.createWindow(parent, 430);
    LOG.createWindow(parent, 652);
    ALWAYS_ON_TOP.createWindow(parent, 748);
    SCAN_AIRPORTS.createWindow(parent, 5);
    AFG_AUTOMATIC.createWindow(parent, 217);
    NAV_LIGHTS_WHILE_PARKED.createWindow(parent, 652);
    LEARN_SOFT.createWindow(parent, 748);
    MATCHING_DEPTH.createEdit(parent, 217, 24);
    LIGHT_AIRCRAFT.createWindow(parent, 323);
    HELICOPTERS.createWindow(parent, 430);
    HIGH_PERF_AIRCRAFT.createWindow(parent, 536);
    GUID_CHANGES.createWindow(parent, 748);
    LATERAL_RANGE.createEdit(parent, 217, 34);
    AUTO_RANGE.createWindow(parent, 323);
    AUTO_RANGE_ABOVE_HEIGHT.createEdit(parent, 455, 34);
    TIME_SHIFT_DAYS.createEdit(parent, 748, 30);
    COLLISION_USER_GND.createWindow(parent, 217);
    COLLISION_USER_AIR.createWindow(parent, 323);
    COLLISION_LIVE_PARKED_GND.createWindow(parent, 430);
    SIM_TIME.createWindow(parent, 652);
    TIME_SHIFT_HOURS.createEdit(parent, 748, 30);
    BLOCK_CALLSIGN.createEdit(parent, 217, 100);
    g_unblockButton.createWindow(parent, 323, 70);
    KEEP_SIM_TIME_PAR.createWindow(parent, 652);
    TIME_SHIFT_MINS.createEdit(parent, 748, 30);
    CUSTOM_MAX_PARK.createEdit(parent, 353, 34);
    MAX_LIVE.createEdit(parent, 601, 34);
    DESTINATION.createEdit(parent, 217, 50);
    AIRPORT_RANGE.createEdit(parent, 353, 34);
    AIRPORT_HEIGHT.createEdit(parent, 566, 50);
    PARK_FAKE.createWindow(parent, 5);
    WEEK.createWindow(parent, 71);
    PARK_SOFT.createWindow(parent, 151);
    parking_percentage.createEdit(parent, 323, 34);
    INITIAL_LOAD_ONLY.createWindow(parent, 430);
    MAX_FIT_FL.createEdit(parent, 566, 24);
    RT_PARKTRAFFIC_ONLY.createWindow(parent, 642);
    g_rereadButton.createWindow(parent, 758, 90);
    g_flushStaticButton.createWindow(parent, 758, 90);
    parent.invalidate(g_optionsBand);
}

// WM_COMMAND: the check box or push button whose id the command carries.
// True when the id is none of them.
bool lf_onCommand(Window& window, ControlId id)
{
    // An exception is logged here so that it does not leave the window callback. The false
    // returned then looks the same as a handled command.
    try {
        return gf_onOptionCommand(window, id);
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("command {} failed: {}", id, e.what()));
        return false;
    }
}

// Enter in an option's edit box (the edit consumes it).
void lf_onEditEnter(ControlId id)
{
    try {
        (void)gf_onEditEnter(id);
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("entry in box {} failed: {}", id, e.what()));
    }
}

// The window procedure: every callback runs on the window thread.
class lf_WndProc : public platform::ui::WindowHandler {
public:
    void onCreate(Window& window) override { lf_createControls(window); }

    void onPaint(Window& window, Painter& painter) override
    {
        (void)window;
        g_mainWindow.paint(painter);
    }

    void onClose(Window& window) override
    {
        (void)window;
        gf_showStatus(fmt::format("Close window button clicked, closing {} ...", g_productName), false);
        // Closing only requests the exit. The window stays until g_msgEnd arrives, which saves the
        // position and quits.
        gf_requestExit(g_exitUserClosedSim, 0);
    }

    void onCommand(Window& window, ControlId id) override
    {
        (void)lf_onCommand(window, id);
        window.invalidate(g_optionsBand);   // after every command, handled or not
    }

    void onEditEnter(Window& window, ControlId id) override
    {
        (void)window;
        lf_onEditEnter(id);
    }

    void onAppMessage(Window& window, unsigned message) override
    {
        if (message == platform::ui::g_msgStart) {
            try {
                // Start-up runs on its own thread so that the window keeps handling messages
                // meanwhile. It is detached, so nothing here waits for it to finish.
                std::thread(gf_startUpThreadBody).detach();
            } catch (const std::system_error& e) {
                gf_showError(fmt::format("the start-up thread could not be started: {}", e.what()));
            }
        } else if (message == platform::ui::g_msgEnd) {
            // The order matters: the position is read while the window still exists, and a failure
            // to save it is logged, so the log is closed after that and the window quits last.
            g_mainWindow.savePosition();
            gf_closeLog();
            window.quit(0);
        }
    }
};

// Holds no state of its own. It serves g_mainWindow, whichever MainWindow object create was called
// on.
lf_WndProc lf_wndProc;

// A stored position at a bound is replaced by the default and saved.
void lf_replaceBound(IntParameter& p)
{
    // A value on a bound cannot be told from one that was clamped to it, so both count as
    // unusable.
    if (p.value == p.minValue || p.value == p.maxValue) {
        p.setClamped(p.defaultValue);
        gf_saveIntParameter(p);
    }
}

} // namespace

MainWindow::MainWindow() : posX(MAIN_WINDOW_X), posY(MAIN_WINDOW_Y)
{
    // Set last, once the position parameters are built; create waits for this flag before it
    // touches them.
    constructed = true;
}

MainWindow::~MainWindow()
{
    m_window = nullptr;
}

// Returns false if the object is not constructed in time or the window cannot be created; m_window
// is then left as it was. A position that cannot be read is no failure, as the window opens with
// the values posX and posY hold.
bool MainWindow::create(Window& window)
{
    int checks = 0;
    while (!constructed) {
        // Up to 18 waits of 50 ms, so about 900 ms before giving up.
        if (++checks > 18)
            return false;
        gf_sleepMs(50);
    }

    try {
        std::lock_guard fileLock(gf_parametersFileMutex());
        pugi::xml_document document;
        const std::filesystem::path file = gf_parametersFile();
        if (!file.empty() && document.load_file(file.c_str())) {
            posX.readFromXml(document, false);
            posY.readFromXml(document, false);
            lf_replaceBound(posX);
            lf_replaceBound(posY);
        }
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("window position not read: {}", e.what()));
    }

    platform::ui::WindowSpec spec;
    spec.title = g_productName;
    spec.x = posX.value;
    spec.y = posY.value;
    spec.clientWidth = g_windowWidth;
    spec.clientHeight = g_windowHeight;
    if (!window.create(spec, lf_wndProc))
        return false;
    window.setControlBackground(g_colourLightBlue);
    // Stored only after creation succeeded; until then withWindow finds no window and reports
    // false.
    m_window = &window;
    window.show();
    window.invalidateAll();
    return true;
}

void MainWindow::release()
{
    gf_setParameterWindow(nullptr);
    // The exclusive lock waits for operations still running in withWindow. Once the pointer is
    // cleared, later ones find null and do nothing.
    std::unique_lock lock(m_windowUse);
    m_window = nullptr;
}

void MainWindow::savePosition()
{
    Window* w = m_window;
    if (w == nullptr)
        return;
    // The old values must be taken before setClamped overwrites them, since keepPosition may have
    // to put them back.
    const int oldX = posX.value;
    const int oldY = posY.value;
    const platform::ui::Point at = w->position();
    try {
        posX.setClamped(at.x);
        gf_saveIntParameter(posX);
        posY.setClamped(at.y);
        gf_saveIntParameter(posY);
        keepPosition(oldX, oldY);
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("window position not saved: {}", e.what()));
    }
}

// Puts back the earlier coordinate when the new one ended on a bound. Each axis is judged alone:
// if x was 200 and is now at its maximum, x returns to 200 while a valid new y is kept.
void MainWindow::keepPosition(int oldX, int oldY)
{
    if (posX.value == posX.minValue || posX.value == posX.maxValue) {
        posX.setClamped(oldX);
        gf_saveIntParameter(posX);
    }
    if (posY.value == posY.minValue || posY.value == posY.maxValue) {
        posY.setClamped(oldY);
        gf_saveIntParameter(posY);
    }
}

// Runs op under the shared lock, so several callers can use the window at once. False means there
// was no window and op did not run. op must not call release, which would wait for the lock op
// itself holds, nor invalidate or post, which would take it a second time.
bool MainWindow::withWindow(const std::function<void(Window&)>& op) const
{
    std::shared_lock lock(m_windowUse);
    Window* w = m_window.load();
    if (w == nullptr)
        return false;
    op(*w);
    return true;
}

void MainWindow::invalidate(const Rect& band) const
{
    withWindow([&band](Window& w) { w.invalidate(band); });
}

// Without a window the message is dropped, and the caller is not told.
void MainWindow::post(unsigned message) const
{
    withWindow([message](Window& w) { w.post(message); });
}

void MainWindow::paint(Painter& painter)
{
    // The class background: black under everything the bands do not cover.
    painter.fillRect(Rect{0, 0, g_windowWidth, g_windowHeight}, g_colourBlack);
    // The values are gathered into one view first, and the drawing works from that view.
    gf_paintView(gf_captureView(*this, m_window.load()), painter);
}

// Puts the shown values back to a starting state and repaints the whole window. The status texts
// and their times are reset under statusMutex, so a reader holding it never sees them half
// cleared; the rest is reset one by one.
void MainWindow::resetForRestart()
{
    {
        std::lock_guard lock(statusMutex);
        statusText.clear();
        errorText.clear();
        statusClock = 0;
        statusSetAt = 0;
    }
    for (SharedText* t : {&userTitle, &parkAirportName, &parkPublisher, &qualityText, &simulatorText,
                          &rtStatusText, &userStand})
        t->clear();
    for (std::atomic<int>* n : {&learnUpdates, &liveCount, &wantedParkCount, &parkedLiveCount,
                                &parkedStaticCount, &qnh, &standCount})
        *n = 0;
    // Negative, which keeps it apart from an average of 0.
    avgStaticFit = -1.0f;
    avgLiveParkedFit = -1.0f;
    rtNotStarted = true;
    userModelKnown = true;
    timeShiftEnabled = true;
    for (std::atomic<bool>* b : {&rtAuthenticated, &parkAirportActive, &simConnected, &simRunning,
                                 &handmadeParkFile, &softUsed})
        *b = false;
    trafficLamp = g_lampOff;
    weatherLamp = g_lampOff;
    invalidate(Rect{0, 0, g_windowWidth, g_windowHeight});
}

void MainWindow::publishPark(ParkShown park)
{
    {
        std::lock_guard lock(m_parkMutex);
        m_park = std::move(park);
    }
    // Called after the inner block has released m_parkMutex, so the lock is not held while the
    // window is used.
    invalidate(g_parkBand);
}

ParkShown MainWindow::park() const
{
    std::lock_guard lock(m_parkMutex);
    // Returns a copy made under the lock, so the caller can read it while publishPark replaces the
    // original.
    return m_park;
}

// Stores the counts that differ and returns the bands to repaint as combined bits. If live goes
// from 12 to 13 and the parked counts stay, only the counters bit is set; with no change the
// result is 0.
CounterBands gf_applyCounters(MainWindow& model, const CounterValues& counts)
{
    int bands = 0;
    if (counts.live != model.liveCount) {
        model.liveCount = counts.live;
        bands |= static_cast<int>(CounterBands::counters);
    }
    // Both parked counts belong to the park band, so a change in either one sets its bit.
    if (counts.parkedLive != model.parkedLiveCount || counts.parkedStatic != model.parkedStaticCount) {
        model.parkedLiveCount = counts.parkedLive;
        model.parkedStaticCount = counts.parkedStatic;
        bands |= static_cast<int>(CounterBands::park);
    }
    return static_cast<CounterBands>(bands);
}

void gf_setCounterSource(CounterSource source)
{
    s_counterSource = source;
}

void gf_refreshCounters()
{
    // Loaded once, so the null check and the call use the same function even if the source is
    // replaced in between.
    const CounterSource source = s_counterSource;
    if (source == nullptr)
        return;
    const int bands = static_cast<int>(gf_applyCounters(g_mainWindow, source()));
    if (bands & static_cast<int>(CounterBands::counters))
        g_mainWindow.invalidate(g_countersBand);
    if (bands & static_cast<int>(CounterBands::park))
        g_mainWindow.invalidate(g_parkBand);
}

} // namespace jvt
