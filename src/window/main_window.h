#pragma once
// The main window's display model: one global object, g_mainWindow, that
// every subsystem writes its own fields into before it invalidates the band
// that shows them. The window thread repaints the whole client area from the
// model; only the invalidated band visibly changes.
//
// Threads: scalar fields are atomics (relaxed reads and writes are enough: a
// paint may show a value one repaint late, never a torn one). Text fields are
// SharedText: set() and get() copy under the field's own lock. statusText,
// errorText and statusSetAt belong to the status line (status_line.h) and are
// touched only under statusMutex.
//
// Writing a field, e.g. from the SimConnect thread:
//     g_mainWindow.userTitle.set(title);
//     g_mainWindow.simConnected = true;
//     g_mainWindow.invalidate(g_countersBand);
#include "frame/parameters/parameter.h"
#include "frame/util/folders.h"
#include "frame/util/shared_value.h"
#include "platform/ui/window_layer.h"
#include "window/window_paint.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

namespace jvt {

using platform::ui::Rect;
using platform::ui::Rgb;

// ---- colours ----
inline constexpr Rgb g_colourRed{255, 0, 0};
inline constexpr Rgb g_colourLightBlue{153, 204, 255};
inline constexpr Rgb g_colourBlack{0, 0, 0};
inline constexpr Rgb g_colourLime{50, 205, 50};
inline constexpr Rgb g_colourYellow{255, 255, 0};
inline constexpr Rgb g_colourWhite{255, 255, 255};
inline constexpr Rgb g_colourGrey{160, 160, 160};

// ---- band rectangles (client coordinates: left, top, right, bottom) ----
inline constexpr Rect g_titleBand{0, 0, 880, 28};
inline constexpr Rect g_countersBand{0, 28, 880, 112};
inline constexpr Rect g_optionsBand{0, 112, 880, 392};
inline constexpr Rect g_parkBand{0, 392, 880, 448};
inline constexpr Rect g_statusBand{0, 448, 880, 476};
inline constexpr Rect g_simBox{397, 30, 425, 112};
inline constexpr Rect g_rtBox{425, 30, 453, 112};

// The window's client area, titled with the program's short name. On the
// original platform the window was 880 x 516 outside, caption and borders
// included; here the client area is set directly, exactly as tall as the five
// bands, so nothing shows below the status band.
inline constexpr int g_windowWidth = 880;
inline constexpr int g_windowHeight = 476;
inline constexpr const char* g_productName = g_productShortName;

// Lamp values of trafficLamp and weatherLamp.
inline constexpr int g_lampOk = 1;
inline constexpr int g_lampWaiting = 2;
inline constexpr int g_lampOff = 3;

struct GridLine {
    int x1, y1, x2, y2;
};

// What the park band shows of the park airport and its stand file. The
// stands code owns these values on the main-loop thread and publishes a copy
// here whenever one of them changes (then invalidates g_parkBand).
struct ParkShown {
    std::string airportCode;      // g_parkAirport's code; empty = no park airport
    std::string airportName;      // its display name (Airport::name)
    std::string reservedStand;    // g_reservedStand; empty = none
    int rtTrafficWeek = 0;        // RT_traffic_week of the park stand file
};

class MainWindow {
public:
    MainWindow();
    virtual ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window on the calling (window) thread: waits for the
    // object to be constructed, reads the stored position from parameters.xml
    // (a stored bound is replaced by the default and saved), creates the
    // window with its controls and shows it. False when that fails. The
    // window must outlive its use here; release() before it goes away.
    bool create(platform::ui::Window& window);
    // Forgets the window (before it is destroyed).
    void release();
    // Saves the window position at the end (MAIN_WINDOW_X/Y, clamped; a bound
    // keeps the position read at start).
    void savePosition();
    // A position at a bound goes back to oldX / oldY (clamped) and is saved.
    void keepPosition(int oldX, int oldY);

    // Repaints a band (from any thread); nothing while there is no window.
    void invalidate(const Rect& band) const;
    // Posts an application message to the window (from any thread).
    void post(unsigned message) const;
    // Runs op on the window while holding it against release() (from any
    // thread); false (op not run) while there is no window. op must not call
    // release().
    bool withWindow(const std::function<void(platform::ui::Window&)>& op) const;
    // The window, or nullptr (the layer's Window; its setters work from any
    // thread). Window thread only: other threads use invalidate(), post() or
    // withWindow(), which cannot race release().
    platform::ui::Window* window() const { return m_window.load(); }

    // Draws the whole client area from the model (window thread).
    void paint(platform::ui::Painter& painter);

    // The bands of a paint, from a snapshot of the model (window_paint.cpp).
    static void paintCounters(const PaintView& view, platform::ui::Painter& painter);
    static void paintOptions(const PaintView& view, platform::ui::Painter& painter);
    static void paintParkStatus(const PaintView& view, platform::ui::Painter& painter);
    // A text with its top-left corner at (x, y). A text that is not valid
    // UTF-8 is not drawn; one log line says why.
    static void textOut(platform::ui::Painter& painter, int x, int y, const std::string& text, Rgb colour);
    // textOut in black when enabled, else in grey.
    static void textOutGreyed(platform::ui::Painter& painter, int x, int y, const std::string& text,
                              bool enabled);

    // The restart reset of the display model (the exit thread): texts empty,
    // counters 0, fits -1, lamps off; liveryCount, the folder counts,
    // shownParkPercentage, minutesToRenewal, allOrbxDone and reservedStandOk
    // keep their values. The status line is emptied too.
    void resetForRestart();

    // The park airport as shown (copied under a lock).
    void publishPark(ParkShown park);
    ParkShown park() const;

    // ---- position, kept in parameters.xml ----
    IntParameter& posX;   // MAIN_WINDOW_X, default 400, -30000..30000
    IntParameter& posY;   // MAIN_WINDOW_Y, default 20, -30000..30000

    // ---- the black grid lines of the options band ----
    static constexpr std::array<GridLine, 7> rowLines{{{0, 140, 880, 140},
                                                       {0, 168, 642, 168},
                                                       {0, 196, 642, 196},
                                                       {0, 224, 880, 224},
                                                       {0, 252, 642, 252},
                                                       {0, 280, 642, 280},
                                                       {0, 308, 880, 308}}};

    // ---- the status line (status_line.h); under statusMutex ----
    std::mutex statusMutex;
    std::string statusText;
    std::string errorText;
    std::atomic<int> statusSetAt{0};   // written under statusMutex
    std::atomic<int> statusClock{0};   // simulator seconds (main loop)

    // ---- texts ----
    SharedText userTitle;         // title of the user's aircraft
    SharedText parkAirportName;   // airport_name of the park stand file
    SharedText parkPublisher;     // publisher of that stand file
    SharedText qualityText;       // its quality, shown after "qf: "
    SharedText simulatorText;     // name and version of the connected simulator
    SharedText rtStatusText;      // account line of the traffic service
    SharedText userStand;         // stand the user's aircraft stands on

    // ---- numbers ----
    std::atomic<float> avgStaticFit{-1.0f};       // hours; negative = not known
    std::atomic<float> avgLiveParkedFit{-1.0f};   // hours; negative = not known
    std::atomic<std::int64_t> liveryCount{-1};    // below 1 = not known
    std::atomic<int> parkRowY{399};               // y of the first park-band row
    std::atomic<int> learnUpdates{0};
    std::atomic<int> liveCount{0};                // live aircraft in the sim not at a stand
    std::atomic<int> orbxAirportCount{0};
    std::atomic<int> thirdPartyAirportCount{0};
    std::atomic<int> wantedParkCount{0};
    std::atomic<int> shownParkPercentage{0};
    std::atomic<int> parkedLiveCount{0};
    std::atomic<int> parkedStaticCount{0};
    std::atomic<int> qnh{0};                      // hPa; 0 = none
    std::atomic<int> standCount{0};
    std::atomic<int> minutesToRenewal{0};

    // ---- flags ----
    std::atomic<bool> handmadeParkFile{false};
    std::atomic<bool> rtNotStarted{true};
    std::atomic<bool> rtAuthenticated{false};
    std::atomic<bool> parkAirportActive{false};
    std::atomic<bool> simConnected{false};
    std::atomic<bool> simRunning{false};
    std::atomic<bool> userModelKnown{true};
    std::atomic<bool> allOrbxDone{true};
    std::atomic<bool> softUsed{false};
    std::atomic<bool> reservedStandOk{false};
    std::atomic<bool> timeShiftEnabled{true};

    // ---- lamps: 1 ok, 2 waiting, 3 off ----
    std::atomic<int> trafficLamp{g_lampOff};
    std::atomic<int> weatherLamp{g_lampOff};

    // ---- shown values owned elsewhere, published here for the painter ----
    std::atomic<int> tbloCopies{0};              // g_tbloCopies of the last add-on airport scan

    // Set as the constructor's last step.
    std::atomic<bool> constructed{false};

private:
    std::atomic<platform::ui::Window*> m_window{nullptr};
    // Held shared while another thread uses the window, exclusively by
    // release(), so the window never goes away under a caller.
    mutable std::shared_mutex m_windowUse;
    mutable std::mutex m_parkMutex;
    ParkShown m_park;
};

extern MainWindow g_mainWindow;

// A static-parking calculation runs or positions are still to be placed: set
// when the parking controls are locked, cleared when they are unlocked.
extern std::atomic<bool> g_staticParkingBusy;

// Recounts the live, parked live and parked static aircraft and repaints the
// bands whose values changed (main loop, once per simulator second).
void gf_refreshCounters();

// The counts gf_refreshCounters stores; the function compares and repaints.
struct CounterValues {
    int live = 0;
    int parkedLive = 0;
    int parkedStatic = 0;
};
// Stores the counts that differ and gives the bands to repaint (plain logic).
enum class CounterBands { none = 0, counters = 1, park = 2, both = 3 };
CounterBands gf_applyCounters(MainWindow& model, const CounterValues& counts);

// Where gf_refreshCounters gets the counts: the live-aircraft and parking
// code registers its counting function (the main loop registers
// gf_countShownAircraft, frame/run/window_counters.h). Without one,
// gf_refreshCounters does nothing.
using CounterSource = CounterValues (*)();
void gf_setCounterSource(CounterSource source);

} // namespace jvt
