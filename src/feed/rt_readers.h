#pragma once
// The two service readers: the weather reader (login, nearest METAR station,
// weather and QNH) and the traffic reader (buffered, live and parked traffic,
// logout), each one static object for the whole run.
//
// Every periodic step is a member a test can call once (one nearest-METAR and
// weather cycle, one live poll); the loops only add the pauses and the stop
// flag. Values another thread writes while a reader runs are atomics or sit
// behind the reader's own lock (box, user position, airport elevation, seen
// sets).
#include "feed/json_access.h"
#include "feed/live_record.h"
#include "feed/parked_record.h"
#include "feed/traffic_records.h"
#include "frame/util/geodesy.h"
#include "frame/util/shared_value.h"
#include "platform/system/wait_event.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace jvt {

inline constexpr const char* g_softwareVersion = "10.4.3";
inline constexpr int g_defaultRateLimitMs = 2000;
// The service's rate limits are held to this range before a reader sleeps on
// them: never a busy loop, never a reader asleep for minutes.
inline constexpr int g_minRateLimitMs = 200;
inline constexpr int g_maxRateLimitMs = 30000;
int gf_clampRateLimit(int ms);
// The rate limit of a reply member: the integer held to the range, else 2000.
int gf_rateLimitOf(const Json& reply, const char* key);
int gf_rateLimitOf(std::optional<int> value);

// The seen sets hold at most this many entries each: nothing may take them
// over for a long time while a changing traffic keeps passing.
inline constexpr std::size_t g_maxSeenAircraft = 20000;

// The service's status of a request that ends a loop: absent status, no GUID,
// loop stopped.
inline constexpr int g_statusAbsent = 100;
inline constexpr int g_statusStopped = 9999;

// A reader's stop flag: set by the exit or the other reader, looked at by
// the reader's loop and its requests, and raising an event as it is set so
// that a reader pausing between two requests wakes at once instead of
// looking at the flag every few milliseconds.
class ReaderStop {
public:
    ReaderStop& operator=(bool value)
    {
        m_flag = value;
        if (value)
            m_raised.raise();
        return *this;
    }
    operator bool() const { return m_flag.load(); }
    // The flag itself, for a request that looks at it while under way.
    const std::atomic<bool>* flag() const { return &m_flag; }
    platform::WaitEvent& raised() const { return m_raised; }

private:
    std::atomic<bool> m_flag{false};
    mutable platform::WaitEvent m_raised;
};

class RtReader {
public:
    RtReader();
    virtual ~RtReader();
    RtReader(const RtReader&) = delete;
    RtReader& operator=(const RtReader&) = delete;

    // Clears guid, sessionReply and reply, toffset 0, stop false; rrl and
    // wrrl keep their values.
    void reset();

    // The GUID, copied under the reader's lock (read by other threads).
    std::string guidCopy() const;
    void setGuid(std::string guid);

    void* curlHandle = nullptr;   // the libcurl handle of the request under way
    std::string reply;
    std::atomic<int> toffset{0};
    std::atomic<int> rrl{g_defaultRateLimitMs};
    std::atomic<int> wrrl{g_defaultRateLimitMs};
    ReaderStop stop;
    std::string sessionReply;

protected:
    // Sleeps ms (program time); ends as soon as stop is set.
    void pause(int ms) const;

private:
    mutable std::mutex m_guidMutex;
    std::string m_guid;
};

class WeatherReader : public RtReader {
public:
    WeatherReader();

    // The login; true when it succeeded. On refusal status holds the code
    // (100 for a reply without status); on a transport failure it is left.
    bool authenticate(int& status);
    // The loop; always false; status is the ending status.
    bool run(int& status);
    // One cycle: nearest METAR, then the weather; false when the loop must end
    // (status then holds why).
    bool cycle(int& status);
    // One nearest-METAR request; true when a station was found.
    bool readNearestMetar(int& status);
    // One weather request: true when it succeeded; endLoop set when the
    // reply's status ends the reader.
    bool readWeather(int& status, bool& endLoop);

    std::atomic<bool> lampShown{false};
    std::string metarStation;
    std::atomic<int> lastQnh{1013};
    std::atomic<bool> weatherOk{false};
};

class TrafficReader : public RtReader {
public:
    TrafficReader();

    // The loop; always false; status is the ending status.
    bool run(int& status);
    // The buffered first query; true when the buffers were read.
    bool readBufferedTraffic(int& status);
    // One live query without the pause; false when its status ends the loop
    // (status then holds it).
    bool pollLiveTraffic(int& status);
    // The parked query of the park-airport box; true when answered.
    bool readParkedTraffic(int& status);
    // The logout.
    void deauthenticate();

    // Parses one record of a reply, read in place, into batch or drops it
    // (live overload), and one member of a parked reply into parked.
    void processLine(const RecordFields& record);
    void processLine(std::string_view key, const RecordFields& record);
    // Takes the snapshot of what the live filters read, once per reply.
    void refreshLiveContext();

    // Shared with the main-loop thread (copied under the reader's lock).
    TrafficBox box() const;
    void setBox(const TrafficBox& box);
    LatLon userPositionCopy() const;
    void setUserPosition(const LatLon& position);
    std::optional<double> airportElevationCopy() const;
    void setAirportElevation(std::optional<double> elevation);
    void setLastRecordTime(double time);
    // Moves the seen sets out (main-loop thread).
    void takeSeen(std::set<std::string>& callsigns, std::set<int>& hexIds);
    // Empties the reader's objects for a restart (exit thread).
    void resetContents();

    std::atomic<bool> lampShown{false};
    std::vector<ParkedTrafficRecord> parked;
    ParkedTrafficRecord parkedRecord;
    TrafficBox parkedBox;
    std::string parkedReply;
    void* parkedCurl = nullptr;
    LiveTrafficRecord liveRecord;
    std::vector<LiveTrafficRecord> batch;
    LatLon boxCentre;
    double boxRange = -1.0;
    std::atomic<double> lastRecordTime{0.0};
    std::atomic<int> qnh{1013};
    std::atomic<std::int64_t> recordCount{0};
    std::atomic<bool> collectSeen{false};
    BlockedCallsignState blockState;
    // Drop counts of the live records since start (diagnostics and tests).
    std::array<std::int64_t, 12> dropCounts{};

private:
    SharedValue<TrafficBox> m_liveBox;
    SharedValue<LatLon> m_userPosition;
    SharedValue<std::optional<double>> m_airportElevation;
    std::mutex m_seenMutex;
    std::set<std::string> m_seenCallsigns;
    std::set<int> m_seenHexIds;
    LiveParseContext m_context;
    ParkedParseContext m_parkedContext;
    // The readers of the live and buffered replies (reader thread) and of the
    // parked ones (main-loop thread); they keep their buffers between replies.
    TrafficReply m_reply;
    TrafficReply m_parkedReply;
};

extern WeatherReader g_weatherReader;
extern TrafficReader g_trafficReader;

// The login as the run step uses it: refusals 402, 404, 405 stand on the
// status line for 10 s and throw UserErrorException; 500 throws
// SysErrorException; other failures show why and leave no GUID. Copies the
// GUID into the traffic reader.
void gf_authenticateRt();

// Writes "{} connected" indented.
void gf_logConnected(std::string_view threadName);
// The UTC time text of now, in front of the lines of failed requests.
std::string gf_utcNowText();

// The body of a reader thread: counted, "{threadName} connected", its lamp on
// while run(status) runs; a status other than 9999 (or an exception) is
// logged with apiName ("Weather", "Traffic"), stops the other reader and is
// reported through gf_readerStopped (401 restarts).
void gf_runReaderThread(std::string_view threadName, std::string_view apiName, std::atomic<int>& lamp,
                        RtReader& otherReader, const std::function<void(int&)>& run);

// Start the detached reader threads (run step).
void gf_startWeatherReader();
void gf_startTrafficReader();

// The box around the user's position at the traffic range; gf_setTrafficBox
// applies it to the traffic reader unless the position is unknown or barely
// moved at the same range.
TrafficBox gf_trafficBoxAround(const LatLon& position, double rangeNm);
void gf_setTrafficBox();

// Seen sets: the main loop's copies, written by gf_publishSeenAircraft.
extern std::set<std::string> g_seenCallsigns;
extern std::set<int> g_seenHexIds;
void gf_publishSeenAircraft();

void gf_updateReaderLamps();
// The restart resets of the two readers (exit thread, after both ended).
void gf_resetWeatherReader();
void gf_resetTrafficReader();

// The parked query around the park airport (main-loop thread): true when
// answered and g_trafficReader.parked holds the result, youngest first;
// throws SysErrorException for 400 and 403.
bool gf_readParkedTraffic();
// The 3 nm box around a position.
TrafficBox gf_parkedBoxAround(const LatLon& position);

} // namespace jvt
