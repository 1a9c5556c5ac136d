#include "platform/simconnect/sim_standin_world.h"

#include <algorithm>

namespace jvt::platform {

namespace {

// An emptied list with its room to the spares, while they are few.
template <typename T>
void lf_spareList(std::vector<T>& list, std::vector<std::vector<T>>& spares, std::size_t kept)
{
    if (list.capacity() > 0 && spares.size() < kept) {
        list.clear();
        spares.push_back(std::move(list));
    }
    gf_releaseSimList(list);
}

// A spare list when there is one, at least `room` long. A new one has its
// whole room written once (and emptied again): its memory is taken from the
// system now rather than a page at a time over the object's life, so that the
// process's size follows the number of objects and does not creep up for
// minutes after the traffic has stopped growing.
template <typename T>
void lf_takeList(std::vector<T>& list, std::vector<std::vector<T>>& spares, std::size_t room)
{
    if (!spares.empty()) {
        list = std::move(spares.back());
        spares.pop_back();
    }
    if (list.capacity() >= room)
        return;
    list.clear();
    list.resize(room);
    list.clear();
}

} // namespace

void SimStandin::Impl::giveRecordLists(SimObjectRecord& obj)
{
    // With a limit the lists grow to twice it and are cut back: taken at
    // that size at once, so that objects made and removed all day long do
    // not leave the heap in pieces of every size they grew through.
    if (recordLimit == 0)
        return;
    lf_takeList(obj.positions, sparePositions, 2 * recordLimit + 1);
    lf_takeList(obj.events, spareEvents, 2 * recordLimit + 1);
}

void SimStandin::Impl::keepRemoved(SimObjectRecord& obj)
{
    if (recordLimit == 0)
        return;
    lf_spareList(obj.positions, sparePositions, keptSpareLists);
    lf_spareList(obj.events, spareEvents, keptSpareLists);
    gf_releaseSimList(obj.controlWrites);
    gf_releaseSimList(obj.flightPlans);
    gf_releaseSimList(obj.releaseFrames);
    removedOrder.push_back(obj.objectId);
    while (removedOrder.size() > keptRemovedObjects) {
        objects.erase(removedOrder.front());
        removedOrder.pop_front();
    }
}

void SimStandin::Impl::violation(std::string text)
{
    violations.push_back(std::move(text));
    gf_trimSimList(violations, recordLimit);
}

void SimLoggedCall::setIds(std::initializer_list<std::int64_t> list)
{
    idCount = 0;
    for (std::int64_t id : list)
        if (idCount < maxIds)
            ids[idCount++] = id;
}

SimCallRecord SimLoggedCall::record() const
{
    SimCallRecord r;
    r.call = call;
    r.ids.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(idCount));
    r.text = text;
    r.result = result;
    r.packetId = packetId;
    r.session = session;
    return r;
}

void SimStandin::Impl::logCall(SimLoggedCall rec)
{
    // A limit changed since the ring filled: back in order, cut to it.
    if (callLogStart != 0 && callLog.size() != recordLimit) {
        std::rotate(callLog.begin(), callLog.begin() + static_cast<std::ptrdiff_t>(callLogStart), callLog.end());
        callLogStart = 0;
    }
    if (recordLimit > 0 && callLog.size() > recordLimit)
        callLog.erase(callLog.begin(), callLog.end() - static_cast<std::ptrdiff_t>(recordLimit));
    if (recordLimit == 0 || callLog.size() < recordLimit) {
        callLog.push_back(std::move(rec));
        return;
    }
    // The ring is full: the newest takes the oldest's place.
    callLog[callLogStart] = std::move(rec);
    callLogStart = (callLogStart + 1) % callLog.size();
}

bool SimStandin::Impl::takeFailure(std::string_view call)
{
    if (failingCalls.empty())
        return false;
    auto it = failingCalls.find(std::string(call));
    if (it == failingCalls.end() || it->second <= 0)
        return false;
    --it->second;
    return true;
}

SimSession* SimStandin::Impl::session(std::uint32_t id)
{
    auto it = sessions.find(id);
    return it == sessions.end() ? nullptr : it->second.get();
}

void SimStandin::Impl::queue(SimSession& s, SimRecord r)
{
    // a client that stopped dispatching must not make the world grow without end
    s.records.push(std::move(r), 50 * recordLimit);
    if (s.event)
        s.event->raise();
}

void SimStandin::Impl::queueLater(SimSession& s, std::int64_t delayUs, SimRecord r)
{
    if (delayUs <= 0)
        queue(s, std::move(r));
    else
        timed.emplace(nowUs + delayUs, SimTimedRecord{s.id, std::move(r)});
}

void SimStandin::Impl::queueException(SimSession& s, SimException e, std::uint32_t sendId, std::uint32_t index)
{
    SimRecvException x;
    x.exception = static_cast<std::uint32_t>(e);
    x.sendId = sendId;
    x.index = index;
    queue(s, gf_makeSimRecord(x, SimRecvId::Exception));
}

const SimDefinition* SimStandin::Impl::knownDefinition(SimSession& s, std::uint32_t defineId, std::uint32_t packet,
                                                       std::uint32_t index, const std::string& what)
{
    auto it = s.definitions.find(defineId);
    if (it != s.definitions.end())
        return &it->second;
    violation(what + " of unknown definition " + std::to_string(defineId));
    queueException(s, SimException::UnrecognizedId, packet, index);
    return nullptr;
}

void SimStandin::Impl::sendSystemEvent(const char* name, std::uint32_t data)
{
    forSubscribers(name, [&](SimSession& s, std::uint32_t eventId) {
        SimRecvEvent e;
        e.eventId = eventId;
        e.data = data;
        queue(s, gf_makeSimRecord(e, SimRecvId::Event));
    });
}

void SimStandin::Impl::sendAddRemove(const char* name, const SimObjectRecord& obj, std::int64_t delayUs)
{
    forSubscribers(name, [&](SimSession& s, std::uint32_t eventId) {
        SimRecvEventObjectAddRemove e;
        e.eventId = eventId;
        e.data = obj.objectId;
        e.objectType = static_cast<std::uint32_t>(obj.type);
        queueLater(s, delayUs, gf_makeSimRecord(e, SimRecvId::EventObjectAddRemove));
    });
}

SimObjectRecord& SimStandin::Impl::addForeign(const SimForeignAircraft& f)
{
    SimObjectRecord obj;
    obj.objectId = nextObjectId++;
    obj.ours = false;
    obj.type = f.helicopter ? SimObjectType::Helicopter : SimObjectType::Aircraft;
    obj.title = f.title;
    obj.atcId = f.atcId.substr(0, g_simMaxAtcIdLength);
    obj.pose.latitude = f.latitude;
    obj.pose.longitude = f.longitude;
    obj.pose.altitudeFt = f.altitudeFt;
    obj.pose.headingRad = f.headingRad;
    obj.createFrame = frames;
    obj.createTimeMs = nowMs();
    return objects[obj.objectId] = std::move(obj);
}

SimObjectRecord* SimStandin::Impl::liveObject(std::uint32_t id)
{
    auto it = objects.find(id);
    if (it == objects.end() || it->second.removed)
        return nullptr;
    return &it->second;
}

double SimStandin::Impl::ground(double lat, double lon) const
{
    return groundElevation ? groundElevation(lat, lon) : scenario.groundElevationFt;
}

std::pair<double, double> SimStandin::Impl::cgOf(const std::string& title) const
{
    auto it = staticCg.find(title);
    return it == staticCg.end() ? std::pair<double, double>{10.0, 0.0} : it->second;
}

bool SimStandin::Impl::objectOnGround(const SimObjectRecord& obj) const
{
    auto f = forcedGround.find(obj.objectId);
    if (f != forcedGround.end() && f->second)
        return *f->second;
    const double agl = obj.pose.altitudeFt - ground(obj.pose.latitude, obj.pose.longitude);
    return agl <= cgOf(obj.title).first + g_simOnGroundToleranceFt;
}

void SimStandin::Impl::traceUser()
{
    if (trace)
        trace->user(nowMs(), zuluEpoch(), user.latitude, user.longitude, user.altitudeFt, user.onGround);
}

void SimStandin::Impl::setRunning(bool r)
{
    if (running == r)
        return;
    running = r;
    sendSystemEvent("Sim", r ? 1 : 0);
    sendSystemEvent(r ? "SimStart" : "SimStop", 0);
}

void SimStandin::Impl::quit()
{
    if (quitState)
        return;
    quitState = true;
    running = false;
    for (auto& [id, s] : sessions)
        if (s->open)
            queue(*s, gf_makeSimRecord(SimRecvQuit{}, SimRecvId::Quit));
}

} // namespace jvt::platform
