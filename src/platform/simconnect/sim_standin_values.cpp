/*
 * Turns the world's state into the records a client receives. One variable of one object is read
 * and scaled to the unit asked for, the values of a definition are strung together as bytes in
 * definition order, and a header is put in front to make a record. The periodic sender walks that
 * path for the standing requests of each open session and queues the results. Building a record
 * only reads the world; the queueing at the end is what changes a session.
 */
#include "platform/simconnect/sim_events.h"
#include "platform/simconnect/sim_standin_world.h"

#include <chrono>

namespace jvt::platform {

// An id that is neither the user's nor in objects is no error: the pose keeps its defaults and the
// title is empty. The removed flag is not looked at, so a removed object still on record keeps
// giving its last values.
SimValue SimStandin::Impl::valueOf(const SimVariableRef& ref, std::uint32_t objectId) const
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
    // A title without an entry in staticCg counts as 10 ft and 0 pitch, so the ground test below
    // has a height for any object.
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
            // A forced state wins only when its optional holds a value; otherwise the height
            // decides. With a cg height of 10 ft and the 1 ft tolerance, 11 ft above ground is on
            // the ground and 11.5 ft is not. Keep this in step with objectOnGround, which the
            // trace uses.
            auto f = forcedGround.find(objectId);
            if (f != forcedGround.end() && f->second)
                onGround = *f->second;
            else
                onGround = agl <= cgFt + g_simOnGroundToleranceFt;
        }
        v.number = onGround ? 1 : 0;
        break;
    }
    case SimVar::ZuluTime: {
        std::int64_t epoch = zuluEpoch();
        // The remainder takes the sign of the epoch, so a day is added and the remainder taken
        // again: -1 becomes 86399, while 86401 stays 1.
        v.number = static_cast<double>(((epoch % 86400) + 86400) % 86400);
        break;
    }
    case SimVar::ZuluDayOfYear:
    case SimVar::ZuluYear: {
        // Rounds down, not towards zero, so that a time before 1970 falls on its own day. The day
        // count starts at 1: 1 February gives 31 + 1 = 32.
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
        v.number = static_cast<double>(isUser ? user.lightMask : (obj ? gf_simLightMask(obj->state) : 0));
        break;
    case SimVar::StaticCgToGround: v.number = cgFt; break;
    case SimVar::StaticPitch: v.number = cgPitch; break;
    case SimVar::Title: v.text = title; break;
    case SimVar::AtcModel: v.text = isUser ? user.model : std::string(); break;
    case SimVar::AtcId: {
        if (isUser) {
            v.text = user.atcId;
        } else if (obj) {
            // An override hides the id in the object's own record without changing it.
            auto o = atcIdOverrides.find(objectId);
            v.text = o != atcIdOverrides.end() ? o->second : obj->atcId;
        }
        break;
    }
    case SimVar::SpoilersHandlePosition: v.number = obj ? obj->state.spoilersPercent : 0; break;
    case SimVar::ThrottleLeverPosition:
        // Levers count from 1: index 1 reads element 0.
        v.number = obj ? obj->state.throttlePercent[ref.index - 1] : 0;
        break;
    }
    // From the stored unit to the requested one; clientSetData divides by the same factor. With a
    // factor of 2, a stored 5 reads as 10, and writing 10 stores 5.
    if (!ref.info.text)
        v.number *= ref.factor;
    return v;
}

std::vector<std::byte> SimStandin::Impl::block(const SimDefinition& def, std::uint32_t objectId) const
{
    std::vector<std::byte> out;
    for (const auto& ref : def.vars)
        gf_appendDatum(out, ref.type, valueOf(ref, objectId));
    // the record's size stays a multiple of 4, as the records are read in 32-bit steps
    while (out.size() % 4 != 0)
        out.push_back(std::byte{0});
    return out;
}

SimRecord SimStandin::Impl::objectData(SimRecvId id, std::uint32_t requestId, std::uint32_t defineId,
                                        const SimDefinition& def, std::uint32_t objectId, std::uint32_t entry,
                                        std::uint32_t outOf) const
{
    SimRecvObjectData d;
    d.requestId = requestId;
    d.objectId = objectId;
    d.defineId = defineId;
    d.entryNumber = entry;
    d.outOf = outOf;
    // The number of variables, not of bytes.
    d.defineCount = static_cast<std::uint32_t>(def.vars.size());
    return gf_makeSimRecord(d, id, block(def, objectId));
}

void SimStandin::Impl::sendPeriodic(SimPeriod period)
{
    for (auto& [sid, s] : sessions) {
        if (!s->open)
            continue;
        for (const auto& [rid, req] : s->periodic) {
            if (req.period != period)
                continue;
            // The definition is looked up at each sending, so a request whose definition is not
            // there sends nothing and stays in place.
            auto def = s->definitions.find(req.defineId);
            if (def == s->definitions.end())
                continue;
            queue(*s, objectData(SimRecvId::SimObjectData, req.requestId, req.defineId, def->second,
                                 req.objectId, 1, 1));
        }
    }
}

} // namespace jvt::platform
