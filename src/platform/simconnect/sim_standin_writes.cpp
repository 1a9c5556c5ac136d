/*
 * Carries out the client calls that change the world: data writes, event mapping and transmission,
 * and notification groups. Each takes the world lock and hands its work to Impl::call, which
 * checks the session, numbers the packet and logs the call. Work that is refused still returns
 * S_OK; the refusal shows as a violation and as an exception record queued to the client with the
 * packet number. Order matters to a client: an event must be mapped before it is sent or put in a
 * group, and a group needs an event before it can have a priority.
 */
#include "platform/simconnect/sim_standin_world.h"

#include "platform/simconnect/sim_events.h"

namespace jvt::platform {

// Definition, object and size are checked in that order and the first failure ends the call, so at
// most one exception is queued and the object is untouched until all three have passed. The values
// then go straight into the live object, and the histories and the trace are written once at the
// end.
HRESULT SimStandin::clientSetData(std::uint32_t sessionId, std::uint32_t defineId, std::uint32_t objectId,
                                  std::uint32_t arrayCount, std::uint32_t unitSize, const void* data)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_SetDataOnSimObject", sessionId, {defineId, objectId}, "",
                  [&](SimSession& s, std::uint32_t packet) {
                      const SimDefinition* def = w.knownDefinition(s, defineId, packet, 1, "set data");
                      if (!def)
                          return S_OK;
                      SimObjectRecord* obj = w.liveObject(objectId);
                      // Every id up to and including the user's counts as the user's object, 0
                      // among them. Above that, an object marked removed is refused just like an
                      // id that was never given out.
                      if (objectId <= w.scenario.userObjectId || !obj) {
                          w.violation("set data " + std::to_string(defineId) + " on " +
                                      (objectId <= w.scenario.userObjectId ? "the user's object " : "unknown object ") +
                                      std::to_string(objectId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 2);
                          return S_OK;
                      }
                      const SimDefinition& d = *def;
                      // The loop below finds each value by adding up fixed sizes, which works only
                      // when the definition has no variable-length string and the unit is exactly
                      // as long as the definition. An arrayCount of 0 or 1 means one unit; 2 or
                      // more is refused.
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
                          // Moves on before the writable test, so that a skipped variable still
                          // uses up its bytes. After a read-only value of 8 bytes at offset 0, the
                          // next one is read at 8.
                          offset += gf_datumSize(ref.type);
                          if (!ref.info.writable) {
                              w.violation("set data of read-only \"" + std::string(ref.info.name) + "\"");
                              continue;
                          }
                          // Back to the unit the object is stored in, the reverse of the scaling
                          // in valueOf. A factor of 0 leaves the number as it is, since dividing
                          // would put an infinity or a NaN into the pose.
                          double base = ref.factor != 0 ? v.number / ref.factor : v.number;
                          SimPose& p = obj->pose;
                          switch (ref.info.var) {
                          // Only latitude and longitude mark a position write. Altitude, attitude
                          // or speed written without them changes the pose but adds no position
                          // sample and no trace line.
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
                              // The same counting from 1 as in valueOf: lever 1 is element 0.
                              obj->state.throttlePercent[ref.index - 1] = base;
                              controls = true;
                              break;
                          // A writable variable without a case here is read past and changes
                          // nothing.
                          default: break;
                          }
                      }
                      // After the loop, so that one call makes one sample holding the whole new
                      // pose, whatever the order of the variables. The sequence number runs across
                      // all objects and so tells apart samples of the same frame.
                      if (position) {
                          obj->positions.push_back({w.frames, w.nowMs(), ++w.positionSequence, obj->pose});
                          // With a limit of 100 the list is cut to its newest 100 once it reaches
                          // 201 entries. That is also the room giveRecordLists asks for, so the
                          // two sizes belong together.
                          gf_trimSimList(obj->positions, w.recordLimit);
                          if (w.trace)
                              w.trace->position(w.nowMs(), w.zuluEpoch(), obj->objectId, obj->pose,
                                                w.objectOnGround(*obj));
                      }
                      if (controls) {
                          // Takes the state after the write, not just what was written: a call
                          // that sets only the spoilers also records the throttles as they stood.
                          // Only the first two levers are kept.
                          obj->controlWrites.push_back({w.frames, w.nowMs(), obj->state.spoilersPercent,
                                                        obj->state.throttlePercent[0], obj->state.throttlePercent[1]});
                          gf_trimSimList(obj->controlWrites, w.recordLimit);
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
    return w.call("SimConnect_MapClientEventToSimEvent", sessionId, {eventId}, name, [&](SimSession& s, std::uint32_t packet) {
        auto canonical = gf_canonicalSimEvent(name);
        if (!canonical) {
            w.violation("unknown simulator event \"" + name + "\"");
            w.queueException(s, SimException::NameUnrecognized, packet, 2);
            return S_OK;
        }
        // Keeps the canonical name, which is what a later transmit applies to the object. Mapping
        // the same client id again replaces the earlier name, and a refused name leaves an earlier
        // mapping as it was.
        s.mappedEvents[eventId] = *canonical;
        return S_OK;
    });
}

HRESULT SimStandin::clientTransmitEvent(std::uint32_t sessionId, std::uint32_t objectId, std::uint32_t eventId,
                                        std::uint32_t data, std::uint32_t groupId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_TransmitClientEvent", sessionId, {objectId, eventId, data, groupId}, "",
                  [&](SimSession& s, std::uint32_t packet) {
                      // Comes before the look at the object, so an unmapped event is a violation
                      // even when it is meant for the user's aircraft. The groupId plays no part
                      // here beyond the call log.
                      auto mapped = s.mappedEvents.find(eventId);
                      if (mapped == s.mappedEvents.end()) {
                          w.violation("transmit of unmapped client event " + std::to_string(eventId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 2);
                          return S_OK;
                      }
                      if (objectId == SIMCONNECT_OBJECT_ID_USER || objectId == w.scenario.userObjectId)
                          return S_OK; // the user's aircraft: not modelled
                      // The user's ids have been dealt with above, so what fails here is an
                      // unknown or removed object.
                      SimObjectRecord* obj = w.liveObject(objectId);
                      if (!obj) {
                          w.violation("client event " + mapped->second + " to unknown object " +
                                      std::to_string(objectId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 1);
                          return S_OK;
                      }
                      // The object's state changes first, then the event joins its history under
                      // both the simulator name and the client's own id.
                      gf_applySimEvent(obj->state, mapped->second, data);
                      obj->events.push_back({w.frames, w.nowMs(), mapped->second, eventId, data});
                      gf_trimSimList(obj->events, w.recordLimit);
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
                  [&](SimSession& s, std::uint32_t packet) {
                      // The mapping has to exist already; a refused call does not create the group
                      // either.
                      if (!s.mappedEvents.contains(eventId)) {
                          w.violation("group " + std::to_string(groupId) + " given unmapped client event " +
                                      std::to_string(eventId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 2);
                          return S_OK;
                      }
                      // The first event creates the group. Adding an event again appends a second
                      // entry rather than changing the maskable flag of the first.
                      s.groups[groupId].emplace_back(eventId, maskable);
                      return S_OK;
                  });
}

HRESULT SimStandin::clientSetGroupPriority(std::uint32_t sessionId, std::uint32_t groupId, std::uint32_t priority)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_SetNotificationGroupPriority", sessionId, {groupId, priority}, "",
                  [&](SimSession& s, std::uint32_t packet) {
                      // Tested with contains, since indexing would create the very group that is
                      // being looked for. Groups come into being in clientAddToGroup.
                      if (!s.groups.contains(groupId)) {
                          w.violation("priority of unknown group " + std::to_string(groupId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 1);
                          return S_OK;
                      }
                      // A later call replaces the priority; the group's list of events is not
                      // touched.
                      s.groupPriorities[groupId] = priority;
                      return S_OK;
                  });
}

} // namespace jvt::platform
