#pragma once
// A local stand-in of the traffic service: an HTTP server on a loopback
// address that answers the v4 API from a scenario, injects faults, checks
// what the program sends (fields, GUID, license, pace) and keeps a log of
// requests and violations for tests. It also serves a folder of files under
// "/download/" as the download site.
//
//   jvt::standin::RtStandIn standIn(jvt::standin::gf_loadScenario(file));
//   standIn.start();                       // port 0: any free port
//   ... point the program at standIn.baseUrl() ...
//   standIn.failNext(Endpoint::Traffic, 401);
//   EXPECT_TRUE(standIn.violations().empty());
//   standIn.stop();
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rt-standin/faults.h"
#include "rt-standin/pacing.h"
#include "rt-standin/scenario.h"
#include "rt-standin/tracks.h"

namespace httplib {
class Server;
}

namespace jvt::standin {

struct StandInOptions {
    std::string bindAddress = "127.0.0.1"; // loopback addresses only
    int port = 0;                          // 0 = any free port
    std::filesystem::path filesDir;        // served under "/download/" when set
    // Clocks: the real ones unless given (a test of the program passes its own
    // clock seam, so the pace is judged in the program's time).
    std::function<std::chrono::steady_clock::time_point()> steadyNow;
    std::function<std::chrono::system_clock::time_point()> systemNow;
    // One line per request and per violation (the program prints them). Called
    // with the stand-in's lock held: it must not call back into the stand-in.
    std::function<void(const std::string&)> logLine;
    // Seconds since 1970 at which the scripted tracks start; default: when start() ran.
    std::optional<double> trackEpoch;
    size_t maxRecords = 5000; // the request log keeps the newest this many
};

struct RequestRecord {
    int seq = 0;                     // 1, 2, ... in arrival order
    Endpoint endpoint = Endpoint::Unknown;
    std::string method;
    std::string path;
    std::string body;                // as received, the license masked
    std::vector<std::pair<std::string, std::string>> fields; // decoded, the license masked
    std::string guid;                // the GUID field as sent
    std::int64_t arrivalMs = 0;      // steady clock
    std::int64_t replyMs = 0;        // steady clock, when the reply left (after any delay)
    double systemTime = 0;           // seconds since 1970 at arrival
    std::optional<int> status;       // the integer "status" of the reply; nullopt when none
    std::string fault;               // the fault injected ("" = none)
    bool licenseAccepted = false;    // auth only
    std::vector<std::string> problems; // what was wrong with this request
    std::string reply;               // the reply body sent ("" when dropped)

    std::optional<std::string> field(const std::string& name) const;
};

struct Violation {
    int seq = 0; // the request it belongs to
    Endpoint endpoint = Endpoint::Unknown;
    std::string text;
};

class RtStandIn {
public:
    explicit RtStandIn(Scenario scenario, StandInOptions options = {});
    ~RtStandIn();
    RtStandIn(const RtStandIn&) = delete;
    RtStandIn& operator=(const RtStandIn&) = delete;

    // Binds and starts serving; throws std::runtime_error when it cannot.
    void start();
    // Stops serving; replies held back by a slow fault are cut short. Safe to call twice.
    void stop();
    bool running() const;
    int port() const;
    std::string baseUrl() const; // "http://127.0.0.1:PORT"

    // Faults at run time.
    void addFault(const Fault& fault);
    void failNext(Endpoint endpoint, int status, int count = 1);
    void clearFaults();

    // Scenario changes at run time.
    void setRateLimits(std::optional<int> rrl, std::optional<int> wrrl);
    void setQnh(const Json& qnh);
    void setReply(Endpoint endpoint, const Json& reply);
    void clearReply(Endpoint endpoint);
    void setTracks(std::vector<ScriptedTrack> tracks);
    void setParked(std::vector<ScriptedParked> parked);
    void setLicense(std::string license);

    // What the program sent.
    std::vector<RequestRecord> requests() const;
    std::vector<RequestRecord> requests(Endpoint endpoint) const;
    std::vector<Violation> violations() const;
    void clearRecords();
    // Waits (real time, at most `timeout`) until `count` requests have arrived in all.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
    std::string currentGuid() const; // the GUID of the last login; empty after a logout
    double trackEpoch() const;

    // The answer to one request, as the HTTP layer sends it.
    struct Reply {
        int httpStatus = 200;
        std::string body;
        bool drop = false; // close the connection after the headers
        int delayMs = 0;
        int seq = 0;
        Endpoint endpoint = Endpoint::Unknown;
        ReplyPace pace; // what the reply tells the program about the pace
    };
    // Decides the reply to one request and records it; the HTTP handler calls
    // it, then waits out the delay and calls finishReply. Usable without HTTP.
    Reply handle(const std::string& method, const std::string& path, const std::string& body,
                 const std::string& contentType);
    void finishReply(const Reply& reply);

private:
    std::int64_t steadyMs() const;
    double systemSeconds() const;
    std::string newGuid();
    void recordViolation(RequestRecord& record, const std::string& text);
    RequestRecord* findRecord(int seq);
    void log(const std::string& line) const;
    bool waitDelay(int ms);

    Scenario m_scenario;
    StandInOptions m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_running = false;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestCv;
    FaultQueue m_faults;
    PacingTracker m_pacing;
    std::string m_guid;
    std::string m_serverName;
    double m_trackEpoch = 0;
    int m_seq = 0;
    std::deque<RequestRecord> m_requests;
    std::vector<Violation> m_violations;
    std::uint64_t m_guidCounter = 0;

    std::mutex m_stopMutex;
    std::condition_variable m_stopCv;
    bool m_stopping = false;
};

// True for the loopback addresses the stand-in may bind.
bool gf_isLoopbackAddress(const std::string& address);

} // namespace jvt::standin
