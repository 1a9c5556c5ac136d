#pragma once
// The simulator stand-in behind the SimConnect-shaped layer: one world (the
// user's aircraft, AI objects, running state, simulator time) and the client
// sessions opened on it.
//
// Time: in stepped mode the world's time moves only by advance(); in
// real-time mode a ticker thread moves it with the steady clock. Moving time
// queues the frames, the per-second replies and the delayed records that fall
// due; SimConnect_CallDispatch then hands them to the client.
//
// It records what the client did: the ordered call log (every call but
// SimConnect_CallDispatch, which runs whenever records wait), per AI object its
// creation, every position and client event it was given, its releases,
// flight plans and removal, and a list of violations (calls on a closed
// session, wrong data sizes, unknown ids, definitions or names) that tests
// expect to stay empty.
//
// Thread-safe: one lock guards the world; it is never held while a dispatch
// procedure runs.
#include "platform/simconnect/sim_scenario.h"
#include "platform/simconnect/simconnect.h"
#include "platform/system/wait_event.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace jvt::platform {

enum class SimClockMode { Stepped, RealTime };

// Lights in the order of the light events.
enum class SimLight { Nav, Beacon, Landing, Taxi, Strobes, Logo, Cabin };
inline constexpr int g_simLightCount = 7;

struct SimPose {
    double latitude = 0;     // degrees
    double longitude = 0;    // degrees
    double altitudeFt = 0;
    double pitchRad = 0;
    double bankRad = 0;
    double headingRad = 0;
    double verticalSpeedFps = 0;
    double trueAirspeedKt = 0;
    double groundSpeedKt = 0;
};

// One position set given to an object.
struct SimPositionSample {
    std::uint64_t frame = 0;   // world frame counter at the call
    std::int64_t timeMs = 0;   // world time at the call
    std::uint64_t sequence = 0; // over all objects, in call order
    SimPose pose;
};

struct SimClientEventSample {
    std::uint64_t frame = 0;
    std::int64_t timeMs = 0;
    std::string name;          // the simulator event, e.g. "GEAR_SET"
    std::uint32_t eventId = 0; // the client's id
    std::uint32_t data = 0;
};

// A write of the spoiler and throttle definition.
struct SimControlWrite {
    std::uint64_t frame = 0;
    std::int64_t timeMs = 0;
    double spoilersPercent = 0;
    double throttle1Percent = 0;
    double throttle2Percent = 0;
};

struct SimFlightPlanSample {
    std::uint64_t frame = 0;
    std::string path;
    std::string text;          // the file as read at the call
};

// An object's state derived from what it was sent.
struct SimObjectState {
    std::array<bool, g_simLightCount> lights{};
    bool gearDown = true;
    std::uint32_t flaps = 0;
    std::uint32_t spoilers = 0;
    std::uint32_t throttle = 0;
    double throttlePercent[4] = {0, 0, 0, 0};
    double spoilersPercent = 0;
    bool enginesRunning = false;
    bool freezeLatLon = false;
    bool freezeAltitude = false;
    bool freezeAttitude = false;
    bool released = false;
    bool lightOn(SimLight light) const { return lights[static_cast<int>(light)]; }
};

struct SimObjectRecord {
    std::uint32_t objectId = 0;
    bool ours = true;                 // created by a client (false: the simulator's own traffic)
    SimObjectType type = SimObjectType::Aircraft;
    std::string title;
    std::string atcId;                // the tail number given, cut to 31 characters
    SIMCONNECT_DATA_INITPOSITION initPosition;
    std::uint32_t createSendId = 0;
    std::uint32_t createRequestId = 0;
    std::uint64_t createFrame = 0;
    std::int64_t createTimeMs = 0;
    SimPose pose;
    SimObjectState state;
    std::vector<SimPositionSample> positions;
    std::vector<SimClientEventSample> events;
    std::vector<SimControlWrite> controlWrites;
    std::vector<SimFlightPlanSample> flightPlans;
    std::vector<std::uint64_t> releaseFrames;
    bool removed = false;
    std::uint64_t removeFrame = 0;
    std::int64_t removeTimeMs = 0;
};

// One call as the client made it.
struct SimCallRecord {
    std::string call;                 // "SimConnect_SubscribeToSystemEvent"
    std::vector<std::int64_t> ids;    // the numeric arguments that identify (ids, object, period)
    std::string text;                 // the name argument (event name, variable, title), or ""
    HRESULT result = S_OK;
    std::uint32_t packetId = 0;       // 0 when the call was not sent
    std::uint32_t session = 0;
    // "SimConnect_SubscribeToSystemEvent 201 Sim": the call's name, its ids
    // joined by blanks, then the text when there is one.
    std::string describe() const;
};

class SimStandin {
public:
    explicit SimStandin(SimScenario scenario = gf_defaultSimScenario(),
                        SimClockMode mode = SimClockMode::Stepped);
    ~SimStandin();
    SimStandin(const SimStandin&) = delete;
    SimStandin& operator=(const SimStandin&) = delete;

    SimClockMode mode() const { return m_mode; }

    // ---- time ----
    // Stepped mode: moves world time on and queues what falls due.
    void advance(std::chrono::milliseconds duration);
    std::int64_t nowMs() const;
    std::uint64_t frameCount() const;

    // ---- the world (test control; also used by the scenario) ----
    void setStarted(bool started);           // open fails while false
    bool started() const;
    void setRunning(bool running);           // "Sim" event 1/0 to subscribers
    bool running() const;
    void setFrameRate(double framesPerSecond);
    void setUser(const SimUserAircraft& user);
    SimUserAircraft user() const;
    void setUserPosition(double latitude, double longitude, double altitudeFt);
    void setGroundElevation(std::function<double(double latitude, double longitude)> elevationFt);
    void setZuluEpoch(std::int64_t secondsSince1970); // at the current world time
    void quit();                             // quit record to every session; open fails from then on
    void positionChanged();                  // "PositionChanged" event
    void flightLoaded(const std::string& fileName, bool alsoAsPlainEvent = false);
    void sendException(SimException exception, std::uint32_t sendId = 0, std::uint32_t index = SIMCONNECT_UNUSED);
    // The simulator's own traffic; announced with "ObjectAdded". Returns its id.
    std::uint32_t addForeignAircraft(const SimForeignAircraft& aircraft);

    // ---- objects ----
    void setStaticCg(const std::string& title, double cgFt, double pitchRad); // default 10 ft, 0 rad
    void forceOnGround(std::uint32_t objectId, std::optional<bool> onGround);
    // The ATC id the by-type replies give (blank or altered); nullopt restores it.
    void setAtcIdOverride(std::uint32_t objectId, std::optional<std::string> atcId);
    void setObjectPose(std::uint32_t objectId, const SimPose& pose);

    // ---- failure injection ----
    void failNextCalls(const std::string& call, int count); // e.g. "SimConnect_AICreateNonATCAircraft"
    void refuseTitle(const std::string& title);
    void setHelicopterTitle(const std::string& title);
    void setObjectLimit(std::uint32_t limit);
    void setObjectAddedDelay(std::chrono::milliseconds delay);
    void setByTypeDelay(std::chrono::milliseconds delay);
    void setApplicationName(const std::string& name);

    // ---- what was recorded ----
    std::vector<SimCallRecord> callLog() const;
    std::vector<std::string> callLogLines() const;            // describe() of each call
    void clearCallLog();
    std::vector<std::string> violations() const;
    std::vector<SimObjectRecord> objects() const;             // every AI object, removed ones too, by id
    std::optional<SimObjectRecord> object(std::uint32_t objectId) const;
    std::optional<SimObjectRecord> objectByTail(const std::string& atcId) const; // the newest with that id
    std::size_t liveObjectCount() const;                      // AI objects not removed
    std::size_t pendingRecordCount() const;                   // records waiting for dispatch, all sessions
    std::size_t openSessionCount() const;
    // Writes a trace of what the stand-in is given to the file (sim_trace.h);
    // false when it cannot be opened.
    bool setTraceFile(const std::string& path);
    // At most this many entries are kept per list (oldest dropped; real-time
    // mode: 200); a removed object then keeps no history, and only the last
    // 64 removed objects are kept.
    void setRecordLimit(std::size_t limit);

    // ---- the client's side: the layer's calls (simconnect.cpp) land here ----
    // `event` (may be nullptr) is raised whenever a record is queued for the
    // session, until it closes.
    HRESULT clientOpen(const std::string& name, std::uint32_t& session, WaitEvent* event = nullptr);
    HRESULT clientClose(std::uint32_t session);
    HRESULT clientDispatch(std::uint32_t session, SimDispatchProc proc, void* context);
    HRESULT clientSubscribe(std::uint32_t session, std::uint32_t eventId, const std::string& name);
    HRESULT clientUnsubscribe(std::uint32_t session, std::uint32_t eventId);
    HRESULT clientAddToDefinition(std::uint32_t session, std::uint32_t defineId, const std::string& datum,
                                  const std::string& units, SimDatumType type, std::uint32_t datumId);
    HRESULT clientClearDefinition(std::uint32_t session, std::uint32_t defineId);
    HRESULT clientRequestData(std::uint32_t session, std::uint32_t requestId, std::uint32_t defineId,
                              std::uint32_t objectId, SimPeriod period);
    HRESULT clientRequestDataByType(std::uint32_t session, std::uint32_t requestId, std::uint32_t defineId,
                                    std::uint32_t radiusMeters, SimObjectType type);
    HRESULT clientSetData(std::uint32_t session, std::uint32_t defineId, std::uint32_t objectId,
                          std::uint32_t arrayCount, std::uint32_t unitSize, const void* data);
    HRESULT clientMapEvent(std::uint32_t session, std::uint32_t eventId, const std::string& name);
    HRESULT clientTransmitEvent(std::uint32_t session, std::uint32_t objectId, std::uint32_t eventId,
                                std::uint32_t data, std::uint32_t groupId);
    HRESULT clientAddToGroup(std::uint32_t session, std::uint32_t groupId, std::uint32_t eventId, bool maskable);
    HRESULT clientSetGroupPriority(std::uint32_t session, std::uint32_t groupId, std::uint32_t priority);
    HRESULT clientCreateAi(std::uint32_t session, const std::string& title, const std::string& tail,
                           const SIMCONNECT_DATA_INITPOSITION& init, std::uint32_t requestId);
    HRESULT clientReleaseAi(std::uint32_t session, std::uint32_t objectId, std::uint32_t requestId);
    HRESULT clientSetFlightPlan(std::uint32_t session, std::uint32_t objectId, const std::string& path,
                                std::uint32_t requestId);
    HRESULT clientRemoveAi(std::uint32_t session, std::uint32_t objectId, std::uint32_t requestId);
    HRESULT clientLastSentPacketId(std::uint32_t session, std::uint32_t& sendId);

private:
    struct Impl;
    void runTicker(std::stop_token stop);

    SimClockMode m_mode;
    std::unique_ptr<Impl> m_impl;
    std::jthread m_ticker;
};

// The stand-in that SimConnect_Open connects to. Installing replaces the
// previous one (its sessions then fail); nullptr uninstalls.
void gf_installSimStandin(std::shared_ptr<SimStandin> standin);
std::shared_ptr<SimStandin> gf_installedSimStandin();
// The program's: installs the real-time stand-in from QORV_SIM_SCENARIO
// (with a trace when QORV_SIM_TRACE names a file) unless one is installed
// already; returns the installed one.
std::shared_ptr<SimStandin> gf_installSimStandinFromEnvironment();

// Installs a stand-in for the life of a scope (tests).
class ScopedSimStandin {
public:
    explicit ScopedSimStandin(std::shared_ptr<SimStandin> standin) { gf_installSimStandin(std::move(standin)); }
    ~ScopedSimStandin() { gf_installSimStandin(nullptr); }
    ScopedSimStandin(const ScopedSimStandin&) = delete;
    ScopedSimStandin& operator=(const ScopedSimStandin&) = delete;
};

} // namespace jvt::platform
