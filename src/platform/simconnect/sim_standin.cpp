#include "platform/simconnect/sim_standin.h"

#include "frame/util/clock.h"
#include "platform/simconnect/sim_trace.h"
#include "platform/simconnect/sim_variables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

namespace jvt::platform {

namespace {

constexpr double lf_degToRad = std::numbers::pi / 180.0;
constexpr double lf_earthRadiusM = 6371008.8;
constexpr std::uint32_t lf_maxByTypeRadiusM = 200000;
constexpr double lf_onGroundToleranceFt = 1.0;
constexpr std::size_t lf_maxAtcIdLength = 31;

// A receive record in storage aligned for its doubles.
struct Record {
    std::vector<std::uint64_t> words;
    std::uint32_t size = 0;
    const SimRecv* recv() const { return reinterpret_cast<const SimRecv*>(words.data()); }
};

template <typename T>
Record lf_makeRecord(T fixed, SimRecvId id, const std::vector<std::byte>& extra = {})
{
    fixed.id = static_cast<std::uint32_t>(id);
    fixed.version = 1;
    fixed.size = static_cast<std::uint32_t>(sizeof(T) + extra.size());
    Record r;
    r.size = fixed.size;
    r.words.assign((r.size + 7) / 8, 0);
    std::memcpy(r.words.data(), &fixed, sizeof(T));
    if (!extra.empty())
        std::memcpy(reinterpret_cast<std::byte*>(r.words.data()) + sizeof(T), extra.data(), extra.size());
    return r;
}

std::string lf_upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Great-circle distance in metres (haversine).
double lf_distanceM(double lat1, double lon1, double lat2, double lon2)
{
    double p1 = lat1 * lf_degToRad, p2 = lat2 * lf_degToRad;
    double dp = p2 - p1, dl = (lon2 - lon1) * lf_degToRad;
    double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2 * lf_earthRadiusM * std::asin(std::min(1.0, std::sqrt(a)));
}

// The system events the stand-in knows, by their canonical spelling.
constexpr const char* lf_systemEvents[] = {"Sim",      "ObjectAdded", "ObjectRemoved", "Frame",  "PositionChanged",
                                           "FlightLoaded", "1sec",    "Pause",         "SimStart", "SimStop"};

// The simulator events a client may map, and what they change.
constexpr const char* lf_simEvents[] = {
    "NAV_LIGHTS_SET",    "BEACON_LIGHTS_SET", "LANDING_LIGHTS_SET", "TAXI_LIGHTS_SET",
    "STROBES_SET",       "LOGO_LIGHTS_SET",   "CABIN_LIGHTS_SET",   "ALL_LIGHTS_TOGGLE",
    "GEAR_SET",          "FLAPS_SET",         "SPOILERS_SET",       "THROTTLE_SET",
    "ENGINE_AUTO_START", "ENGINE_AUTO_SHUTDOWN", "FREEZE_LATITUDE_LONGITUDE_SET", "FREEZE_ALTITUDE_SET",
    "FREEZE_ATTITUDE_SET"};

std::optional<std::string> lf_canonicalSystemEvent(const std::string& name)
{
    std::string upper = lf_upper(name);
    for (const char* known : lf_systemEvents)
        if (lf_upper(known) == upper)
            return std::string(known);
    return std::nullopt;
}

// Applies a simulator event to an object's state.
void lf_applySimEvent(SimObjectState& state, const std::string& name, std::uint32_t data)
{
    static const std::pair<const char*, SimLight> lights[] = {
        {"NAV_LIGHTS_SET", SimLight::Nav},         {"BEACON_LIGHTS_SET", SimLight::Beacon},
        {"LANDING_LIGHTS_SET", SimLight::Landing}, {"TAXI_LIGHTS_SET", SimLight::Taxi},
        {"STROBES_SET", SimLight::Strobes},        {"LOGO_LIGHTS_SET", SimLight::Logo},
        {"CABIN_LIGHTS_SET", SimLight::Cabin}};
    for (const auto& [n, light] : lights)
        if (name == n) {
            state.lights[static_cast<int>(light)] = data != 0;
            return;
        }
    if (name == "ALL_LIGHTS_TOGGLE") {
        for (bool& on : state.lights)
            on = !on;
    } else if (name == "GEAR_SET") {
        state.gearDown = data != 0;
    } else if (name == "FLAPS_SET") {
        state.flaps = data;
    } else if (name == "SPOILERS_SET") {
        state.spoilers = data;
    } else if (name == "THROTTLE_SET") {
        state.throttle = data;
    } else if (name == "ENGINE_AUTO_START") {
        state.enginesRunning = true;
    } else if (name == "ENGINE_AUTO_SHUTDOWN") {
        state.enginesRunning = false;
    } else if (name == "FREEZE_LATITUDE_LONGITUDE_SET") {
        state.freezeLatLon = data != 0;
    } else if (name == "FREEZE_ALTITUDE_SET") {
        state.freezeAltitude = data != 0;
    } else if (name == "FREEZE_ATTITUDE_SET") {
        state.freezeAttitude = data != 0;
    }
}

std::int64_t lf_lightMask(const SimObjectState& state)
{
    static const std::int64_t bits[g_simLightCount] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x100, 0x200};
    std::int64_t mask = 0;
    for (int i = 0; i < g_simLightCount; ++i)
        if (state.lights[i])
            mask |= bits[i];
    return mask;
}

// Empties a list and gives its memory back (assigning {} keeps the capacity).
template <typename T>
void lf_release(std::vector<T>& list)
{
    std::vector<T>().swap(list);
}

template <typename T>
void lf_trim(std::vector<T>& list, std::size_t limit)
{
    if (limit > 0 && list.size() > 2 * limit)
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(limit));
}

struct Definition {
    std::vector<SimVariableRef> vars;
    bool hasStringV = false;
    std::size_t fixedSize = 0;
};

struct PeriodicRequest {
    std::uint32_t requestId = 0;
    std::uint32_t defineId = 0;
    std::uint32_t objectId = 0; // the actual id (the user's id for object 0)
    SimPeriod period = SimPeriod::Never;
};

struct Session {
    std::uint32_t id = 0;
    std::string name;
    bool open = true;
    bool quitDelivered = false;
    std::deque<Record> records;
    std::uint32_t packetCounter = 0;
    std::uint32_t lastPacket = 0;
    std::map<std::uint32_t, std::string> subscriptions; // client event id -> system event
    std::map<std::uint32_t, Definition> definitions;
    std::map<std::uint32_t, std::string> mappedEvents;  // client event id -> simulator event
    std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, bool>>> groups;
    std::map<std::uint32_t, std::uint32_t> groupPriorities;
    std::map<std::uint32_t, PeriodicRequest> periodic;  // by request id
};

struct Timed {
    std::uint32_t session = 0;
    Record record;
};

} // namespace

std::string SimCallRecord::describe() const
{
    std::string out = call;
    for (auto id : ids)
        out += " " + std::to_string(id);
    if (!text.empty())
        out += " " + text;
    return out;
}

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
    std::multimap<std::int64_t, Timed> timed;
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

    std::map<std::uint32_t, std::unique_ptr<Session>> sessions;
    std::uint32_t nextSessionId = 1;

    std::deque<SimCallRecord> callLog;
    std::vector<std::string> violations;
    std::size_t recordLimit = 0;
    // With a record limit (real time) a removed object keeps no history, and
    // only the last removed objects are kept at all: changing traffic must
    // not make the world grow.
    static constexpr std::size_t keptRemovedObjects = 64;
    std::deque<std::uint32_t> removedOrder;
    void keepRemoved(SimObjectRecord& obj)
    {
        if (recordLimit == 0)
            return;
        lf_release(obj.positions);
        lf_release(obj.events);
        lf_release(obj.controlWrites);
        lf_release(obj.flightPlans);
        lf_release(obj.releaseFrames);
        removedOrder.push_back(obj.objectId);
        while (removedOrder.size() > keptRemovedObjects) {
            objects.erase(removedOrder.front());
            removedOrder.pop_front();
        }
    }

    // ---- helpers, all with the lock held ----

    void violation(std::string text)
    {
        violations.push_back(std::move(text));
        lf_trim(violations, recordLimit);
    }

    void logCall(SimCallRecord rec)
    {
        callLog.push_back(std::move(rec));
        if (recordLimit > 0)
            while (callLog.size() > recordLimit)
                callLog.pop_front();
    }

    bool takeFailure(const std::string& call)
    {
        auto it = failingCalls.find(call);
        if (it == failingCalls.end() || it->second <= 0)
            return false;
        --it->second;
        return true;
    }

    Session* session(std::uint32_t id)
    {
        auto it = sessions.find(id);
        return it == sessions.end() ? nullptr : it->second.get();
    }

    void queue(Session& s, Record r)
    {
        s.records.push_back(std::move(r));
        // a client that stopped dispatching must not make the world grow without end
        if (recordLimit > 0)
            while (s.records.size() > 50 * recordLimit)
                s.records.pop_front();
    }

    void queueLater(Session& s, std::int64_t delayUs, Record r)
    {
        if (delayUs <= 0)
            queue(s, std::move(r));
        else
            timed.emplace(nowUs + delayUs, Timed{s.id, std::move(r)});
    }

    void queueException(Session& s, SimException e, std::uint32_t sendId, std::uint32_t index)
    {
        SimRecvException x;
        x.exception = static_cast<std::uint32_t>(e);
        x.sendId = sendId;
        x.index = index;
        queue(s, lf_makeRecord(x, SimRecvId::Exception));
    }

    // The session's definition; an unknown one is a violation and comes back
    // as an unrecognised-id exception (index: the argument at fault).
    const Definition* knownDefinition(Session& s, std::uint32_t defineId, std::uint32_t packet, std::uint32_t index,
                                      const std::string& what)
    {
        auto it = s.definitions.find(defineId);
        if (it != s.definitions.end())
            return &it->second;
        violation(what + " of unknown definition " + std::to_string(defineId));
        queueException(s, SimException::UnrecognizedId, packet, index);
        return nullptr;
    }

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

    void sendSystemEvent(const char* name, std::uint32_t data)
    {
        forSubscribers(name, [&](Session& s, std::uint32_t eventId) {
            SimRecvEvent e;
            e.eventId = eventId;
            e.data = data;
            queue(s, lf_makeRecord(e, SimRecvId::Event));
        });
    }

    void sendAddRemove(const char* name, const SimObjectRecord& obj, std::int64_t delayUs)
    {
        forSubscribers(name, [&](Session& s, std::uint32_t eventId) {
            SimRecvEventObjectAddRemove e;
            e.eventId = eventId;
            e.data = obj.objectId;
            e.objectType = static_cast<std::uint32_t>(obj.type);
            queueLater(s, delayUs, lf_makeRecord(e, SimRecvId::EventObjectAddRemove));
        });
    }

    // An aircraft of the simulator's own traffic, from now on.
    SimObjectRecord& addForeign(const SimForeignAircraft& f)
    {
        SimObjectRecord obj;
        obj.objectId = nextObjectId++;
        obj.ours = false;
        obj.type = f.helicopter ? SimObjectType::Helicopter : SimObjectType::Aircraft;
        obj.title = f.title;
        obj.atcId = f.atcId.substr(0, lf_maxAtcIdLength);
        obj.pose.latitude = f.latitude;
        obj.pose.longitude = f.longitude;
        obj.pose.altitudeFt = f.altitudeFt;
        obj.pose.headingRad = f.headingRad;
        obj.createFrame = frames;
        obj.createTimeMs = nowMs();
        return objects[obj.objectId] = std::move(obj);
    }

    SimObjectRecord* liveObject(std::uint32_t id)
    {
        auto it = objects.find(id);
        if (it == objects.end() || it->second.removed)
            return nullptr;
        return &it->second;
    }

    std::int64_t nowMs() const { return nowUs / 1000; }

    double ground(double lat, double lon) const
    {
        return groundElevation ? groundElevation(lat, lon) : scenario.groundElevationFt;
    }

    std::pair<double, double> cgOf(const std::string& title) const
    {
        auto it = staticCg.find(title);
        return it == staticCg.end() ? std::pair<double, double>{10.0, 0.0} : it->second;
    }

    std::int64_t zuluEpoch() const { return zuluEpochAtZero + nowUs / 1'000'000; }

    // ---- the trace (QORV_SIM_TRACE) ----
    std::unique_ptr<SimTrace> trace;

    bool objectOnGround(const SimObjectRecord& obj) const
    {
        auto f = forcedGround.find(obj.objectId);
        if (f != forcedGround.end() && f->second)
            return *f->second;
        const double agl = obj.pose.altitudeFt - ground(obj.pose.latitude, obj.pose.longitude);
        return agl <= cgOf(obj.title).first + lf_onGroundToleranceFt;
    }
    void traceUser()
    {
        if (trace)
            trace->user(nowMs(), zuluEpoch(), user.latitude, user.longitude, user.altitudeFt, user.onGround);
    }

    // The value of a variable of the user (id == user id) or of an AI object, in base units.
    SimValue valueOf(const SimVariableRef& ref, std::uint32_t objectId) const
    {
        bool isUser = objectId == scenario.userObjectId;
        const SimObjectRecord* obj = nullptr;
        if (!isUser) {
            auto it = objects.find(objectId);
            if (it != objects.end())
                obj = &it->second;
        }
        SimPose pose;
        if (isUser) {
            pose.latitude = user.latitude;
            pose.longitude = user.longitude;
            pose.altitudeFt = user.altitudeFt;
            pose.pitchRad = user.pitchRad;
            pose.bankRad = user.bankRad;
            pose.headingRad = user.headingRad;
            pose.verticalSpeedFps = user.verticalSpeedFps;
            pose.trueAirspeedKt = user.trueAirspeedKt;
            pose.groundSpeedKt = user.groundSpeedKt;
        } else if (obj) {
            pose = obj->pose;
        }
        std::string title = isUser ? user.title : (obj ? obj->title : std::string());
        double groundFt = ground(pose.latitude, pose.longitude);
        double agl = pose.altitudeFt - groundFt;
        auto [cgFt, cgPitch] = cgOf(title);

        SimValue v;
        using namespace std::chrono;
        switch (ref.info.var) {
        case SimVar::PlaneLatitude: v.number = pose.latitude; break;
        case SimVar::PlaneLongitude: v.number = pose.longitude; break;
        case SimVar::PlanePitch: v.number = pose.pitchRad; break;
        case SimVar::PlaneBank: v.number = pose.bankRad; break;
        case SimVar::PlaneHeadingTrue: v.number = pose.headingRad; break;
        case SimVar::PlaneAltitude: v.number = pose.altitudeFt; break;
        case SimVar::PlaneAltAboveGround: v.number = agl; break;
        case SimVar::GroundAltitude: v.number = groundFt; break;
        case SimVar::GroundVelocity: v.number = pose.groundSpeedKt; break;
        case SimVar::VerticalSpeed: v.number = pose.verticalSpeedFps; break;
        case SimVar::AirspeedTrue: v.number = pose.trueAirspeedKt; break;
        case SimVar::SimOnGround: {
            bool onGround = false;
            if (isUser) {
                onGround = user.onGround;
            } else {
                auto f = forcedGround.find(objectId);
                if (f != forcedGround.end() && f->second)
                    onGround = *f->second;
                else
                    onGround = agl <= cgFt + lf_onGroundToleranceFt;
            }
            v.number = onGround ? 1 : 0;
            break;
        }
        case SimVar::ZuluTime: {
            std::int64_t epoch = zuluEpoch();
            v.number = static_cast<double>(((epoch % 86400) + 86400) % 86400);
            break;
        }
        case SimVar::ZuluDayOfYear:
        case SimVar::ZuluYear: {
            sys_days day = floor<days>(sys_seconds{seconds{zuluEpoch()}});
            year_month_day ymd{day};
            if (ref.info.var == SimVar::ZuluYear)
                v.number = static_cast<int>(ymd.year());
            else
                v.number = static_cast<double>((day - sys_days{ymd.year() / January / 1}).count() + 1);
            break;
        }
        case SimVar::LightStates:
        case SimVar::LightOnStates:
            v.number = static_cast<double>(isUser ? user.lightMask : (obj ? lf_lightMask(obj->state) : 0));
            break;
        case SimVar::StaticCgToGround: v.number = cgFt; break;
        case SimVar::StaticPitch: v.number = cgPitch; break;
        case SimVar::Title: v.text = title; break;
        case SimVar::AtcModel: v.text = isUser ? user.model : std::string(); break;
        case SimVar::AtcId: {
            if (isUser) {
                v.text = user.atcId;
            } else if (obj) {
                auto o = atcIdOverrides.find(objectId);
                v.text = o != atcIdOverrides.end() ? o->second : obj->atcId;
            }
            break;
        }
        case SimVar::SpoilersHandlePosition: v.number = obj ? obj->state.spoilersPercent : 0; break;
        case SimVar::ThrottleLeverPosition:
            v.number = obj ? obj->state.throttlePercent[ref.index - 1] : 0;
            break;
        }
        if (!ref.info.text)
            v.number *= ref.factor;
        return v;
    }

    std::vector<std::byte> block(const Definition& def, std::uint32_t objectId) const
    {
        std::vector<std::byte> out;
        for (const auto& ref : def.vars)
            gf_appendDatum(out, ref.type, valueOf(ref, objectId));
        // the record's size stays a multiple of 4, as the records are read in 32-bit steps
        while (out.size() % 4 != 0)
            out.push_back(std::byte{0});
        return out;
    }

    Record objectData(SimRecvId id, std::uint32_t requestId, std::uint32_t defineId, const Definition& def,
                      std::uint32_t objectId, std::uint32_t entry, std::uint32_t outOf) const
    {
        SimRecvObjectData d;
        d.requestId = requestId;
        d.objectId = objectId;
        d.defineId = defineId;
        d.entryNumber = entry;
        d.outOf = outOf;
        d.defineCount = static_cast<std::uint32_t>(def.vars.size());
        return lf_makeRecord(d, id, block(def, objectId));
    }

    void sendPeriodic(SimPeriod period)
    {
        for (auto& [sid, s] : sessions) {
            if (!s->open)
                continue;
            for (const auto& [rid, req] : s->periodic) {
                if (req.period != period)
                    continue;
                auto def = s->definitions.find(req.defineId);
                if (def == s->definitions.end())
                    continue;
                queue(*s, objectData(SimRecvId::SimObjectData, req.requestId, req.defineId, def->second,
                                     req.objectId, 1, 1));
            }
        }
    }

    void frame()
    {
        ++frames;
        forSubscribers("Frame", [&](Session& s, std::uint32_t eventId) {
            SimRecvEventFrame f;
            f.eventId = eventId;
            f.frameRate = static_cast<float>(frameRate);
            f.simSpeed = 1;
            queue(s, lf_makeRecord(f, SimRecvId::EventFrame));
        });
        sendPeriodic(SimPeriod::SimFrame);
        sendPeriodic(SimPeriod::VisualFrame);
    }

    void setRunning(bool r)
    {
        if (running == r)
            return;
        running = r;
        sendSystemEvent("Sim", r ? 1 : 0);
        sendSystemEvent(r ? "SimStart" : "SimStop", 0);
    }

    void quit()
    {
        if (quitState)
            return;
        quitState = true;
        running = false;
        for (auto& [id, s] : sessions)
            if (s->open)
                queue(*s, lf_makeRecord(SimRecvQuit{}, SimRecvId::Quit));
    }

    std::int64_t nextFrameUs() const
    {
        return frameBaseUs + static_cast<std::int64_t>(std::llround(static_cast<double>(frameIndex) * 1e6 / frameRate));
    }

    // The world time of the next thing due: a frame, a second, a delayed
    // record, the start or the quit.
    std::int64_t nextDueUs() const
    {
        std::int64_t next = nextSecondUs;
        auto consider = [&next](std::int64_t t) { next = std::min(next, t); };
        if (startAtUs)
            consider(*startAtUs);
        if (quitAtUs)
            consider(*quitAtUs);
        if (!timed.empty())
            consider(timed.begin()->first);
        if (frameRate > 0)
            consider(nextFrameUs());
        return next;
    }

    // Real-time mode: world time now.
    std::int64_t realTimeNowUs() const
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(gf_steadyNow() - *realTimeStart).count();
    }

    // Moves world time to target, handling everything due on the way in time order.
    void advanceTo(std::int64_t targetUs)
    {
        while (true) {
            const std::int64_t next = nextDueUs();
            if (next > targetUs)
                break;
            nowUs = std::max(nowUs, next);

            if (startAtUs && *startAtUs <= nowUs) {
                startAtUs.reset();
                started = true;
            }
            if (quitAtUs && *quitAtUs <= nowUs) {
                quitAtUs.reset();
                quit();
            }
            while (!timed.empty() && timed.begin()->first <= nowUs) {
                Timed t = std::move(timed.begin()->second);
                timed.erase(timed.begin());
                if (Session* s = session(t.session); s && s->open)
                    queue(*s, std::move(t.record));
            }
            if (nextSecondUs <= nowUs) {
                nextSecondUs += 1'000'000;
                if (trace)
                    trace->flush();
                if (started && running && !quitState) {
                    sendPeriodic(SimPeriod::Second);
                    sendSystemEvent("1sec", 0);
                }
            }
            if (frameRate > 0 && nextFrameUs() <= nowUs) {
                ++frameIndex;
                if (started && running && !quitState)
                    frame();
            }
        }
        nowUs = std::max(nowUs, targetUs);
    }

    // The frame: every client call goes through here.
    // A call on a closed session fails and is a violation; after a quit
    // only the close is still accepted.
    template <typename Body>
    HRESULT call(const char* name, std::uint32_t sessionId, std::vector<std::int64_t> ids, std::string text,
                 Body&& body)
    {
        // In real time a call sees the world as it is now, not as the ticker
        // left it when it last woke.
        if (realTimeStart)
            advanceTo(realTimeNowUs());
        bool isClose = std::string_view(name) == "SimConnect_Close";
        SimCallRecord rec;
        rec.call = name;
        rec.ids = std::move(ids);
        rec.text = std::move(text);
        rec.result = E_FAIL;
        rec.session = sessionId;
        Session* s = session(sessionId);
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

// ---- construction and time ----

SimStandin::SimStandin(SimScenario scenario, SimClockMode mode) : m_mode(mode), m_impl(std::make_unique<Impl>())
{
    Impl& w = *m_impl;
    w.scenario = scenario;
    w.user = scenario.user;
    w.frameRate = scenario.frameRate;
    w.running = scenario.running;
    w.started = scenario.startDelayMs <= 0;
    if (!w.started)
        w.startAtUs = scenario.startDelayMs * 1000;
    if (scenario.quitAtMs)
        w.quitAtUs = *scenario.quitAtMs * 1000;
    w.nextObjectId = scenario.firstAiObjectId;
    w.failingCalls = scenario.failingCalls;
    w.refusedTitles.insert(scenario.refusedTitles.begin(), scenario.refusedTitles.end());
    w.helicopterTitles.insert(scenario.helicopterTitles.begin(), scenario.helicopterTitles.end());
    w.zuluEpochAtZero = scenario.zuluStartEpoch != 0
                            ? scenario.zuluStartEpoch
                            : std::chrono::duration_cast<std::chrono::seconds>(gf_systemNow().time_since_epoch()).count();
    for (const auto& f : scenario.foreignAircraft)
        w.addForeign(f);
    if (mode == SimClockMode::RealTime) {
        w.recordLimit = 200;
        w.realTimeStart = gf_steadyNow();
        m_ticker = std::jthread([this](std::stop_token stop) { runTicker(stop); });
    }
}

SimStandin::~SimStandin()
{
    if (m_ticker.joinable()) {
        m_ticker.request_stop();
        m_ticker.join();
    }
}

// Sleeps until the next frame or whatever else is due (a second, a delayed
// record), at most 50 ms so that a stop is noticed soon. A record a call
// queues for a time before the ticker wakes goes out at that wake-up, no
// later than the next frame.
void SimStandin::runTicker(std::stop_token stop)
{
    constexpr std::int64_t maxSleepUs = 50'000;
    while (!stop.stop_requested()) {
        std::int64_t sleepUs = 0;
        {
            std::lock_guard lock(m_impl->mutex);
            const std::int64_t now = m_impl->realTimeNowUs();
            m_impl->advanceTo(now);
            sleepUs = std::clamp<std::int64_t>(m_impl->nextDueUs() - now, 100, maxSleepUs);
        }
        gf_sleepFor(std::chrono::microseconds(sleepUs));
    }
}

void SimStandin::advance(std::chrono::milliseconds duration)
{
    std::lock_guard lock(m_impl->mutex);
    if (m_mode == SimClockMode::RealTime)
        m_impl->violation("advance() on a real-time stand-in");
    else
        m_impl->advanceTo(m_impl->nowUs + duration.count() * 1000);
}

std::int64_t SimStandin::nowMs() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->nowMs();
}

std::uint64_t SimStandin::frameCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->frames;
}

// ---- world control ----

void SimStandin::setStarted(bool started)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->started = started;
    m_impl->startAtUs.reset();
}

bool SimStandin::started() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->started && !m_impl->quitState;
}

void SimStandin::setRunning(bool running)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->setRunning(running);
}

bool SimStandin::running() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->running;
}

void SimStandin::setFrameRate(double framesPerSecond)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->frameRate = std::max(0.0, framesPerSecond);
    m_impl->frameBaseUs = m_impl->nowUs;
    m_impl->frameIndex = 1;
}

void SimStandin::setUser(const SimUserAircraft& user)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->user = user;
    m_impl->traceUser();
}

SimUserAircraft SimStandin::user() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->user;
}

void SimStandin::setUserPosition(double latitude, double longitude, double altitudeFt)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->user.latitude = latitude;
    m_impl->user.longitude = longitude;
    m_impl->user.altitudeFt = altitudeFt;
    m_impl->traceUser();
}

bool SimStandin::setTraceFile(const std::string& path)
{
    auto trace = std::make_unique<SimTrace>(path);
    if (!trace->ok())
        return false;
    std::lock_guard lock(m_impl->mutex);
    m_impl->trace = std::move(trace);
    m_impl->traceUser();
    return true;
}

void SimStandin::setGroundElevation(std::function<double(double, double)> elevationFt)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->groundElevation = std::move(elevationFt);
}

void SimStandin::setZuluEpoch(std::int64_t secondsSince1970)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->zuluEpochAtZero = secondsSince1970 - m_impl->nowUs / 1'000'000;
}

void SimStandin::quit()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->quit();
}

void SimStandin::positionChanged()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->sendSystemEvent("PositionChanged", 0);
}

void SimStandin::flightLoaded(const std::string& fileName, bool alsoAsPlainEvent)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->forSubscribers("FlightLoaded", [&](Session& s, std::uint32_t eventId) {
        SimRecvEventFilename f;
        f.eventId = eventId;
        std::strncpy(f.fileName, fileName.c_str(), sizeof f.fileName - 1);
        m_impl->queue(s, lf_makeRecord(f, SimRecvId::EventFilename));
        if (alsoAsPlainEvent) {
            SimRecvEvent e;
            e.eventId = eventId;
            m_impl->queue(s, lf_makeRecord(e, SimRecvId::Event));
        }
    });
}

void SimStandin::sendException(SimException exception, std::uint32_t sendId, std::uint32_t index)
{
    std::lock_guard lock(m_impl->mutex);
    for (auto& [id, s] : m_impl->sessions)
        if (s->open)
            m_impl->queueException(*s, exception, sendId, index);
}

std::uint32_t SimStandin::addForeignAircraft(const SimForeignAircraft& aircraft)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    const SimObjectRecord& stored = w.addForeign(aircraft);
    w.sendAddRemove("ObjectAdded", stored, w.objectAddedDelayUs);
    return stored.objectId;
}

void SimStandin::setStaticCg(const std::string& title, double cgFt, double pitchRad)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->staticCg[title] = {cgFt, pitchRad};
}

void SimStandin::forceOnGround(std::uint32_t objectId, std::optional<bool> onGround)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->forcedGround[objectId] = onGround;
}

void SimStandin::setAtcIdOverride(std::uint32_t objectId, std::optional<std::string> atcId)
{
    std::lock_guard lock(m_impl->mutex);
    if (atcId)
        m_impl->atcIdOverrides[objectId] = *atcId;
    else
        m_impl->atcIdOverrides.erase(objectId);
}

void SimStandin::setObjectPose(std::uint32_t objectId, const SimPose& pose)
{
    std::lock_guard lock(m_impl->mutex);
    if (auto* obj = m_impl->liveObject(objectId))
        obj->pose = pose;
}

void SimStandin::failNextCalls(const std::string& call, int count)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->failingCalls[call] = count;
}

void SimStandin::refuseTitle(const std::string& title)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->refusedTitles.insert(title);
}

void SimStandin::setHelicopterTitle(const std::string& title)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->helicopterTitles.insert(title);
}

void SimStandin::setObjectLimit(std::uint32_t limit)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->scenario.objectLimit = limit;
}

void SimStandin::setObjectAddedDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->objectAddedDelayUs = delay.count() * 1000;
}

void SimStandin::setByTypeDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->byTypeDelayUs = delay.count() * 1000;
}

void SimStandin::setApplicationName(const std::string& name)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->scenario.applicationName = name;
}

// ---- recordings ----

std::vector<SimCallRecord> SimStandin::callLog() const
{
    std::lock_guard lock(m_impl->mutex);
    return {m_impl->callLog.begin(), m_impl->callLog.end()};
}

std::vector<std::string> SimStandin::callLogLines() const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<std::string> out;
    out.reserve(m_impl->callLog.size());
    for (const auto& rec : m_impl->callLog)
        out.push_back(rec.describe());
    return out;
}

void SimStandin::clearCallLog()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->callLog.clear();
}

std::vector<std::string> SimStandin::violations() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->violations;
}

std::vector<SimObjectRecord> SimStandin::objects() const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<SimObjectRecord> out;
    for (const auto& [id, obj] : m_impl->objects)
        out.push_back(obj);
    return out;
}

std::optional<SimObjectRecord> SimStandin::object(std::uint32_t objectId) const
{
    std::lock_guard lock(m_impl->mutex);
    auto it = m_impl->objects.find(objectId);
    if (it == m_impl->objects.end())
        return std::nullopt;
    return it->second;
}

std::optional<SimObjectRecord> SimStandin::objectByTail(const std::string& atcId) const
{
    std::lock_guard lock(m_impl->mutex);
    for (auto it = m_impl->objects.rbegin(); it != m_impl->objects.rend(); ++it)
        if (it->second.atcId == atcId)
            return it->second;
    return std::nullopt;
}

std::size_t SimStandin::liveObjectCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return static_cast<std::size_t>(std::count_if(m_impl->objects.begin(), m_impl->objects.end(),
                                                  [](const auto& kv) { return !kv.second.removed; }));
}

std::size_t SimStandin::pendingRecordCount() const
{
    std::lock_guard lock(m_impl->mutex);
    std::size_t n = 0;
    for (const auto& [id, s] : m_impl->sessions)
        if (s->open)
            n += s->records.size();
    return n;
}

std::size_t SimStandin::openSessionCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return static_cast<std::size_t>(std::count_if(m_impl->sessions.begin(), m_impl->sessions.end(),
                                                  [](const auto& kv) { return kv.second->open; }));
}

void SimStandin::setRecordLimit(std::size_t limit)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->recordLimit = limit;
}

// ---- the client's side ----

HRESULT SimStandin::clientOpen(const std::string& name, std::uint32_t& sessionId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    SimCallRecord rec;
    rec.call = "SimConnect_Open";
    rec.text = name;
    rec.result = E_FAIL;
    if (!w.takeFailure(rec.call) && w.started && !w.quitState) {
        auto s = std::make_unique<Session>();
        s->id = w.nextSessionId++;
        s->name = name;
        SimRecvOpen open;
        std::strncpy(open.applicationName, w.scenario.applicationName.c_str(), sizeof open.applicationName - 1);
        open.applicationVersionMajor = w.scenario.version[0];
        open.applicationVersionMinor = w.scenario.version[1];
        open.applicationBuildMajor = w.scenario.version[2];
        open.applicationBuildMinor = w.scenario.version[3];
        open.simConnectVersionMajor = w.scenario.version[0];
        open.simConnectVersionMinor = w.scenario.version[1];
        open.simConnectBuildMajor = w.scenario.version[2];
        open.simConnectBuildMinor = w.scenario.version[3];
        w.queue(*s, lf_makeRecord(open, SimRecvId::Open));
        sessionId = s->id;
        rec.session = s->id;
        rec.result = S_OK;
        w.sessions[s->id] = std::move(s);
    }
    HRESULT result = rec.result;
    w.logCall(std::move(rec));
    return result;
}

HRESULT SimStandin::clientClose(std::uint32_t sessionId)
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->call("SimConnect_Close", sessionId, {}, "", [&](Session& s, std::uint32_t) {
        s.open = false;
        s.records.clear();
        s.periodic.clear();
        return S_OK;
    });
}

HRESULT SimStandin::clientDispatch(std::uint32_t sessionId, SimDispatchProc proc, void* context)
{
    std::deque<Record> batch;
    {
        std::lock_guard lock(m_impl->mutex);
        Session* s = m_impl->session(sessionId);
        if (!s || !s->open) {
            m_impl->violation("SimConnect_CallDispatch on a closed session");
            return E_FAIL;
        }
        if (s->quitDelivered)
            return E_FAIL;
        if (!proc) {
            m_impl->violation("SimConnect_CallDispatch without a dispatch procedure");
            return E_FAIL;
        }
        batch.swap(s->records);
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
        {
            std::lock_guard lock(m_impl->mutex);
            Session* s = m_impl->session(sessionId);
            if (!s || !s->open)
                return S_OK; // closed from inside the procedure: the rest is dropped
            if (batch[i].recv()->recvId() == SimRecvId::Quit)
                s->quitDelivered = true;
        }
        proc(batch[i].recv(), batch[i].size, context);
        std::lock_guard lock(m_impl->mutex);
        Session* s = m_impl->session(sessionId);
        if (s && s->quitDelivered && i + 1 < batch.size())
            return S_OK; // nothing follows a quit
    }
    return S_OK;
}

HRESULT SimStandin::clientSubscribe(std::uint32_t sessionId, std::uint32_t eventId, const std::string& name)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_SubscribeToSystemEvent", sessionId, {eventId}, name, [&](Session& s, std::uint32_t packet) {
        auto canonical = lf_canonicalSystemEvent(name);
        if (!canonical) {
            w.violation("unknown system event \"" + name + "\"");
            w.queueException(s, SimException::NameUnrecognized, packet, 2);
            return S_OK;
        }
        s.subscriptions[eventId] = *canonical;
        if (*canonical == "Sim") {
            SimRecvEvent e;
            e.eventId = eventId;
            e.data = w.running ? 1 : 0;
            w.queue(s, lf_makeRecord(e, SimRecvId::Event));
        }
        return S_OK;
    });
}

HRESULT SimStandin::clientUnsubscribe(std::uint32_t sessionId, std::uint32_t eventId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_UnsubscribeFromSystemEvent", sessionId, {eventId}, "",
                  [&](Session& s, std::uint32_t packet) {
                      if (s.subscriptions.erase(eventId) == 0) {
                          w.violation("unsubscribe of event " + std::to_string(eventId) + " that is not subscribed");
                          w.queueException(s, SimException::UnrecognizedId, packet, 1);
                      }
                      return S_OK;
                  });
}

HRESULT SimStandin::clientAddToDefinition(std::uint32_t sessionId, std::uint32_t defineId, const std::string& datum,
                                          const std::string& units, SimDatumType type, std::uint32_t)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_AddToDataDefinition", sessionId, {defineId}, datum, [&](Session& s, std::uint32_t packet) {
        std::string error;
        auto ref = gf_resolveSimVariable(datum, units, type, error);
        if (!ref) {
            w.violation("definition " + std::to_string(defineId) + ": " + error);
            w.queueException(s, SimException::NameUnrecognized, packet, 2);
            return S_OK;
        }
        Definition& def = s.definitions[defineId];
        def.vars.push_back(*ref);
        if (type == SimDatumType::StringV)
            def.hasStringV = true;
        else
            def.fixedSize += gf_datumSize(type);
        return S_OK;
    });
}

HRESULT SimStandin::clientClearDefinition(std::uint32_t sessionId, std::uint32_t defineId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_ClearDataDefinition", sessionId, {defineId}, "", [&](Session& s, std::uint32_t packet) {
        if (s.definitions.erase(defineId) == 0) {
            w.violation("clear of unknown definition " + std::to_string(defineId));
            w.queueException(s, SimException::UnrecognizedId, packet, 1);
            return S_OK;
        }
        std::erase_if(s.periodic, [defineId](const auto& kv) { return kv.second.defineId == defineId; });
        return S_OK;
    });
}

HRESULT SimStandin::clientRequestData(std::uint32_t sessionId, std::uint32_t requestId, std::uint32_t defineId,
                                      std::uint32_t objectId, SimPeriod period)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_RequestDataOnSimObject", sessionId,
                  {requestId, defineId, objectId, static_cast<std::int64_t>(period)}, "",
                  [&](Session& s, std::uint32_t packet) {
                      const Definition* def =
                          w.knownDefinition(s, defineId, packet, 2, "request " + std::to_string(requestId));
                      if (!def)
                          return S_OK;
                      std::uint32_t actual = objectId == SIMCONNECT_OBJECT_ID_USER ? w.scenario.userObjectId : objectId;
                      if (actual != w.scenario.userObjectId && !w.liveObject(actual)) {
                          w.violation("request " + std::to_string(requestId) + " on unknown object " +
                                      std::to_string(objectId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 3);
                          return S_OK;
                      }
                      switch (period) {
                      case SimPeriod::Never:
                          s.periodic.erase(requestId);
                          break;
                      case SimPeriod::Once:
                          s.periodic.erase(requestId);
                          w.queue(s, w.objectData(SimRecvId::SimObjectData, requestId, defineId, *def, actual,
                                                  1, 1));
                          break;
                      default:
                          s.periodic[requestId] = PeriodicRequest{requestId, defineId, actual, period};
                          break;
                      }
                      return S_OK;
                  });
}

HRESULT SimStandin::clientRequestDataByType(std::uint32_t sessionId, std::uint32_t requestId, std::uint32_t defineId,
                                            std::uint32_t radiusMeters, SimObjectType type)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_RequestDataOnSimObjectType", sessionId,
                  {requestId, defineId, radiusMeters, static_cast<std::int64_t>(type)}, "",
                  [&](Session& s, std::uint32_t packet) {
                      const Definition* def = w.knownDefinition(s, defineId, packet, 2,
                                                                "request " + std::to_string(requestId) + " by type");
                      if (!def)
                          return S_OK;
                      double radius = std::min(radiusMeters, lf_maxByTypeRadiusM);
                      std::vector<std::uint32_t> ids;
                      if (type == SimObjectType::Aircraft || type == SimObjectType::All || type == SimObjectType::User)
                          ids.push_back(w.scenario.userObjectId);
                      if (type != SimObjectType::User && radius > 0) {
                          for (const auto& [id, obj] : w.objects) {
                              if (obj.removed || (type != SimObjectType::All && obj.type != type))
                                  continue;
                              if (lf_distanceM(w.user.latitude, w.user.longitude, obj.pose.latitude,
                                               obj.pose.longitude) <= radius)
                                  ids.push_back(id);
                          }
                      }
                      auto n = static_cast<std::uint32_t>(ids.size());
                      for (std::uint32_t i = 0; i < n; ++i)
                          w.queueLater(s, w.byTypeDelayUs,
                                       w.objectData(SimRecvId::SimObjectDataByType, requestId, defineId, *def,
                                                    ids[i], i + 1, n));
                      return S_OK;
                  });
}

HRESULT SimStandin::clientSetData(std::uint32_t sessionId, std::uint32_t defineId, std::uint32_t objectId,
                                  std::uint32_t arrayCount, std::uint32_t unitSize, const void* data)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_SetDataOnSimObject", sessionId, {defineId, objectId}, "",
                  [&](Session& s, std::uint32_t packet) {
                      const Definition* def = w.knownDefinition(s, defineId, packet, 1, "set data");
                      if (!def)
                          return S_OK;
                      SimObjectRecord* obj = w.liveObject(objectId);
                      if (objectId <= w.scenario.userObjectId || !obj) {
                          w.violation("set data " + std::to_string(defineId) + " on " +
                                      (objectId <= w.scenario.userObjectId ? "the user's object " : "unknown object ") +
                                      std::to_string(objectId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 2);
                          return S_OK;
                      }
                      const Definition& d = *def;
                      if (d.hasStringV || unitSize != d.fixedSize || arrayCount > 1 || !data) {
                          w.violation("set data " + std::to_string(defineId) + " with " + std::to_string(unitSize) +
                                      " bytes, the definition has " + std::to_string(d.fixedSize));
                          w.queueException(s, SimException::InvalidDataSize, packet, 5);
                          return S_OK;
                      }
                      const auto* bytes = static_cast<const std::byte*>(data);
                      std::size_t offset = 0;
                      bool position = false, controls = false;
                      for (const auto& ref : d.vars) {
                          SimValue v;
                          gf_readDatum(bytes, unitSize, offset, ref.type, v);
                          offset += gf_datumSize(ref.type);
                          if (!ref.info.writable) {
                              w.violation("set data of read-only \"" + std::string(ref.info.name) + "\"");
                              continue;
                          }
                          double base = ref.factor != 0 ? v.number / ref.factor : v.number;
                          SimPose& p = obj->pose;
                          switch (ref.info.var) {
                          case SimVar::PlaneLatitude: p.latitude = base; position = true; break;
                          case SimVar::PlaneLongitude: p.longitude = base; position = true; break;
                          case SimVar::PlanePitch: p.pitchRad = base; break;
                          case SimVar::PlaneBank: p.bankRad = base; break;
                          case SimVar::PlaneHeadingTrue: p.headingRad = base; break;
                          case SimVar::PlaneAltitude: p.altitudeFt = base; break;
                          case SimVar::GroundVelocity: p.groundSpeedKt = base; break;
                          case SimVar::VerticalSpeed: p.verticalSpeedFps = base; break;
                          case SimVar::AirspeedTrue: p.trueAirspeedKt = base; break;
                          case SimVar::SpoilersHandlePosition:
                              obj->state.spoilersPercent = base;
                              controls = true;
                              break;
                          case SimVar::ThrottleLeverPosition:
                              obj->state.throttlePercent[ref.index - 1] = base;
                              controls = true;
                              break;
                          default: break;
                          }
                      }
                      if (position) {
                          obj->positions.push_back({w.frames, w.nowMs(), ++w.positionSequence, obj->pose});
                          lf_trim(obj->positions, w.recordLimit);
                          if (w.trace)
                              w.trace->position(w.nowMs(), w.zuluEpoch(), obj->objectId, obj->pose,
                                                w.objectOnGround(*obj));
                      }
                      if (controls) {
                          obj->controlWrites.push_back({w.frames, w.nowMs(), obj->state.spoilersPercent,
                                                        obj->state.throttlePercent[0], obj->state.throttlePercent[1]});
                          lf_trim(obj->controlWrites, w.recordLimit);
                          if (w.trace)
                              w.trace->dataWrite(w.nowMs(), w.zuluEpoch(), obj->objectId, obj->state.spoilersPercent,
                                                 obj->state.throttlePercent[0], obj->state.throttlePercent[1]);
                      }
                      return S_OK;
                  });
}

HRESULT SimStandin::clientMapEvent(std::uint32_t sessionId, std::uint32_t eventId, const std::string& name)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_MapClientEventToSimEvent", sessionId, {eventId}, name, [&](Session& s, std::uint32_t packet) {
        std::string upper = lf_upper(name);
        bool known = std::any_of(std::begin(lf_simEvents), std::end(lf_simEvents),
                                 [&upper](const char* n) { return upper == n; });
        if (!known) {
            w.violation("unknown simulator event \"" + name + "\"");
            w.queueException(s, SimException::NameUnrecognized, packet, 2);
            return S_OK;
        }
        s.mappedEvents[eventId] = upper;
        return S_OK;
    });
}

HRESULT SimStandin::clientTransmitEvent(std::uint32_t sessionId, std::uint32_t objectId, std::uint32_t eventId,
                                        std::uint32_t data, std::uint32_t groupId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_TransmitClientEvent", sessionId, {objectId, eventId, data, groupId}, "",
                  [&](Session& s, std::uint32_t packet) {
                      auto mapped = s.mappedEvents.find(eventId);
                      if (mapped == s.mappedEvents.end()) {
                          w.violation("transmit of unmapped client event " + std::to_string(eventId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 2);
                          return S_OK;
                      }
                      if (objectId == SIMCONNECT_OBJECT_ID_USER || objectId == w.scenario.userObjectId)
                          return S_OK; // the user's aircraft: not modelled
                      SimObjectRecord* obj = w.liveObject(objectId);
                      if (!obj) {
                          w.violation("client event " + mapped->second + " to unknown object " +
                                      std::to_string(objectId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 1);
                          return S_OK;
                      }
                      lf_applySimEvent(obj->state, mapped->second, data);
                      obj->events.push_back({w.frames, w.nowMs(), mapped->second, eventId, data});
                      lf_trim(obj->events, w.recordLimit);
                      if (w.trace)
                          w.trace->event(w.nowMs(), w.zuluEpoch(), objectId, mapped->second, data);
                      return S_OK;
                  });
}

HRESULT SimStandin::clientAddToGroup(std::uint32_t sessionId, std::uint32_t groupId, std::uint32_t eventId,
                                     bool maskable)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_AddClientEventToNotificationGroup", sessionId, {groupId, eventId, maskable ? 1 : 0}, "",
                  [&](Session& s, std::uint32_t packet) {
                      if (!s.mappedEvents.contains(eventId)) {
                          w.violation("group " + std::to_string(groupId) + " given unmapped client event " +
                                      std::to_string(eventId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 2);
                          return S_OK;
                      }
                      s.groups[groupId].emplace_back(eventId, maskable);
                      return S_OK;
                  });
}

HRESULT SimStandin::clientSetGroupPriority(std::uint32_t sessionId, std::uint32_t groupId, std::uint32_t priority)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_SetNotificationGroupPriority", sessionId, {groupId, priority}, "",
                  [&](Session& s, std::uint32_t packet) {
                      if (!s.groups.contains(groupId)) {
                          w.violation("priority of unknown group " + std::to_string(groupId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 1);
                          return S_OK;
                      }
                      s.groupPriorities[groupId] = priority;
                      return S_OK;
                  });
}

HRESULT SimStandin::clientCreateAi(std::uint32_t sessionId, const std::string& title, const std::string& tail,
                                   const SIMCONNECT_DATA_INITPOSITION& init, std::uint32_t requestId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_AICreateNonATCAircraft", sessionId, {requestId}, title + " | " + tail,
                  [&](Session& s, std::uint32_t packet) {
                      if (title.empty() || w.refusedTitles.contains(title)) {
                          w.queueException(s, SimException::CreateObjectFailed, packet, 1);
                          return S_OK;
                      }
                      std::size_t live = static_cast<std::size_t>(std::count_if(
                          w.objects.begin(), w.objects.end(), [](const auto& kv) { return !kv.second.removed; }));
                      if (live >= w.scenario.objectLimit) {
                          w.queueException(s, SimException::TooManyObjects, packet, SIMCONNECT_UNUSED);
                          return S_OK;
                      }
                      SimObjectRecord obj;
                      obj.objectId = w.nextObjectId++;
                      obj.type = w.helicopterTitles.contains(title) ? SimObjectType::Helicopter : SimObjectType::Aircraft;
                      obj.title = title;
                      obj.atcId = tail.substr(0, lf_maxAtcIdLength);
                      obj.initPosition = init;
                      obj.createSendId = packet;
                      obj.createRequestId = requestId;
                      obj.createFrame = w.frames;
                      obj.createTimeMs = w.nowMs();
                      obj.pose.latitude = init.latitude;
                      obj.pose.longitude = init.longitude;
                      obj.pose.altitudeFt = init.altitude;
                      obj.pose.pitchRad = init.pitch * lf_degToRad;
                      obj.pose.bankRad = init.bank * lf_degToRad;
                      obj.pose.headingRad = init.heading * lf_degToRad;
                      obj.pose.trueAirspeedKt = init.airspeed;
                      obj.pose.groundSpeedKt = init.airspeed;
                      obj.state.gearDown = true;
                      auto& stored = w.objects[obj.objectId] = std::move(obj);
                      if (w.trace)
                          w.trace->create(w.nowMs(), w.zuluEpoch(), stored.objectId,
                                          stored.type == SimObjectType::Helicopter, stored.title, stored.atcId,
                                          stored.pose);
                      SimRecvAssignedObjectId a;
                      a.requestId = requestId;
                      a.objectId = stored.objectId;
                      w.queue(s, lf_makeRecord(a, SimRecvId::AssignedObjectId));
                      w.sendAddRemove("ObjectAdded", stored, w.objectAddedDelayUs);
                      return S_OK;
                  });
}

HRESULT SimStandin::clientReleaseAi(std::uint32_t sessionId, std::uint32_t objectId, std::uint32_t requestId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_AIReleaseControl", sessionId, {objectId, requestId}, "",
                  [&](Session& s, std::uint32_t packet) {
                      SimObjectRecord* obj = objectId > w.scenario.userObjectId ? w.liveObject(objectId) : nullptr;
                      if (!obj) {
                          w.violation("release of unknown object " + std::to_string(objectId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 1);
                          return S_OK;
                      }
                      obj->state.released = true;
                      obj->releaseFrames.push_back(w.frames);
                      lf_trim(obj->releaseFrames, w.recordLimit);
                      return S_OK;
                  });
}

HRESULT SimStandin::clientSetFlightPlan(std::uint32_t sessionId, std::uint32_t objectId, const std::string& path,
                                        std::uint32_t requestId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_AISetAircraftFlightPlan", sessionId, {objectId, requestId}, path,
                  [&](Session& s, std::uint32_t packet) {
                      SimObjectRecord* obj = objectId > w.scenario.userObjectId ? w.liveObject(objectId) : nullptr;
                      if (!obj) {
                          w.violation("flight plan for unknown object " + std::to_string(objectId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 1);
                          return S_OK;
                      }
                      std::ifstream in(std::filesystem::path(path), std::ios::binary);
                      std::stringstream text;
                      if (in)
                          text << in.rdbuf();
                      std::string content = text.str();
                      if (!in || content.find("<FlightPlan.FlightPlan>") == std::string::npos) {
                          w.queueException(s, SimException::LoadFlightplanFailed, packet, 2);
                          return S_OK;
                      }
                      obj->flightPlans.push_back({w.frames, path, std::move(content)});
                      lf_trim(obj->flightPlans, w.recordLimit);
                      return S_OK;
                  });
}

HRESULT SimStandin::clientRemoveAi(std::uint32_t sessionId, std::uint32_t objectId, std::uint32_t requestId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_AIRemoveObject", sessionId, {objectId, requestId}, "", [&](Session& s, std::uint32_t packet) {
        SimObjectRecord* obj = objectId > w.scenario.userObjectId ? w.liveObject(objectId) : nullptr;
        if (!obj) {
            w.violation("removal of " +
                        std::string(objectId <= w.scenario.userObjectId ? "the user's object " : "unknown object ") +
                        std::to_string(objectId));
            w.queueException(s, SimException::UnrecognizedId, packet, 1);
            return S_OK;
        }
        obj->removed = true;
        obj->removeFrame = w.frames;
        obj->removeTimeMs = w.nowMs();
        if (w.trace)
            w.trace->remove(w.nowMs(), w.zuluEpoch(), objectId);
        for (auto& [id, other] : w.sessions)
            std::erase_if(other->periodic, [objectId](const auto& kv) { return kv.second.objectId == objectId; });
        w.sendAddRemove("ObjectRemoved", *obj, 0);
        w.keepRemoved(*obj);
        return S_OK;
    });
}

HRESULT SimStandin::clientLastSentPacketId(std::uint32_t sessionId, std::uint32_t& sendId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    SimCallRecord rec;
    rec.call = "SimConnect_GetLastSentPacketID";
    rec.session = sessionId;
    rec.result = E_FAIL;
    Session* s = w.session(sessionId);
    if (!s || !s->open) {
        w.violation("SimConnect_GetLastSentPacketID on a closed session");
    } else if (!w.takeFailure(rec.call)) {
        sendId = s->lastPacket;
        rec.ids = {sendId};
        rec.result = S_OK;
    }
    HRESULT result = rec.result;
    w.logCall(std::move(rec));
    return result;
}

// ---- the process-wide stand-in ----

namespace {
std::mutex g_installedMutex;
std::shared_ptr<SimStandin> g_installed;
} // namespace

void gf_installSimStandin(std::shared_ptr<SimStandin> standin)
{
    std::shared_ptr<SimStandin> previous;
    {
        std::lock_guard lock(g_installedMutex);
        previous = std::move(g_installed);
        g_installed = std::move(standin);
    }
    // the previous one may stop its ticker here, outside the lock
}

std::shared_ptr<SimStandin> gf_installedSimStandin()
{
    std::lock_guard lock(g_installedMutex);
    return g_installed;
}

std::shared_ptr<SimStandin> gf_installSimStandinFromEnvironment()
{
    {
        std::lock_guard lock(g_installedMutex);
        if (g_installed)
            return g_installed;
    }
    auto made = std::make_shared<SimStandin>(gf_simScenarioFromEnvironment(), SimClockMode::RealTime);
    if (const char* trace = std::getenv("QORV_SIM_TRACE"); trace != nullptr && *trace != '\0')
        made->setTraceFile(trace);
    std::lock_guard lock(g_installedMutex);
    if (!g_installed)
        g_installed = made;
    return g_installed;
}

} // namespace jvt::platform
