#pragma once
// The simulator stand-in's world behind SimStandin (sim_standin.h): its
// state and the helpers its calls share. Only the stand-in's own files
// include this. Every helper runs with the world lock held.
#include "platform/simconnect/sim_message_queue.h"
#include "platform/simconnect/sim_standin.h"
#include "platform/simconnect/sim_trace.h"
#include "platform/simconnect/sim_variables.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jvt::platform {

inline constexpr double g_simDegToRad = std::numbers::pi / 180.0;
inline constexpr std::size_t g_simMaxAtcIdLength = 31;
inline constexpr double g_simOnGroundToleranceFt = 1.0;

// Empties a list and gives its memory back (assigning {} keeps the capacity).
template <typename T>
void gf_releaseSimList(std::vector<T>& list)
{
    std::vector<T>().swap(list);
}

// With a limit, a list that grew to twice it is cut back to its newest entries.
template <typename T>
void gf_trimSimList(std::vector<T>& list, std::size_t limit)
{
    if (limit > 0 && list.size() > 2 * limit)
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(limit));
}

struct SimDefinition {
    std::vector<SimVariableRef> vars;
    bool hasStringV = false;
    std::size_t fixedSize = 0;
};

struct SimPeriodicRequest {
    std::uint32_t requestId = 0;
    std::uint32_t defineId = 0;
    std::uint32_t objectId = 0; // the actual id (the user's id for object 0)
    SimPeriod period = SimPeriod::Never;
};

struct SimSession {
    std::uint32_t id = 0;
    std::string name;
    bool open = true;
    bool quitDelivered = false;
    SimMessageQueue records;
    WaitEvent* event = nullptr;   // the client's, raised when a record is queued
    std::uint32_t packetCounter = 0;
    std::uint32_t lastPacket = 0;
    std::map<std::uint32_t, std::string> subscriptions; // client event id -> system event
    std::map<std::uint32_t, SimDefinition> definitions;
    std::map<std::uint32_t, std::string> mappedEvents;  // client event id -> simulator event
    std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, bool>>> groups;
    std::map<std::uint32_t, std::uint32_t> groupPriorities;
    std::map<std::uint32_t, SimPeriodicRequest> periodic; // by request id
};

// A call as the call log keeps it: the name is the call's own literal and
// the ids sit inline, so that logging a call takes no memory of its own.
struct SimLoggedCall {
    static constexpr std::size_t maxIds = 6;
    const char* call = "";
    std::array<std::int64_t, maxIds> ids{};
    std::size_t idCount = 0;
    std::string text;
    HRESULT result = S_OK;
    std::uint32_t packetId = 0;
    std::uint32_t session = 0;

    void setIds(std::initializer_list<std::int64_t> list);
    SimCallRecord record() const;
};

// A record queued for a later world time.
struct SimTimedRecord {
    std::uint32_t session = 0;
    SimRecord record;
};

struct SimStandin::Impl {
    mutable std::mutex mutex;
    SimScenario scenario;

    // world time in microseconds, and what falls due next
    std::int64_t nowUs = 0;
    // Real-time mode: the clock reading of world time 0 (the ticker and every
    // call move the world on to it).
    std::optional<std::chrono::steady_clock::time_point> realTimeStart;
    // frame k after the base falls at frameBaseUs + k / frameRate seconds
    std::int64_t frameBaseUs = 0;
    std::int64_t frameIndex = 1;
    std::int64_t nextSecondUs = 1'000'000;
    std::optional<std::int64_t> startAtUs;
    std::optional<std::int64_t> quitAtUs;
    std::multimap<std::int64_t, SimTimedRecord> timed;
    std::uint64_t frames = 0;
    std::uint64_t positionSequence = 0;

    bool started = true;
    bool running = true;
    bool quitState = false;
    double frameRate = 30;
    std::int64_t zuluEpochAtZero = 0;

    SimUserAircraft user;
    std::function<double(double, double)> groundElevation;
    std::map<std::uint32_t, SimObjectRecord> objects;
    std::map<std::uint32_t, std::optional<bool>> forcedGround;
    std::map<std::uint32_t, std::string> atcIdOverrides;
    std::map<std::string, std::pair<double, double>> staticCg;
    std::uint32_t nextObjectId = 1000;

    std::map<std::string, int> failingCalls;
    std::set<std::string> refusedTitles;
    std::set<std::string> helicopterTitles;
    std::int64_t objectAddedDelayUs = 0;
    std::int64_t byTypeDelayUs = 0;

    std::map<std::uint32_t, std::unique_ptr<SimSession>> sessions;
    std::uint32_t nextSessionId = 1;

    // The calls in order; with a record limit a ring of that many, the
    // oldest at callLogStart.
    std::vector<SimLoggedCall> callLog;
    std::size_t callLogStart = 0;
    std::vector<std::string> violations;
    std::size_t recordLimit = 0;
    // With a record limit (real time) a removed object keeps no history, and
    // only the last removed objects are kept at all: changing traffic must
    // not make the world grow.
    static constexpr std::size_t keptRemovedObjects = 64;
    std::deque<std::uint32_t> removedOrder;
    // A removed object's position and event lists, emptied with their room
    // kept, go to the next object made (with a record limit): objects made
    // and removed all day long then take no new memory once as many as ever
    // flew at once have been made.
    static constexpr std::size_t keptSpareLists = 64;
    std::vector<std::vector<SimPositionSample>> sparePositions;
    std::vector<std::vector<SimClientEventSample>> spareEvents;
    // A new object's position and event lists, at their limit's size.
    void giveRecordLists(SimObjectRecord& obj);

    // The trace (QORV_SIM_TRACE). Written out every world second: in real
    // time by the ticker once it has let go of the world lock (traceDue),
    // else at once.
    std::shared_ptr<SimTrace> trace;
    bool traceDue = false;

    // ---- bookkeeping (sim_standin_world.cpp) ----
    void keepRemoved(SimObjectRecord& obj);
    void violation(std::string text);
    void logCall(SimLoggedCall rec);
    // Every logged call, oldest first.
    template <typename F>
    void forEachLoggedCall(F&& f) const
    {
        for (std::size_t i = 0; i < callLog.size(); ++i)
            f(callLog[(callLogStart + i) % callLog.size()]);
    }
    bool takeFailure(std::string_view call);
    SimSession* session(std::uint32_t id);
    void queue(SimSession& s, SimRecord r);
    void queueLater(SimSession& s, std::int64_t delayUs, SimRecord r);
    void queueException(SimSession& s, SimException e, std::uint32_t sendId, std::uint32_t index);
    // The session's definition; an unknown one is a violation and comes back
    // as an unrecognised-id exception (index: the argument at fault).
    const SimDefinition* knownDefinition(SimSession& s, std::uint32_t defineId, std::uint32_t packet,
                                         std::uint32_t index, const std::string& what);
    void sendSystemEvent(const char* name, std::uint32_t data);
    void sendAddRemove(const char* name, const SimObjectRecord& obj, std::int64_t delayUs);
    // An aircraft of the simulator's own traffic, from now on.
    SimObjectRecord& addForeign(const SimForeignAircraft& f);
    SimObjectRecord* liveObject(std::uint32_t id);
    double ground(double lat, double lon) const;
    std::pair<double, double> cgOf(const std::string& title) const;
    bool objectOnGround(const SimObjectRecord& obj) const;
    void traceUser();
    void setRunning(bool r);
    void quit();

    std::int64_t nowMs() const { return nowUs / 1000; }
    std::int64_t zuluEpoch() const { return zuluEpochAtZero + nowUs / 1'000'000; }

    // For every open session subscribed to the system event: its client id.
    template <typename F>
    void forSubscribers(const char* systemEvent, F&& f)
    {
        for (auto& [id, s] : sessions) {
            if (!s->open)
                continue;
            for (const auto& [eventId, name] : s->subscriptions)
                if (name == systemEvent)
                    f(*s, eventId);
        }
    }

    // ---- the data a client reads (sim_standin_values.cpp) ----
    // The value of a variable of the user (id == user id) or of an AI object, in base units.
    SimValue valueOf(const SimVariableRef& ref, std::uint32_t objectId) const;
    std::vector<std::byte> block(const SimDefinition& def, std::uint32_t objectId) const;
    SimRecord objectData(SimRecvId id, std::uint32_t requestId, std::uint32_t defineId, const SimDefinition& def,
                         std::uint32_t objectId, std::uint32_t entry, std::uint32_t outOf) const;
    void sendPeriodic(SimPeriod period);

    // ---- time (sim_standin_time.cpp) ----
    void frame();
    std::int64_t nextFrameUs() const;
    // The world time of the next thing due: a frame, a second, a delayed
    // record, the start or the quit.
    std::int64_t nextDueUs() const;
    // Real-time mode: world time now.
    std::int64_t realTimeNowUs() const;
    // Moves world time to target, handling everything due on the way in time order.
    void advanceTo(std::int64_t targetUs);

    // The frame: every client call goes through here.
    // A call on a closed session fails and is a violation; after a quit
    // only the close is still accepted.
    template <typename Body>
    HRESULT call(const char* name, std::uint32_t sessionId, std::initializer_list<std::int64_t> ids, std::string text,
                 Body&& body)
    {
        // In real time a call sees the world as it is now, not as the ticker
        // left it when it last woke.
        if (realTimeStart)
            advanceTo(realTimeNowUs());
        bool isClose = std::string_view(name) == "SimConnect_Close";
        SimLoggedCall rec;
        rec.call = name;
        rec.setIds(ids);
        rec.text = std::move(text);
        rec.result = E_FAIL;
        rec.session = sessionId;
        SimSession* s = session(sessionId);
        if (!s || !s->open) {
            violation(std::string(name) + " on a closed session");
        } else if (takeFailure(name) || (quitState && !isClose)) {
            // refused: the simulator is gone or told to fail this call
        } else {
            std::uint32_t packet = ++s->packetCounter;
            s->lastPacket = packet;
            rec.packetId = packet;
            rec.result = body(*s, packet);
        }
        HRESULT result = rec.result;
        logCall(std::move(rec));
        return result;
    }
};

} // namespace jvt::platform
