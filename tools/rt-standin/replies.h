#pragma once
// The reply bodies of the service's requests, built from a scenario at a given
// time: recorded replies with their report times moved to the present, merged
// with the scenario's scripted traffic, or built-in replies.
#include <string>

#include "rt-standin/scenario.h"
#include "rt-standin/tracks.h"

namespace jvt::standin {

struct ReplyContext {
    double now = 0;          // seconds since 1970
    double trackEpoch = 0;   // seconds since 1970 at which the scripted tracks start
    std::string guid;        // the GUID this login hands out (auth only)
    Box box;                 // traffic and parked requests
    int bufferCount = 5;     // buffered requests
    int bufferTime = 6;
    std::string airports;    // weather requests
    std::string server;      // the server named at the last login (logout replies)
};

// Moves every report time of a recorded reply by whole seconds so that its
// newest data ("dataepoch", else the newest record) stands at `now`. Times keep
// their JSON kind (an integer stays an integer). Returns the shift applied.
double gf_moveTimesToPresent(Json& reply, Endpoint endpoint, double now);

// The successful reply of an endpoint (Unknown gives an empty object).
Json gf_buildReply(const Scenario& scenario, Endpoint endpoint, const ReplyContext& context);

// The refusal or error reply {"status":N,"message":...}.
Json gf_statusReply(int status, const std::string& message = {});

// The message the service gives with a code.
std::string gf_statusMessage(int status);

} // namespace jvt::standin
