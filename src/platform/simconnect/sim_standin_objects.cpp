/*
 * Carries out the calls a client makes on AI aircraft: create, release control, give a flight plan
 * and remove. Each takes the world mutex and runs its work as a lambda through Impl::call, which
 * supplies the session and the packet number. A refused request still returns S_OK from the
 * lambda; the client learns of it from an exception record queued with that packet number. Objects
 * live in a map shared by the sessions, and removal marks them there, so code that walks the map
 * has to check the removed flag.
 */
#include "platform/simconnect/sim_standin_world.h"


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace jvt::platform {

HRESULT SimStandin::clientCreateAi(std::uint32_t sessionId, const std::string& title, const std::string& tail,
                                   const SIMCONNECT_DATA_INITPOSITION& init, std::uint32_t requestId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_AICreateNonATCAircraft", sessionId, {requestId}, title + " | " + tail,
                  [&](SimSession& s, std::uint32_t packet) {
                      // The number after packet is the place of the offending argument, counted
                      // from 1 after the session: the title here, the path as 2 in a flight plan.
                      if (title.empty() || w.refusedTitles.contains(title)) {
                          w.queueException(s, SimException::CreateObjectFailed, packet, 1);
                          return S_OK;
                      }
                      // Removed records can still sit in the map, so only live ones count against
                      // the limit: five records with two removed are 3 live, which a limit of 3
                      // refuses.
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
                      obj.atcId = tail.substr(0, g_simMaxAtcIdLength);
                      obj.initPosition = init;
                      obj.createSendId = packet;
                      obj.createRequestId = requestId;
                      obj.createFrame = w.frames;
                      obj.createTimeMs = w.nowMs();
                      obj.pose.latitude = init.latitude;
                      obj.pose.longitude = init.longitude;
                      obj.pose.altitudeFt = init.altitude;
                      // The init position gives angles in degrees while the pose keeps radians: a
                      // heading of 90 becomes about 1.5708.
                      obj.pose.pitchRad = init.pitch * g_simDegToRad;
                      obj.pose.bankRad = init.bank * g_simDegToRad;
                      obj.pose.headingRad = init.heading * g_simDegToRad;
                      obj.pose.trueAirspeedKt = init.airspeed;
                      obj.pose.groundSpeedKt = init.airspeed;
                      obj.state.gearDown = true;
                      w.giveRecordLists(obj);
                      // obj has been moved from after this line, so the trace and the records
                      // below read from stored, the object in the map.
                      auto& stored = w.objects[obj.objectId] = std::move(obj);
                      if (w.trace)
                          w.trace->create(w.nowMs(), w.zuluEpoch(), stored.objectId,
                                          stored.type == SimObjectType::Helicopter, stored.title, stored.atcId,
                                          stored.pose);
                      SimRecvAssignedObjectId a;
                      a.requestId = requestId;
                      a.objectId = stored.objectId;
                      // Queued ahead of ObjectAdded, which may be held back by objectAddedDelayUs,
                      // so the client can tie the id to its request before hearing of the new
                      // object.
                      w.queue(s, gf_makeSimRecord(a, SimRecvId::AssignedObjectId));
                      w.sendAddRemove("ObjectAdded", stored, w.objectAddedDelayUs);
                      return S_OK;
                  });
}

HRESULT SimStandin::clientReleaseAi(std::uint32_t sessionId, std::uint32_t objectId, std::uint32_t requestId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_AIReleaseControl", sessionId, {objectId, requestId}, "",
                  [&](SimSession& s, std::uint32_t packet) {
                      // Ids up to the user's own are turned away before the lookup, so the user's
                      // aircraft cannot be released as an AI object.
                      SimObjectRecord* obj = objectId > w.scenario.userObjectId ? w.liveObject(objectId) : nullptr;
                      if (!obj) {
                          w.violation("release of unknown object " + std::to_string(objectId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 1);
                          return S_OK;
                      }
                      obj->state.released = true;
                      obj->releaseFrames.push_back(w.frames);
                      gf_trimSimList(obj->releaseFrames, w.recordLimit);
                      return S_OK;
                  });
}

HRESULT SimStandin::clientSetFlightPlan(std::uint32_t sessionId, std::uint32_t objectId, const std::string& path,
                                        std::uint32_t requestId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_AISetAircraftFlightPlan", sessionId, {objectId, requestId}, path,
                  [&](SimSession& s, std::uint32_t packet) {
                      SimObjectRecord* obj = objectId > w.scenario.userObjectId ? w.liveObject(objectId) : nullptr;
                      if (!obj) {
                          w.violation("flight plan for unknown object " + std::to_string(objectId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 1);
                          return S_OK;
                      }
                      // The file is read at once and its text kept with the frame number, so later
                      // changes to the file don't alter the record.
                      std::ifstream in(std::filesystem::path(path), std::ios::binary);
                      std::stringstream text;
                      if (in)
                          text << in.rdbuf();
                      std::string content = text.str();
                      // A file that can't be opened, an empty one and one without the marker all
                      // end here; the rest of the content is not checked.
                      if (!in || content.find("<FlightPlan.FlightPlan>") == std::string::npos) {
                          w.queueException(s, SimException::LoadFlightplanFailed, packet, 2);
                          return S_OK;
                      }
                      obj->flightPlans.push_back({w.frames, path, std::move(content)});
                      gf_trimSimList(obj->flightPlans, w.recordLimit);
                      return S_OK;
                  });
}

HRESULT SimStandin::clientRemoveAi(std::uint32_t sessionId, std::uint32_t objectId, std::uint32_t requestId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_AIRemoveObject", sessionId, {objectId, requestId}, "", [&](SimSession& s, std::uint32_t packet) {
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
        // Periodic requests on the object are dropped in every session, not just the caller's,
        // because a later frame or second would otherwise ask for data of an object that is gone.
        for (auto& [id, other] : w.sessions)
            std::erase_if(other->periodic, [objectId](const auto& kv) { return kv.second.objectId == objectId; });
        w.sendAddRemove("ObjectRemoved", *obj, 0);
        w.keepRemoved(*obj);
        return S_OK;
    });
}

} // namespace jvt::platform
