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
// Not thread-safe: the stand-in writes it under its world lock.
#include <cstdint>
#include <fstream>
#include <string>

namespace jvt::platform {

struct SimPose;

class SimTrace {
public:
    // Opens (replacing) the file; ok() tells whether that worked.
    explicit SimTrace(const std::string& path);
    ~SimTrace();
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
    void flush() { m_out.flush(); }

private:
    std::ofstream m_out;
};

} // namespace jvt::platform
