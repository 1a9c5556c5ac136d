/*
 * Puts the global state of the feed, the simulator link and the window back to known values around
 * each test, so that tests sharing one process do not affect each other. The fixture builds its
 * world in a fixed order, resets the state inside it and undoes this at the end, resetting once
 * more while the world still exists. The small parser helpers turn a JSON tree into record fields
 * before parsing, which lets tests edit records as trees.
 */
#pragma once
// A scratch world for the traffic feed: application data and program folder
// in temporary folders, a log to read back, options at their defaults, a
// manual clock, and the readers, the intake and the window fields back at
// their start values.
#include "feed/credential.h"
#include "feed/rt_readers.h"
#include "feed/service_client.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/traffic_range.h"
#include "frame/run/exit.h"
#include "frame/run/run_flags.h"
#include "frame/util/clock.h"
#include "frame/util/folders.h"
#include "frame/util/week_time.h"
#include "simlink/qnh.h"
#include "simlink/sim_events.h"
#include "simlink/traffic_intake.h"
#include "simlink/user_state.h"
#include "stands/park_airports_state.h"
#include "support/paths.h"
#include "support/scratch_program.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace jvt::test {

// Dusseldorf: the real replies were recorded around it.
inline constexpr double g_eddlLat = 51.2895;
inline constexpr double g_eddlLon = 6.7668;

// The record parsers over records built as trees.
inline LiveParseResult parseLive(const Json& record, const LiveParseContext& context, LiveTrafficRecord& out)
{
    // The fields are filled before the parser sees them. An exception from either step reaches the
    // caller, and tests rely on that for records that are not arrays.
    RecordFields fields;
    gf_recordFieldsOf(record, fields);
    return gf_parseLiveRecord(fields, context, out);
}
inline ParkedDrop parseParked(std::string_view key, const Json& value, const ParkedParseContext& context,
                              ParkedTrafficRecord& out)
{
    RecordFields fields;
    gf_recordFieldsOf(value, fields);
    return gf_parseParkedRecord(key, fields, context, out);
}

// Global state added to the feed belongs in this list as well, or it carries over from one test to
// the next.
inline void resetFeedState()
{
    g_weatherReader.reset();
    g_weatherReader.stop = false;
    g_weatherReader.rrl = 2000;
    g_weatherReader.wrrl = 2000;
    g_weatherReader.lastQnh = 1013;
    g_weatherReader.weatherOk = false;
    g_weatherReader.lampShown = false;
    g_weatherReader.metarStation.clear();
    g_trafficReader.resetContents();
    g_trafficReader.rrl = 2000;
    g_trafficReader.wrrl = 2000;
    g_trafficReader.lampShown = false;
    g_trafficReader.parked.clear();
    g_trafficReader.dropCounts = {};
    g_seenCallsigns.clear();
    g_seenHexIds.clear();
    // An observer set by an earlier test may refer to that test's local objects, so it is removed
    // before the intake is cleared.
    gf_setIntakeObserver(nullptr);
    gf_clearTrafficIntake();
    gf_setMainLoopRunning(false);
    g_passCounter = 0;
    g_qnh = 1013;
    // Called for its side effect; the returned events are dropped.
    gf_takeSimEvents();
    g_rtLicense.clear();
    g_rtProfessional = false;
    g_readerError = false;
    g_trafficRangeNm = 40.0;
    g_autoRangeTenNm = false;
    g_parkAirportLoaded = false;
    gf_setParkAirport({});
    gf_setUserStandName({});
    UserAircraftState user;
    user.latitude = g_eddlLat;
    user.longitude = g_eddlLon;
    user.altitude = 147;
    gf_setUserState(user);
    // The reader holds its own copy of the position, which has to agree with the user state set
    // just above.
    g_trafficReader.setUserPosition({g_eddlLat, g_eddlLon});
    MainWindow& m = g_mainWindow;
    m.rtAuthenticated = false;
    m.rtStatusText.clear();
    // The window starts at 0 while the global QNH starts at 1013, so a test can tell whether the
    // window field was written.
    m.qnh = 0;
    m.trafficLamp = g_lampOff;
    m.weatherLamp = g_lampOff;
    gf_clearErrorLine();
    gf_clearStatus();
}

class FeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the scoped clock refers to the manual clock, which must exist first,
        // and the state is reset last, with folders and clock in place.
        m_world = std::make_unique<ScratchProgram>();
        resetAllOptions();
        m_clock = std::make_unique<ManualClock>();
        m_scopedClock = std::make_unique<ScopedClock>(*m_clock);
        resetFeedState();
    }

    void TearDown() override
    {
        // Resetting comes first, while folders and clock are still there. The scoped clock goes
        // before the manual clock it refers to, which lives until the fixture is destroyed.
        resetFeedState();
        m_scopedClock.reset();
        m_world.reset();
        ::unsetenv("QORV_RT_API_URL");
        resetAllOptions();
    }

    std::string logText() { return m_world->logText(); }
    std::vector<std::string> logLines()
    {
        std::istringstream in(logText());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // Removes the carriage return that getline leaves behind, so lines compare equal
            // whether they end in CRLF or LF.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    bool logHas(const std::string& text) { return logText().find(text) != std::string::npos; }

    std::filesystem::path appDataRoot() const { return m_world->appDataRoot(); }
    std::filesystem::path programDir() const { return m_world->programDir(); }
    ManualClock& clock() { return *m_clock; }

private:
    // Members are destroyed in reverse order, so even without TearDown the scoped clock would go
    // before the clock it refers to.
    std::unique_ptr<ScratchProgram> m_world;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ScopedClock> m_scopedClock;
};

inline Json readJsonFile(const std::filesystem::path& file)
{
    return Json::parse(readFile(file));
}

} // namespace jvt::test
