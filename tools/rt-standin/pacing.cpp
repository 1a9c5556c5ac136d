/*
 * Judges whether a request came too soon after earlier replies. gf_replyPace pulls the pace values
 * out of a reply, noteReply stores them with the time the reply left, and check compares a new
 * request with that state without changing it. A caller therefore has to note each reply before
 * checking the request that follows. The tracker takes no lock of its own.
 */
#include "rt-standin/pacing.h"

#include <fmt/format.h>

namespace jvt::standin {

namespace {

std::optional<int> lf_int(const Json& reply, const char* key)
{
    auto it = reply.find(key);
    if (it == reply.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int>();
}

// A missing status is not a refusal, so such a login still restarts both streams in noteReply.
bool lf_loginRefused(const std::optional<int>& status)
{
    return status && (*status == 400 || *status == 402 || *status == 404 || *status == 405 || *status == 500);
}

} // namespace

ReplyPace gf_replyPace(const Json& reply)
{
    ReplyPace p;
    if (!reply.is_object()) return p;
    p.status = lf_int(reply, "status");
    p.rrl = lf_int(reply, "rrl");
    p.wrrl = lf_int(reply, "wrrl");
    return p;
}

PacingTracker::PacingTracker(int toleranceMs, int revisitMs) : m_toleranceMs(toleranceMs), m_revisitMs(revisitMs) {}

// nullptr marks an endpoint that belongs to neither stream; check then finds nothing to compare.
const PacingTracker::Stream* PacingTracker::streamOf(Endpoint e) const
{
    switch (e) {
    case Endpoint::NearestMetar:
    case Endpoint::Weather: return &m_weather;
    case Endpoint::Traffic:
    case Endpoint::Buffered: return &m_traffic;
    default: return nullptr;
    }
}

PacingTracker::Stream* PacingTracker::streamOf(Endpoint e)
{
    return const_cast<Stream*>(static_cast<const PacingTracker*>(this)->streamOf(e));
}

std::optional<std::string> PacingTracker::check(Endpoint e, std::int64_t nowMs) const
{
    if (e == Endpoint::Auth) {
        // A revisitMs of 0 turns the login check off. With 5000 and a tolerance of 100, a login
        // after 4899 ms is reported and one after 4900 ms passes.
        if (m_revisitMs > 0 && m_lastAnyMs && nowMs - *m_lastAnyMs < m_revisitMs - m_toleranceMs)
            return fmt::format("pacing: login {} ms after the last request, {} ms required", nowMs - *m_lastAnyMs,
                               m_revisitMs);
        return std::nullopt;
    }
    const Stream* s = streamOf(e);
    if (!s || !s->lastReplyMs) return std::nullopt;
    const std::int64_t elapsed = nowMs - *s->lastReplyMs;
    if (elapsed < s->gapMs - m_toleranceMs)
        return fmt::format("pacing: {} request {} ms after the previous {} reply, {} ms required", gf_endpointName(e),
                           elapsed, s == &m_weather ? "weather reader" : "traffic reader", s->gapMs);
    return std::nullopt;
}

void PacingTracker::noteReply(Endpoint e, std::int64_t nowMs, const ReplyPace& pace)
{
    // Set ahead of the switch so that refused logins, logouts and parked queries count for the
    // login check too.
    m_lastAnyMs = nowMs;
    switch (e) {
    case Endpoint::Auth:
        if (lf_loginRefused(pace.status)) return;
        // Both streams wait the login's wrrl once; m_trafficRrl stays as it was until a traffic
        // reply with status 200 sets it.
        m_weatherWrrl = pace.wrrl.value_or(2000);
        m_weather = {nowMs, m_weatherWrrl};
        m_traffic = {nowMs, m_weatherWrrl};
        return;
    case Endpoint::Weather:
        // Another status keeps the old gap, yet the line below still restarts the clock.
        if (pace.status == 200) m_weatherWrrl = pace.wrrl.value_or(2000);
        m_weather = {nowMs, m_weatherWrrl};
        return;
    case Endpoint::NearestMetar:
        m_weather = {nowMs, m_weatherWrrl};
        return;
    case Endpoint::Traffic:
    case Endpoint::Buffered:
        if (pace.status == 200) m_trafficRrl = pace.rrl.value_or(2000);
        m_traffic = {nowMs, m_trafficRrl};
        return;
    default:
        return;
    }
}

} // namespace jvt::standin
