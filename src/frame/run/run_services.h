#pragma once
// What the start-up, the run step, the main loop and the exit ask of the
// other subsystems, gathered in one table so that the frame's steps can be
// driven one by one in tests (a test replaces an entry with a recorder) and
// so that each entry names the operation it stands for.
//
// The defaults are the program's own operations; where a subsystem has not
// been built yet, its entry is a step that logs once that it was skipped.
// The table is read by the frame's threads and replaced only by tests before
// they start the steps (ScopedRunServices).
#include "frame/util/geodesy.h"

#include <functional>
#include <optional>
#include <string>

namespace jvt {

struct Airport;

struct RunServices {
    // ---- start-up steps of other subsystems ----
    std::function<void()> findRealTrafficLicense;      // the service credential
    std::function<void()> checkForProgramUpdate;       // not after a restart
    std::function<void()> readReferenceData;           // reference data base and fixes, once per process
    std::function<void(bool scan)> scanLiveries;       // the livery scan driver (off: read the catalogue)
    std::function<void()> scanAddonAirports;           // the add-on airport scan driver
    std::function<void()> readAirports;                // the airports list

    // ---- traffic feed ----
    std::function<void()> setTrafficBox;
    std::function<void()> authenticate;                // throws when the service refuses the login
    std::function<bool()> sessionOpen;                 // the Weather Reader holds a login identifier
    std::function<void()> startWeatherReader;          // a detached thread
    std::function<void()> startTrafficReader;          // a detached thread
    std::function<void(const LatLon&)> setReaderUserPosition;
    std::function<double()> lastRecordTime;            // 0 until the first traffic record
    std::function<void()> updateReaderLamps;
    std::function<void()> startSeenCollection;         // the Traffic Reader notes live aircraft seen
    std::function<void()> stopReaders;                 // raise both readers' stop flags
    std::function<void()> deauthenticate;              // the logout
    std::function<void()> resetReaders;                // restart: both readers to their start values

    // ---- simulator link ----
    std::function<void()> startSimClient;              // replaces the link thread (a previous one is stopped and joined)
    std::function<void()> stopSimClient;               // asks the link thread to stop, no join
    std::function<bool()> requestUserOnGroundEverySecond; // false when the request failed
    std::function<void()> trafficPass;
    std::function<void()> processSimEvents;
    std::function<void()> enforceMaxLive;              // MAX_LIVE applied to the live aircraft (the window's edit)

    // ---- stands and parking ----
    std::function<bool()> readParkAirports;
    std::function<bool(bool checkStand, std::string& message)> checkParkAirports;
    std::function<void(int first)> staticParkingCheck;
    std::function<void(bool parkTrafficOnlyChanged)> parkingAdjustments;
    std::function<void()> freeUserStand;
    std::function<void()> removeStaticTwins;           // for every live aircraft in order
    std::function<void()> removeAllStatics;
    std::function<void()> flushStatic;
    std::function<bool()> parkStandFileLoaded;

    // ---- liveries ----
    std::function<void()> logMatchingSummary;
    std::function<void()> logNoMatchFound;

    // ---- options and window ----
    std::function<void()> autoRange;
    std::function<int(int minutes, bool quiet)> timeShift;
    std::function<void(int minutes)> showTimeShift;
    std::function<void(bool enable)> enableTimeShiftControls;
    std::function<void(const std::string& code, const LatLon& position)> setDestination;
    std::function<void()> enableParkControls;
    std::function<void()> lockParkingControls;
    std::function<void(unsigned message)> postToWindow;  // WM_APP+1 / WM_APP+2 to the main window
    std::function<int(int reason, int seconds)> requestExit; // the window's commands (a new install path)
};

// The table in force.
RunServices& gf_runServices();
// The program's own table (what gf_runServices() holds unless a test replaced it).
RunServices gf_defaultRunServices();

// Replaces the table for the life of a scope (tests); the previous one comes back.
class ScopedRunServices {
public:
    explicit ScopedRunServices(RunServices services);
    ~ScopedRunServices();
    ScopedRunServices(const ScopedRunServices&) = delete;
    ScopedRunServices& operator=(const ScopedRunServices&) = delete;

private:
    RunServices m_previous;
};


} // namespace jvt
