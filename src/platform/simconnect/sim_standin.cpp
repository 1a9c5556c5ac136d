/*
 * Implements the control and inspection side of the simulated world: changing its state, injecting
 * failures and reading back what was recorded. The state lives in Impl behind one mutex, and the
 * SimStandin methods here hold that mutex while they touch it. Helpers called through m_impl, such
 * as queue, quit and traceUser, therefore run with the lock already held. Readers return copies,
 * so a caller keeps no reference into the world once the lock is released.
 */
#include "platform/simconnect/sim_standin.h"

#include "platform/simconnect/sim_standin_world.h"

#include <algorithm>
#include <cstring>

namespace jvt::platform {

std::string SimCallRecord::describe() const
{
    std::string out = call;
    for (auto id : ids)
        out += " " + std::to_string(id);
    if (!text.empty())
        out += " " + text;
    return out;
}

// ---- world control ----

void SimStandin::setStarted(bool started)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->started = started;
    // Any start time still stored is dropped with the change, so it does not outlive the explicit
    // choice.
    m_impl->startAtUs.reset();
}

bool SimStandin::started() const
{
    std::lock_guard lock(m_impl->mutex);
    // A quit outweighs the flag: setStarted(true) afterwards does not make this true, since it
    // leaves quitState alone.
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
    // Negative rates become 0.
    m_impl->frameRate = std::max(0.0, framesPerSecond);
    // Frame timing starts afresh from the current time, so the new rate is not applied to time
    // that has already passed.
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
    // Only the position changes; attitude, speeds and the other user values stay as they were.
    m_impl->user.latitude = latitude;
    m_impl->user.longitude = longitude;
    m_impl->user.altitudeFt = altitudeFt;
    m_impl->traceUser();
}

bool SimStandin::setTraceFile(const std::string& path)
{
    // The file is opened before the lock is taken, so slow file access does not hold up the world.
    // If it fails, the trace already in use stays in place.
    auto trace = std::make_shared<SimTrace>(path);
    if (!trace->ok())
        return false;
    std::lock_guard lock(m_impl->mutex);
    m_impl->trace = std::move(trace);
    // Traces the user at once, so the new trace does not have to wait for the next change to show
    // the current aircraft.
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
    // Stored as the epoch at world time 0, so the elapsed whole seconds are taken off. Setting
    // 1000 when the world is at 90 s stores 910, and 910 + 90 gives 1000 again.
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
    m_impl->forSubscribers("FlightLoaded", [&](SimSession& s, std::uint32_t eventId) {
        SimRecvEventFilename f;
        f.eventId = eventId;
        // Copies at most one byte less than the buffer holds, so a longer name is cut and the last
        // byte is left for the terminator.
        std::strncpy(f.fileName, fileName.c_str(), sizeof f.fileName - 1);
        m_impl->queue(s, gf_makeSimRecord(f, SimRecvId::EventFilename));
        // The plain event carries the same id and is queued after the file name record, so a
        // client meets the file name first.
        if (alsoAsPlainEvent) {
            SimRecvEvent e;
            e.eventId = eventId;
            m_impl->queue(s, gf_makeSimRecord(e, SimRecvId::Event));
        }
    });
}

void SimStandin::sendException(SimException exception, std::uint32_t sendId, std::uint32_t index)
{
    std::lock_guard lock(m_impl->mutex);
    // Sent to each open session, whichever one made the call with that send id. Closed sessions
    // can still be in the map and are skipped.
    for (auto& [id, s] : m_impl->sessions)
        if (s->open)
            m_impl->queueException(*s, exception, sendId, index);
}

std::uint32_t SimStandin::addForeignAircraft(const SimForeignAircraft& aircraft)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    // A reference into the world's own storage, valid here because the lock is held; only the id
    // is handed out.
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
    // A nullopt is stored under the id and does not erase the entry, so code reading this map has
    // to check the optional as well as the key.
    m_impl->forcedGround[objectId] = onGround;
}

void SimStandin::setAtcIdOverride(std::uint32_t objectId, std::optional<std::string> atcId)
{
    std::lock_guard lock(m_impl->mutex);
    // An empty string is a real override and gives a blank id; only nullopt removes the entry.
    if (atcId)
        m_impl->atcIdOverrides[objectId] = *atcId;
    else
        m_impl->atcIdOverrides.erase(objectId);
}

void SimStandin::setObjectPose(std::uint32_t objectId, const SimPose& pose)
{
    std::lock_guard lock(m_impl->mutex);
    // An id without a live object is ignored. The pose is written directly, with no sample added
    // to the object's recorded positions.
    if (auto* obj = m_impl->liveObject(objectId))
        obj->pose = pose;
}

void SimStandin::failNextCalls(const std::string& call, int count)
{
    std::lock_guard lock(m_impl->mutex);
    // Replaces whatever count was left for that call instead of adding to it.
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
    // Only later checks see the new limit; objects already above it are not removed here.
    m_impl->scenario.objectLimit = limit;
}

void SimStandin::setObjectAddedDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_impl->mutex);
    // World time runs in microseconds, so 250 ms is stored as 250000.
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
    std::vector<SimCallRecord> out;
    out.reserve(m_impl->callLog.size());
    // Goes through the helper and not over callLog directly, because the oldest entry need not be
    // at index 0; callLogStart marks a position inside the list.
    m_impl->forEachLoggedCall([&out](const SimLoggedCall& c) { out.push_back(c.record()); });
    return out;
}

std::vector<std::string> SimStandin::callLogLines() const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<std::string> out;
    out.reserve(m_impl->callLog.size());
    m_impl->forEachLoggedCall([&out](const SimLoggedCall& c) { out.push_back(c.record().describe()); });
    return out;
}

void SimStandin::clearCallLog()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->callLog.clear();
    // Reset together with the list, as the old start position would point into entries that are
    // gone.
    m_impl->callLogStart = 0;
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
    // Searches from the end, so the later object wins when a tail number was used again. Removed
    // objects are found too.
    for (auto it = m_impl->objects.rbegin(); it != m_impl->objects.rend(); ++it)
        if (it->second.atcId == atcId)
            return it->second;
    return std::nullopt;
}

std::size_t SimStandin::liveObjectCount() const
{
    std::lock_guard lock(m_impl->mutex);
    // Removed objects can remain in the map as history, so its size would count too many.
    return static_cast<std::size_t>(std::count_if(m_impl->objects.begin(), m_impl->objects.end(),
                                                  [](const auto& kv) { return !kv.second.removed; }));
}

std::size_t SimStandin::pendingRecordCount() const
{
    std::lock_guard lock(m_impl->mutex);
    std::size_t n = 0;
    // Records still held by a closed session are left out, since they no longer wait for a
    // dispatch.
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
    // Only stores the limit; lists that are already longer are not shortened at this point.
    m_impl->recordLimit = limit;
}

} // namespace jvt::platform
