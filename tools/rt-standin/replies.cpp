/*
 * Builds the JSON body for each endpoint from the scenario and the request's context.
 * gf_buildReply copies the stored reply or makes a built-in one, moves stored times to the
 * present, applies the scenario's overrides and then merges tracks and parked aircraft. The merge
 * comes after the move because merged records already carry present times. The scenario is only
 * read, so the same one can serve any number of requests.
 */
#include "rt-standin/replies.h"

#include "rt-standin/recorded_tracks.h"

#include <cmath>

#include <fmt/format.h>

namespace jvt::standin {

namespace {

// Parked records hold their report time in cell 5, live ones in cell 10, where
// gf_recordedLiveRecord writes it.
int lf_timeIndex(Endpoint endpoint) { return endpoint == Endpoint::Parked ? 5 : 10; }

// Calls `fn` on every record array of a traffic reply.
template <class Fn>
void lf_forEachRecord(Json& reply, Endpoint endpoint, Fn&& fn)
{
    // Records sit directly under "data", or one level deeper under "buffer_N" in buffered replies.
    // Whatever has another shape is passed over, so fn can rely on getting an array, which it may
    // change in place.
    auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) return;
    auto walk = [&](Json& records) {
        if (!records.is_object()) return;
        for (auto& [key, record] : records.items())
            if (record.is_array()) fn(record);
    };
    if (endpoint == Endpoint::Buffered) {
        for (auto& [name, buffer] : data->items())
            if (name.rfind("buffer_", 0) == 0) walk(buffer);
    } else {
        walk(*data);
    }
}

// Null and text are left untouched.
void lf_shift(Json& value, long long shift)
{
    if (value.is_number_integer())
        value = value.get<long long>() + shift;
    else if (value.is_number_float())
        value = value.get<double>() + static_cast<double>(shift);
}

// Creates "data" when it is missing and replaces it when it is no object, such as an empty array;
// what it held is then lost.
Json& lf_dataObject(Json& reply)
{
    Json& data = reply["data"];
    if (!data.is_object()) data = Json::object();
    return data;
}

// Records are keyed by hex, so a track replaces a stored record of the same aircraft, and a
// recorded track replaces a scripted one.
void lf_addTracks(const Scenario& s, Json& records, const Box& box, double reportTime, double trackEpoch)
{
    for (const auto& track : s.tracks) {
        auto state = gf_trackStateAt(track, reportTime - trackEpoch);
        if (!state || !gf_inBox(box, state->position)) continue;
        records[track.hex] = gf_liveRecord(track, *state, reportTime);
    }
    for (const auto& track : s.recordedTracks) {
        const double start = trackEpoch + track.startS;
        const RecordedRow* row = gf_recordedRowAt(track, reportTime - start);
        if (!row || !gf_inBox(box, {row->lat, row->lon})) continue;
        // The record carries the time of its row, not that of the request. With start 1060, a
        // first row at 500 and a request at 1063.6, the row at 503 is chosen and reported as 1063.
        // A gap in the recording thus shows as ageing data.
        const double rowTime = start + (row->timeS - track.rows.front().timeS);
        records[track.hex.empty() ? row->hex : track.hex] = gf_recordedLiveRecord(track, *row, rowTime);
    }
}

bool lf_hasTracks(const Scenario& s) { return !s.tracks.empty() || !s.recordedTracks.empty(); }

// Returns a copy, so the changes made for one reply do not reach the scenario. A null value tells
// gf_buildReply that nothing is stored.
Json lf_base(const Scenario& s, Endpoint e)
{
    auto it = s.replies.find(e);
    return it == s.replies.end() ? Json() : it->second;
}

} // namespace

double gf_moveTimesToPresent(Json& reply, Endpoint endpoint, double now)
{
    if (!reply.is_object()) return 0;
    const int index = lf_timeIndex(endpoint);
    std::optional<double> reference;
    if (auto it = reply.find("dataepoch"); it != reply.end() && it->is_number()) {
        reference = it->get<double>();
    } else {
        lf_forEachRecord(reply, endpoint, [&](Json& r) {
            // Without a numeric "dataepoch" the newest record time becomes the reference.
            if (r.size() > static_cast<size_t>(index) && r[index].is_number())
                reference = std::max(reference.value_or(r[index].get<double>()), r[index].get<double>());
        });
    }
    if (!reference) return 0;
    // One shift serves the whole reply, so records keep their age relative to each other. With now
    // 1000.4 and a dataepoch of 700 the shift is 300, and a record at 695.5 moves to 995.5.
    const long long shift = std::llround(now - *reference);
    for (const char* key : {"dataepoch", "endepoch"})
        if (auto it = reply.find(key); it != reply.end()) lf_shift(*it, shift);
    lf_forEachRecord(reply, endpoint, [&](Json& r) {
        if (r.size() > static_cast<size_t>(index)) lf_shift(r[index], shift);
    });
    return static_cast<double>(shift);
}

std::string gf_statusMessage(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Parameter fault";
    case 401: return "GUID not found, please re-authenticate";
    case 402: return "License expired";
    case 403: return "No data for this license type";
    case 404: return "License not recognized";
    case 405: return "Another session is active for this license";
    case 406: return "Request rate exceeded, slow down";
    case 500: return "No database connection";
    default: return fmt::format("Error {}", status);
    }
}

Json gf_statusReply(int status, const std::string& message)
{
    return Json{{"status", status}, {"message", message.empty() ? gf_statusMessage(status) : message}};
}

Json gf_buildReply(const Scenario& s, Endpoint e, const ReplyContext& c)
{
    Json reply = lf_base(s, e);
    // Must be noted here, as reply is filled in below and would no longer be null.
    const bool recorded = !reply.is_null();
    const std::string server = s.server.value_or("standin");
    const long long now = static_cast<long long>(std::floor(c.now));

    switch (e) {
    case Endpoint::Auth:
        if (!recorded)
            reply = Json{{"status", 200}, {"rrl", 2000},         {"wrrl", 2000},  {"type", 2},
                         {"expiry", now + 30 * 86400 + 3600}, {"GUID", ""},     {"server", server}};
        // A stored reply without a GUID stays without one; the built-in reply has an empty entry
        // so that it passes this test.
        if (reply.contains("GUID")) reply["GUID"] = c.guid;
        // The spare hour keeps the count of whole days steady: with expiryDays 10, the time left
        // divided by 86400 still gives 10 for the next hour.
        if (s.expiryDays) reply["expiry"] = now + static_cast<long long>(*s.expiryDays) * 86400 + 3600;
        if (s.accountType) reply["type"] = *s.accountType;
        if (s.server) reply["server"] = *s.server;
        if (s.rrl) reply["rrl"] = *s.rrl;
        if (s.wrrl) reply["wrrl"] = *s.wrrl;
        break;
    case Endpoint::Deauth:
        // The scenario's server name comes first, then the one in the context, then "standin".
        if (!recorded)
            reply = Json{{"status", 200},
                         {"message", "Logged out"},
                         {"server", c.server.empty() || s.server ? server : c.server}};
        if (s.server) reply["server"] = *s.server;
        break;
    case Endpoint::NearestMetar:
        if (!recorded) {
            Json data = Json::array();
            if (!s.metarStation.empty()) data.push_back(Json{{"ICAO", s.metarStation}});
            reply = Json{{"status", 200}, {"message", "OK"}, {"data", data}};
        }
        break;
    case Endpoint::Weather:
        if (!recorded)
            reply = Json{{"wrrl", 2000},
                         {"status", 200},
                         {"message", "OK"},
                         {"data", Json{{"ICAO", c.airports}, {"QNH", 1013}}}};
        if (s.wrrl) reply["wrrl"] = *s.wrrl;
        if (s.qnh) lf_dataObject(reply)["QNH"] = *s.qnh;
        break;
    case Endpoint::Traffic:
    case Endpoint::Buffered:
    case Endpoint::Parked: {
        if (!recorded)
            reply = Json{{"data", Json::object()}, {"rrl", 2000}, {"status", 200}, {"dataepoch", now}};
        else if (s.moveTimesToPresent)
            gf_moveTimesToPresent(reply, e, c.now);
        if (s.rrl) reply["rrl"] = *s.rrl;
        if (e == Endpoint::Traffic) {
            // The test keeps a stored "data" of unusual shape as it is when there are no tracks to
            // add, since lf_dataObject would replace it.
            if (lf_hasTracks(s)) lf_addTracks(s, lf_dataObject(reply), c.box, c.now, c.trackEpoch);
        } else if (e == Endpoint::Buffered) {
            // A stored reply without tracks passes unchanged; a built-in one gets its buffers even
            // if they stay empty.
            if (!recorded || lf_hasTracks(s)) {
                Json& data = lf_dataObject(reply);
                // Each buffer looks further back by bufferTime. With 5 buffers and a bufferTime of
                // 6, buffer_0 shows the traffic 6 s ago and buffer_4 that of 30 s ago.
                for (int k = 0; k < c.bufferCount; ++k) {
                    Json& buffer = data[fmt::format("buffer_{}", k)];
                    if (!buffer.is_object()) buffer = Json::object();
                    lf_addTracks(s, buffer, c.box, c.now - static_cast<double>(c.bufferTime) * (k + 1),
                                 c.trackEpoch);
                }
            }
        } else if (!s.parked.empty() || !s.recordedTracks.empty()) {
            Json& data = lf_dataObject(reply);
            for (const auto& p : s.parked)
                if (gf_inBox(c.box, {p.lat, p.lon})) data[p.hex] = gf_parkedRecord(p, c.now);
            for (const auto& track : s.recordedTracks) {
                std::optional<Json> parked = gf_recordedParkedRecord(track, c.now, c.trackEpoch);
                // Cells 0 and 1 of a parked record are its latitude and longitude. Taking the
                // front row's hex is in range, because a track without rows gives no parked
                // record.
                if (parked && gf_inBox(c.box, {(*parked)[0].get<double>(), (*parked)[1].get<double>()}))
                    data[track.hex.empty() ? track.rows.front().hex : track.hex] = std::move(*parked);
            }
        }
        break;
    }
    case Endpoint::Unknown:
        reply = Json::object();
        break;
    }
    return reply;
}

} // namespace jvt::standin
