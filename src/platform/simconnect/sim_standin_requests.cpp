/*
 * Handles data definitions and the requests that read through them. A client first builds a
 * definition datum by datum, then names it in a request, which is answered once, repeated by
 * period, or spread over the objects near the user. Definitions and periodic requests belong to
 * the session, while objects and the user's position are shared, so the calls here hold the world
 * mutex. Periodic requests are only stored here; the clock code sends their data when the period
 * comes round.
 */
#include "platform/simconnect/sim_standin_world.h"


#include <algorithm>
#include <cmath>

namespace jvt::platform {

namespace {

constexpr double lf_earthRadiusM = 6371008.8;
constexpr std::uint32_t lf_maxByTypeRadiusM = 200000;

// Great-circle distance in metres (haversine).
double lf_distanceM(double lat1, double lon1, double lat2, double lon2)
{
    // For two points on the equator one degree apart, dl is 0.0174533 and the result is the radius
    // times that, about 111,195 m.
    double p1 = lat1 * g_simDegToRad, p2 = lat2 * g_simDegToRad;
    double dp = p2 - p1, dl = (lon2 - lon1) * g_simDegToRad;
    double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can push a slightly above 1 for points on opposite sides of the globe; without the
    // min, asin would return NaN.
    return 2 * lf_earthRadiusM * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace

HRESULT SimStandin::clientAddToDefinition(std::uint32_t sessionId, std::uint32_t defineId, const std::string& datum,
                                          const std::string& units, SimDatumType type, std::uint32_t)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_AddToDataDefinition", sessionId, {defineId}, datum, [&](SimSession& s, std::uint32_t packet) {
        std::string error;
        auto ref = gf_resolveSimVariable(datum, units, type, error);
        if (!ref) {
            w.violation("definition " + std::to_string(defineId) + ": " + error);
            w.queueException(s, SimException::NameUnrecognized, packet, 2);
            return S_OK;
        }
        // The entry is made by the first datum that resolves, so a bad name alone doesn't create a
        // definition. vars keeps the order of the calls.
        SimDefinition& def = s.definitions[defineId];
        def.vars.push_back(*ref);
        // A StringV has no fixed length, so it only sets the flag: datums of 8 and 4 bytes plus a
        // StringV give a fixedSize of 12.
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
    return w.call("SimConnect_ClearDataDefinition", sessionId, {defineId}, "", [&](SimSession& s, std::uint32_t packet) {
        if (s.definitions.erase(defineId) == 0) {
            w.violation("clear of unknown definition " + std::to_string(defineId));
            w.queueException(s, SimException::UnrecognizedId, packet, 1);
            return S_OK;
        }
        // Periodic requests that use the definition must go with it, or the next period would look
        // for a definition that no longer exists.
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
                  [&](SimSession& s, std::uint32_t packet) {
                      const SimDefinition* def =
                          w.knownDefinition(s, defineId, packet, 2, "request " + std::to_string(requestId));
                      if (!def)
                          return S_OK;
                      // SIMCONNECT_OBJECT_ID_USER is an alias, so it is turned into the real id
                      // before the check and before it is stored; later steps can then compare
                      // plain ids.
                      std::uint32_t actual = objectId == SIMCONNECT_OBJECT_ID_USER ? w.scenario.userObjectId : objectId;
                      if (actual != w.scenario.userObjectId && !w.liveObject(actual)) {
                          w.violation("request " + std::to_string(requestId) + " on unknown object " +
                                      std::to_string(objectId));
                          w.queueException(s, SimException::UnrecognizedId, packet, 3);
                          return S_OK;
                      }
                      switch (period) {
                      case SimPeriod::Never:
                          // Cancels the periodic request with this id and does nothing if there is
                          // none. The definition and object still have to be known to get this
                          // far.
                          s.periodic.erase(requestId);
                          break;
                      case SimPeriod::Once:
                          s.periodic.erase(requestId);
                          w.queue(s, w.objectData(SimRecvId::SimObjectData, requestId, defineId, *def, actual,
                                                  1, 1));
                          break;
                      default:
                          // Asking again with the same request id replaces the earlier entry. No
                          // data is queued here; the first comes with the next period.
                          s.periodic[requestId] = SimPeriodicRequest{requestId, defineId, actual, period};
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
                  [&](SimSession& s, std::uint32_t packet) {
                      const SimDefinition* def = w.knownDefinition(s, defineId, packet, 2,
                                                                "request " + std::to_string(requestId) + " by type");
                      if (!def)
                          return S_OK;
                      double radius = std::min(radiusMeters, lf_maxByTypeRadiusM);
                      std::vector<std::uint32_t> ids;
                      // The user's aircraft is listed first and whatever the radius, so a radius
                      // of 0 yields it alone.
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
                      // Each record tells its place and the total: the user and two aircraft in
                      // range give 1 of 3, 2 of 3 and 3 of 3. With no match n is 0 and nothing is
                      // queued.
                      for (std::uint32_t i = 0; i < n; ++i)
                          w.queueLater(s, w.byTypeDelayUs,
                                       w.objectData(SimRecvId::SimObjectDataByType, requestId, defineId, *def,
                                                    ids[i], i + 1, n));
                      return S_OK;
                  });
}

} // namespace jvt::platform
