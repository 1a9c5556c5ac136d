#pragma once
// The service's pace as the program must keep it. The weather reader's
// requests (nearest METAR, weather) keep "wrrl" apart, the traffic reader's
// (buffered, live) "rrl"; both follow the values of the last successful reply
// of their own kind (2000 ms when it gave none), and the first request of
// either after a login keeps the login's "wrrl". Parked-traffic queries and
// the logout are not paced. Times are milliseconds of a steady clock.
#include <cstdint>
#include <optional>
#include <string>

#include "rt-standin/scenario.h"

namespace jvt::standin {

// What a reply told the program about the pace.
struct ReplyPace {
    std::optional<int> status; // the integer "status" sent; nullopt when none reached the program
    std::optional<int> rrl, wrrl;
};

// Reads "status", "rrl" and "wrrl" the way the program does (integers only).
ReplyPace gf_replyPace(const Json& reply);

class PacingTracker {
public:
    explicit PacingTracker(int toleranceMs = 0, int revisitMs = 0);

    // The violation text when a request arriving at `nowMs` comes too early; nullopt when in time.
    std::optional<std::string> check(Endpoint endpoint, std::int64_t nowMs) const;
    // Notes the reply that left at `nowMs`.
    void noteReply(Endpoint endpoint, std::int64_t nowMs, const ReplyPace& pace);

    int trafficRrl() const { return m_trafficRrl; }
    int weatherWrrl() const { return m_weatherWrrl; }

private:
    struct Stream {
        std::optional<std::int64_t> lastReplyMs;
        int gapMs = 0;
    };
    const Stream* streamOf(Endpoint endpoint) const;
    Stream* streamOf(Endpoint endpoint);

    int m_toleranceMs;
    int m_revisitMs;
    Stream m_weather, m_traffic;
    std::optional<std::int64_t> m_lastAnyMs;
    int m_trafficRrl = 2000;
    int m_weatherWrrl = 2000;
};

} // namespace jvt::standin
