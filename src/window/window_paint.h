#pragma once
// Painting of the main window: plain functions from a snapshot of everything
// the bands show (PaintView) to painter calls, so a table of cases can check
// texts, positions and colours without a window.
#include "platform/ui/window_layer.h"

#include <cstdint>
#include <string>

namespace jvt {

class MainWindow;

// The option values the captions and the park band read.
struct OptionsView {
    bool alwaysOnTop = false;
    bool guidChanges = true;
    bool scanLiveries = false;
    bool scanAirports = false;
    bool suppressStub = false;
    bool autoRange = false;
    bool initialLoadOnly = false;
    bool parkTrafficOnly = false;
    bool week = false;
    int timeShiftDays = 0;
    int timeShiftHours = 0;
    int timeShiftMins = 0;
    int customMaxPark = -1;
    int customMaxParkDefault = -1;
    int maxLive = -1;
    int maxLiveDefault = -1;
    // Whether the three optional-aircraft check boxes are enabled.
    bool lightAircraftEnabled = true;
    bool helicoptersEnabled = true;
    bool highPerfEnabled = true;
};

// Everything one paint shows, copied from the display model and the
// program's state at the start of the paint.
struct PaintView {
    std::string versionText;        // "1.2.3"
    // status band
    std::string statusText;
    std::string errorText;
    // counters band
    bool simConnected = false;
    bool simRunning = false;
    bool userModelKnown = true;
    std::string simulatorText;
    std::string userStand;
    std::string userTitle;
    std::int64_t liveryCount = -1;
    int orbxAirportCount = 0;
    bool allOrbxDone = true;
    int thirdPartyAirportCount = 0;
    bool rtNotStarted = true;
    bool rtAuthenticated = false;
    std::string rtStatusText;
    int weatherLamp = 3;
    int trafficLamp = 3;
    int qnh = 0;
    int liveCount = 0;
    // options band
    OptionsView options;
    bool timeShiftEnabled = true;
    int minutesToRenewal = 0;
    bool staticParkingBusy = false;
    bool parkFileLoaded = false;
    int tbloCopies = 0;
    std::string tbloFolder = "TBLO";
    // park band
    std::string parkAirportCode;
    std::string parkAirportDisplayName;
    bool parkAirportActive = false;
    std::string parkAirportName;
    std::string parkPublisher;
    bool handmadeParkFile = false;
    int rtTrafficWeek = 0;
    bool softUsed = false;
    std::string qualityText;
    std::string reservedStand;
    bool reservedStandOk = false;
    int learnUpdates = 0;
    int parkRowY = 399;
    int standCount = 0;
    int parkedLiveCount = 0;
    float avgLiveParkedFit = -1.0f;
    int wantedParkCount = 0;
    int parkedStaticCount = 0;
    float avgStaticFit = -1.0f;
    int shownParkPercentage = 0;
};

// The fixed notice line of the title band.
inline constexpr const char* g_titleNotice = "Live traffic from RealTraffic";

// A snapshot of the display model, the option values and the shared state
// (the window's control states through `window`, which may be null).
PaintView gf_captureView(const MainWindow& model, const platform::ui::Window* window);

// The whole client area, in the order of the bands (the bands themselves are
// MainWindow::paintCounters, paintOptions and paintParkStatus).
void gf_paintView(const PaintView& view, platform::ui::Painter& painter);

} // namespace jvt
