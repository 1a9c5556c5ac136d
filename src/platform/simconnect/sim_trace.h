#pragma once
// A trace of what the simulator stand-in was given, one JSON object per line:
// every AI object's creation, each position set on it, every client event and
// data write it got, its removal, and where the user's aircraft is. Written
// when QORV_SIM_TRACE names a file; tools/sim-trace-picture draws it.
//
// Lines ("t" is world time in ms, "sim" the simulator's zulu time in seconds
// since 1970):
//   {"kind":"user","t":..,"sim":..,"lat":..,"lon":..,"alt_ft":..,"on_ground":..}
//   {"kind":"create","t":..,"sim":..,"object":..,"type":"aircraft"|"helicopter",
//    "title":..,"tail":..,"lat":..,"lon":..,"alt_ft":..,"heading_deg":..}
//   {"kind":"position","t":..,"sim":..,"object":..,"lat":..,"lon":..,"alt_ft":..,
//    "heading_deg":..,"pitch_deg":..,"bank_deg":..,"on_ground":..,"gs_kt":..}
//   {"kind":"event","t":..,"sim":..,"object":..,"name":..,"data":..}
//   {"kind":"data","t":..,"sim":..,"object":..,"spoilers_pct":..,"throttle1_pct":..,"throttle2_pct":..}
//   {"kind":"remove","t":..,"sim":..,"object":..}
//
// Lines are noted in the order given and written out by flush(), which the
// stand-in calls once a simulator second: in real time from its own ticker,
// outside the world lock, so that the thread whose call set a position does
// not also format and write the line.
//
// Threads: any thread may note lines and flush; lines come out in the order
// they were noted.
#include "platform/simconnect/sim_standin.h"

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace jvt::platform {

class SimTrace {
public:
    // Opens (replacing) the file; ok() tells whether that worked.
    explicit SimTrace(const std::string& path);
    ~SimTrace();   // writes what is still noted
    SimTrace(const SimTrace&) = delete;
    SimTrace& operator=(const SimTrace&) = delete;

    bool ok() const { return m_out.good(); }
    void user(std::int64_t timeMs, std::int64_t simSeconds, double lat, double lon, double altFt, bool onGround);
    void create(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object, bool helicopter,
                const std::string& title, const std::string& tail, const SimPose& pose);
    void position(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object, const SimPose& pose,
                  bool onGround);
    void event(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object, const std::string& name,
               std::uint32_t data);
    void dataWrite(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object, double spoilersPercent,
                   double throttle1Percent, double throttle2Percent);
    void remove(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object);
    // Writes every line noted so far and flushes the file.
    void flush();

private:
    // A position is kept as given and formatted when written; the rarer
    // kinds are formatted when noted.
    struct Line {
        bool isPosition = false;
        std::int64_t timeMs = 0;
        std::int64_t simSeconds = 0;
        std::uint32_t object = 0;
        bool onGround = false;
        SimPose pose;
        std::string text;   // the whole line of the other kinds, newline included
    };
    void note(Line line);
    void noteText(std::string text);

    std::mutex m_writeMutex;   // taken before m_notedMutex
    std::ofstream m_out;
    std::mutex m_notedMutex;
    std::vector<Line> m_noted;
    std::vector<Line> m_spare;   // the last written batch, its room kept
};

} // namespace jvt::platform
