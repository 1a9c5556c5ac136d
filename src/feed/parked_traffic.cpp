/*
 * Asks the service for the aircraft parked around the park airport and leaves them in the traffic
 * reader's parked list. gf_readParkedTraffic sets the box, runs the query and turns a failing
 * status into a log line or an exception. The query posts the form, checks the status inside the
 * reply, fills one parse context and passes the records to processLine. A login must have set the
 * GUID before; without one no request is sent.
 */
#include "feed/rt_readers.h"

#include "feed/service_client.h"
#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/clock.h"
#include "frame/util/folders.h"
#include "frame/util/week_time.h"
#include "simlink/user_state.h"
#include "stands/park_airports_state.h"
#include "stands/stand_search.h"

#include <fmt/format.h>

#include <chrono>
#include <numbers>

namespace jvt {

namespace {

// The query did not reach the service or its answer could not be read.
constexpr int lf_statusLost = -1;

} // namespace

// The latitudes use a fixed offset, the longitudes come from points due west and due east, so the
// box spans more degrees of longitude the further it lies from the equator. At latitude 50.0 top
// is 50.04996 and bottom 49.95004, which the query sends as 50.05 and 49.95.
TrafficBox gf_parkedBoxAround(const LatLon& position)
{
    TrafficBox box;
    box.top = position.latitude + 0.04996402877697842;
    box.bottom = position.latitude - 0.04996402877697842;
    LatLon edge;
    box.left = gf_destinationPoint(edge, position, -std::numbers::pi / 2, 18228.34647).longitude;
    box.right = gf_destinationPoint(edge, position, std::numbers::pi / 2, 18228.34647).longitude;
    return box;
}

void TrafficReader::processLine(std::string_view key, const RecordFields& record)
{
    // A record that throws is logged and dropped here, so the rest of the reply is still read; let
    // out, the exception would make readParkedTraffic clear the whole list.
    try {
        if (gf_parseParkedRecord(key, record, m_parkedContext, parkedRecord) == ParkedDrop::none)
            parked.push_back(parkedRecord);
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("exception in processLine: {}", e.what()));
    }
}

bool TrafficReader::readParkedTraffic(int& status)
{
    // An empty GUID returns before the clears, so parked keeps its former content and status the
    // caller's value.
    const std::string guid = guidCopy();
    if (guid.empty())
        return false;
    parkedReply.clear();
    parked.clear();
    try {
        const std::string body = gf_formBody({{"GUID", guid},
                                              {"top", fmt::format("{:.2F}", parkedBox.top)},
                                              {"bottom", fmt::format("{:.2F}", parkedBox.bottom)},
                                              {"left", fmt::format("{:.2F}", parkedBox.left)},
                                              {"right", fmt::format("{:.2F}", parkedBox.right)},
                                              {"querytype", "parkedtraffic"},
                                              {"toffset", fmt::format("{}", toffset.load())}});
        // The request has a handle slot of its own, so curlHandle is not overwritten.
        const PostOutcome post = gf_servicePost(&parkedCurl, stop.flag(), "/v4/traffic", body, parkedReply);
        if (post.result == PostResult::noHandle) {
            gf_logPrefixed("curl init error ?");
            status = lf_statusLost;
            return false;
        }
        if (post.result == PostResult::stopped) {
            status = lf_statusLost;
            return false;
        }
        if (post.result != PostResult::ok) {
            gf_logPrefixed(fmt::format("{} curl parkedtraffic code_pt: {}", gf_utcNowText(), post.error));
            status = lf_statusLost;
            return false;
        }
        TrafficReply& answer = m_parkedReply;
        answer.read(parkedReply);
        const std::optional<int> code = answer.status();
        // An absent status also compares unequal to 200 and is then reported as 100.
        if (code != 200) {
            status = code.value_or(g_statusAbsent);
            return false;
        }
        // Filled once before the records, so a whole reply is judged against one snapshot of
        // stands and aircraft settings.
        m_parkedContext.userStandName = gf_userStandNameCopy();
        const UserAircraftState latest = gf_latestUserState();
        m_parkedContext.closestStandName = gf_closestStandName({latest.latitude, latest.longitude});
        m_parkedContext.lightAircraft = LIGHT_AIRCRAFT.value;
        m_parkedContext.highPerfAircraft = HIGH_PERF_AIRCRAFT.value;
        m_parkedContext.helicopters = HELICOPTERS.value;
        answer.forEachRecord(nullptr, [this](std::string_view key, const RecordFields& record) {
            if (!stop)
                processLine(key, record);
        });
        return true;
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("parkedtraffic exception: {}", e.what()));
        // Records parsed before the failure go as well, so no half-read reply stays in parked.
        parked.clear();
        status = lf_statusLost;
        return false;
    }
}

bool gf_readParkedTraffic()
{
    TrafficReader& reader = g_trafficReader;
    const Airport park = gf_parkAirportCopy();
    reader.parkedBox = gf_parkedBoxAround({park.latitude, park.longitude});
    int status = 0;
    if (reader.readParkedTraffic(status)) {
        gf_finishParked(reader.parked, gf_halfHourNow(), MAX_FIT.value, RT_PARKTRAFFIC_ONLY.value);
        return true;
    }
    switch (status) {
    case 400: throw SysErrorException(400, "RT API parameter fault");
    case 403: throw SysErrorException(403, "No data for this license type");
    case 401:
        gf_logPrefixed(fmt::format("RT Parked traffic: re-authentication to RT API is needed {}", g_productShortName));
        break;
    case lf_statusLost:
        break;   // logged by the query; the caller keeps what it has
    default:
        gf_logPrefixed(fmt::format("RT parkedtraffic error status: {}", status));
        break;
    }
    return false;
}

} // namespace jvt
