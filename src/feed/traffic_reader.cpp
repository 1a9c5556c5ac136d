/*
 * Polls the traffic service for aircraft in a latitude/longitude box around the user and hands
 * each reply's records to the simulator intake. A detached thread enters run(), which first asks
 * once for five buffered replies and then polls until the stop flag is raised or the service
 * refuses. Each reply goes through m_reply to processLine, which parses, counts and filters a
 * record and puts the accepted ones in batch. The other functions set the box, publish the seen
 * aircraft, drive the lamps and reset the reader. They share its state with the thread, with the
 * seen sets guarded by m_seenMutex.
 */
#include "feed/rt_readers.h"

#include "frame/run/exit.h"
#include "feed/service_client.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/traffic_range.h"
#include "frame/run/run_flags.h"
#include "frame/util/clock.h"
#include "frame/util/folders.h"
#include "frame/util/week_time.h"
#include "simlink/sim_events.h"
#include "simlink/traffic_intake.h"
#include "simlink/user_state.h"
#include "stands/park_airports_state.h"
#include "window/main_window.h"
#include "window/status_line.h"
#include "platform/system/thread_name.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace jvt {

// The published copies, filled by gf_publishSeenAircraft. While records arrive, the reader thread
// collects into its own sets under m_seenMutex instead.
std::set<std::string> g_seenCallsigns;
std::set<int> g_seenHexIds;

namespace {

// The order is the order of intake: the position k in this list becomes the offset 6 * k, so
// moving a name changes when its records fall due.
constexpr const char* lf_bufferNames[] = {"buffer_4", "buffer_3", "buffer_2", "buffer_1", "buffer_0"};

// Edges are rounded to two decimals, so a top of 52.1665 goes out as 52.17; 0.01 degree of
// latitude is about 1.1 km. The buffer request appends its own fields to this body.
std::string lf_boxBody(const std::string& guid, const TrafficBox& box, int toffset)
{
    return gf_formBody({{"GUID", guid},
                        {"top", fmt::format("{:.2F}", box.top)},
                        {"bottom", fmt::format("{:.2F}", box.bottom)},
                        {"left", fmt::format("{:.2F}", box.left)},
                        {"right", fmt::format("{:.2F}", box.right)},
                        {"querytype", "locationtraffic"},
                        {"toffset", fmt::format("{}", toffset)}});
}

} // namespace

void gf_startTrafficReader()
{
    // Nothing can join a detached thread, so its loop has to end by itself, on the stop flag or on
    // a refusing status.
    std::thread([] {
        platform::gf_nameThisThread("traffic-reader");
        gf_runReaderThread("Traffic Reader", "Traffic", g_mainWindow.trafficLamp, g_weatherReader,
                           [](int& status) { g_trafficReader.run(status); });
    }).detach();
}

TrafficReader::TrafficReader()
{
    // Starting capacities, not limits: a larger reply makes both grow.
    batch.reserve(384);
    reply.reserve(16384);
}

// ---- shared values ----------------------------------------------------------------

TrafficBox TrafficReader::box() const { return m_liveBox.get(); }

void TrafficReader::setBox(const TrafficBox& box) { m_liveBox.set(box); }

LatLon TrafficReader::userPositionCopy() const { return m_userPosition.get(); }

void TrafficReader::setUserPosition(const LatLon& position) { m_userPosition.set(position); }

std::optional<double> TrafficReader::airportElevationCopy() const { return m_airportElevation.get(); }

void TrafficReader::setAirportElevation(std::optional<double> elevation) { m_airportElevation.set(elevation); }

// Keeps the member and the global equal; a write to only one of them would let them drift apart.
void TrafficReader::setLastRecordTime(double time)
{
    lastRecordTime = time;
    g_lastRecordTime = time;
}

void TrafficReader::takeSeen(std::set<std::string>& callsigns, std::set<int>& hexIds)
{
    std::lock_guard lock(m_seenMutex);
    // A moved-from set is valid but its contents are unspecified, so both are cleared explicitly
    // before the lock is released.
    callsigns = std::move(m_seenCallsigns);
    hexIds = std::move(m_seenHexIds);
    m_seenCallsigns.clear();
    m_seenHexIds.clear();
}

void TrafficReader::refreshLiveContext()
{
    // Taken once per reply, so that all its records are judged by the same position, range and
    // settings even if these change meanwhile.
    LiveParseContext c;
    c.userPosition = userPositionCopy();
    c.rangeNm = g_trafficRangeNm.load();
    c.qnh = qnh.load();
    c.airportElevation = airportElevationCopy();
    // One copy supplies code, position and altitude, so the three belong to the same airport.
    const Airport park = gf_parkAirportCopy();
    c.parkAirportCode = park.code;
    c.parkAirportPosition = {park.latitude, park.longitude};
    c.parkAirportAltitude = park.altitude;
    c.parkAirportLoaded = g_parkAirportLoaded.load();
    c.autoRangeTenNm = g_autoRangeTenNm.load();
    c.blockCallsign = BLOCK_CALLSIGN.value();
    m_context = std::move(c);
}

// ---- records ------------------------------------------------------------------

void TrafficReader::processLine(const RecordFields& record)
{
    try {
        const LiveParseResult r = gf_parseLiveRecord(record, m_context, liveRecord);
        // A record without a usable time (0) keeps the time of the last one
        // that had it: the start-up waits for traffic while this is 0.
        if (r.time != 0.0)
            setLastRecordTime(r.time);
        // Accepted records are counted too, under LiveDrop::none.
        ++dropCounts[static_cast<std::size_t>(r.drop)];
        // The test is the callsign step, not the final verdict, so an aircraft dropped by a later
        // check still counts as seen. A record with an empty callsign adds only its hex id, and a
        // set that has reached g_maxSeenAircraft takes no more.
        if (r.passedCallsignStep && collectSeen) {
            std::lock_guard lock(m_seenMutex);
            if (!liveRecord.identity.callsign.empty() && m_seenCallsigns.size() < g_maxSeenAircraft)
                m_seenCallsigns.insert(liveRecord.identity.callsign);
            if (m_seenHexIds.size() < g_maxSeenAircraft)
                m_seenHexIds.insert(liveRecord.hexid);
        }
        if (r.drop == LiveDrop::blocked) {
            // Runs for every blocked record; the returned action decides whether anything is
            // shown. Only the announcement also queues a simulator event, with the hex id as its
            // value.
            const BlockStep step = gf_blockedCallsignStep(blockState, m_context.blockCallsign);
            if (step.action == BlockAction::announce) {
                SimEvent event;
                event.objectId = 0;
                event.value = liveRecord.hexid;
                event.counter = 0;
                event.type = SimEventType::blocked;
                gf_queueSimEvent(event);
                gf_showStatus("Reader: Live aircraft " + step.callsign + " blocked", true);
            } else if (step.action == BlockAction::noLongerBlocked) {
                gf_showStatus("Reader: Live aircraft " + step.callsign + " no longer blocked", true);
            }
        }
        if (r.drop == LiveDrop::none)
            batch.push_back(liveRecord);
    } catch (const std::exception& e) {
        // Caught per record: an exception that got out would end the walk through the reply, and
        // the caller would throw the whole batch away.
        gf_logLine(fmt::format("exception in processLine: {}", e.what()));
    }
}

// ---- the loop -------------------------------------------------------------------

bool TrafficReader::run(int& status)
{
    // Without a GUID no request is made and status keeps the caller's value. Every return of this
    // method is false; the outcome is in status.
    if (guidCopy().empty())
        return false;
    // A failed buffer request is only logged, since live polling can start without it.
    if (!readBufferedTraffic(status) && !stop)
        gf_logPrefixed(fmt::format("buffer failed {}", status));
    while (!stop) {
        if (!pollLiveTraffic(status)) {
            if (stop)
                break;
            return false;
        }
        if (stop)
            break;
        pause(rrl);
    }
    // Tells a requested stop from a refusal, where pollLiveTraffic has left the service's code in
    // status.
    status = g_statusStopped;
    return false;
}

bool TrafficReader::readBufferedTraffic(int& status)
{
    const std::string guid = guidCopy();
    if (guid.empty())
        return false;
    bool result = false;
    bool reading = false;
    // gf_servicePost appends to reply, so an old reply left here would stand in front of the new
    // one.
    reply.clear();
    try {
        const std::string body =
            lf_boxBody(guid, box(), toffset) + "&" + gf_formBody({{"buffercount", "5"}, {"buffertime", "6"}});
        const PostOutcome post = gf_servicePost(&curlHandle, stop.flag(), "/v4/traffic", body, reply);
        if (post.result == PostResult::noHandle) {
            gf_logPrefixed("curl init error ?");
        } else if (post.result == PostResult::stopped) {
            // the exit: nothing to report
        } else if (post.result != PostResult::ok) {
            gf_logPrefixed(fmt::format("{} buffer traffic code_t: {}", gf_utcNowText(), post.error));
        } else if (reply.empty()) {
            gf_logPrefixed("buffer traffic: empty content");
        } else {
            TrafficReply& answer = m_reply;
            answer.read(reply);
            const std::optional<int> code = answer.status();
            if (code == 200) {
                // A missing rrl, or one that is not a whole number, reaches gf_rateLimitOf as
                // nullopt.
                rrl = gf_rateLimitOf(answer.intMember("rrl"));
                // Raised before the records are walked, because processLine tests it for each of
                // them.
                collectSeen = true;
                if (!answer.dataEmpty()) {
                    reading = true;
                    refreshLiveContext();
                    int k = 0;
                    for (const char* name : lf_bufferNames) {
                        answer.forEachRecord(name, [this](std::string_view, const RecordFields& record) {
                            // The visitor cannot break off the walk, so after a stop the remaining
                            // records are merely passed over.
                            if (!stop && !record.isEmpty())
                                processLine(record);
                        });
                        recordCount = static_cast<std::int64_t>(batch.size());
                        // The offsets run 0, 6, 12, 18, 24 from buffer_4 to buffer_0, and the live
                        // poll carries on with 30.
                        gf_intakeTrafficBatch(*this, 6 * k);
                        ++k;
                    }
                    result = true;
                }
            } else {
                status = code.value_or(g_statusAbsent);
                if (code == 406)
                    gf_logPrefixed(fmt::format(" buffer traffic msg {}", answer.message()));
            }
        }
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("buffer traffic exception: {}", e.what()));
        batch.clear();
        // Once the records were being read, a later exception still counts as success; one before
        // that does not.
        result = reading;
    }
    // Waits after a failure as well, because run() sends the first live request right after this
    // returns.
    pause(rrl);
    if (stop) {
        status = g_statusStopped;
        return false;
    }
    return result;
}

// Returns false only when the service answered with a status other than 200 or 406, or with none;
// status then holds that code or g_statusAbsent and run() ends. Transport errors, empty replies,
// exceptions and 406 return true, so the loop tries again after the pause.
bool TrafficReader::pollLiveTraffic(int& status)
{
    const std::string guid = guidCopy();
    reply.clear();
    try {
        const PostOutcome post = gf_servicePost(&curlHandle, stop.flag(), "/v4/traffic", lf_boxBody(guid, box(), toffset), reply);
        if (post.result == PostResult::noHandle) {
            gf_logPrefixed("curl init error ?");
            return true;
        }
        if (post.result == PostResult::stopped)
            return true;   // the loop ends on the flag
        if (post.result != PostResult::ok) {
            gf_logPrefixed(fmt::format("{} curl traffic code_t: {}", gf_utcNowText(), post.error));
            return true;
        }
        if (reply.empty()) {
            gf_logPrefixed("traffic receive: empty content");
            return true;
        }
        TrafficReply& answer = m_reply;
        // read() copies the text into a buffer that the next read reuses, so the fields shown to
        // the visitor must be used up or copied during the visit.
        answer.read(reply);
        const std::optional<int> code = answer.status();
        if (code == 200) {
            rrl = gf_rateLimitOf(answer.intMember("rrl"));
            refreshLiveContext();
            answer.forEachRecord(nullptr, [this](std::string_view, const RecordFields& record) {
                if (!stop)
                    processLine(record);
            });
            recordCount = static_cast<std::int64_t>(batch.size());
            gf_intakeTrafficBatch(*this, 30);
            return true;
        }
        if (code == 406) {
            gf_logPrefixed(fmt::format("curl traffic msg {}", answer.message()));
            return true;
        }
        status = code.value_or(g_statusAbsent);
        return false;
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("traffic exception: {}", e.what()));
        // Drops the records of a half-read reply, which would otherwise be handed over with the
        // next one.
        batch.clear();
        return true;
    }
}

// ---- box, seen sets, lamps, reset -------------------------------------------------

TrafficBox gf_trafficBoxAround(const LatLon& position, double rangeNm)
{
    TrafficBox box;
    // Nautical miles to kilometres to degrees, at 111.2 km per degree: 10 NM gives 18.52 / 111.2,
    // about 0.167 degrees.
    const double dLat = rangeNm * 1.852 / 111.2;
    box.top = position.latitude + dLat;
    box.bottom = position.latitude - dLat;
    LatLon edge;
    // West and east are bearings of -90 and +90 degrees in radians, with the distance in feet.
    // Longitude needs a computed point because a degree of it shrinks towards the poles.
    box.left = gf_destinationPoint(edge, position, -std::numbers::pi / 2, rangeNm * 6076.11549).longitude;
    box.right = gf_destinationPoint(edge, position, std::numbers::pi / 2, rangeNm * 6076.11549).longitude;
    return box;
}

void gf_setTrafficBox()
{
    TrafficReader& reader = g_trafficReader;
    const UserAircraftState user = gf_userStateCopy();
    const LatLon position{user.latitude, user.longitude};
    const double range = g_trafficRangeNm.load();
    if (!gf_isPositionKnown(position))
        return;
    // 0.00015 degrees of latitude is about 17 m. The comparison is with the centre of the last box
    // set, so slow movement adds up: two steps of 0.0001 make 0.0002 and give a new box.
    if (std::fabs(position.latitude - reader.boxCentre.latitude) < 0.00015 &&
        std::fabs(position.longitude - reader.boxCentre.longitude) < 0.00015 && range == reader.boxRange)
        return;
    reader.boxCentre = position;
    reader.boxRange = range;
    reader.setBox(gf_trafficBoxAround(position, range));
}

void gf_publishSeenAircraft()
{
    // Lowered before the sets are taken, so that records tested afterwards do not begin to refill
    // them.
    g_trafficReader.collectSeen.exchange(false);
    g_trafficReader.takeSeen(g_seenCallsigns, g_seenHexIds);
}

void gf_updateReaderLamps()
{
    if (!g_mainWindow.rtAuthenticated)
        return;
    WeatherReader& w = g_weatherReader;
    // lampShown remembers what the lamp shows, so the window is redrawn only on a change, not on
    // every call.
    if (!w.weatherOk) {
        if (w.lampShown) {
            g_mainWindow.weatherLamp = g_lampWaiting;
            g_mainWindow.invalidate(g_countersBand);
        }
        w.lampShown = false;
    } else if (!w.lampShown) {
        w.lampShown = true;
        g_mainWindow.weatherLamp = g_lampOk;
        g_mainWindow.invalidate(g_countersBand);
    }
    TrafficReader& t = g_trafficReader;
    // recordCount changes only when a batch is handed over or on a reset, so a failed poll leaves
    // the lamp as it was, while a good reply without records sets it back to waiting.
    if (t.recordCount > 0 && !t.lampShown) {
        t.lampShown = true;
        g_mainWindow.trafficLamp = g_lampOk;
        g_mainWindow.invalidate(g_countersBand);
    } else if (t.recordCount == 0 && t.lampShown) {
        g_mainWindow.trafficLamp = g_lampWaiting;
        g_mainWindow.invalidate(g_countersBand);
        t.lampShown = false;
    }
}

void TrafficReader::resetContents()
{
    reset();
    {
        // Both seen sets: hex ids of the previous run must not reach the next one.
        std::lock_guard lock(m_seenMutex);
        m_seenCallsigns.clear();
        m_seenHexIds.clear();
    }
    setLastRecordTime(0.0);
    collectSeen = false;
    batch.clear();
    liveRecord = LiveTrafficRecord{};
    recordCount = 0;
    setAirportElevation(std::nullopt);
    qnh = 1013;
    // Matches no real range, so the next gf_setTrafficBox with a known position computes a box
    // even if the user has not moved. This is needed because the default box is put back below.
    boxRange = -1.0;
    // The lamp is not ok after a reset (the run step shows it waiting):
    // the first reply with records turns it ok.
    lampShown = false;
    boxCentre = {};
    blockState.announcePending = true;
    setBox(TrafficBox{});
}

void gf_resetTrafficReader()
{
    g_trafficReader.resetContents();
}

} // namespace jvt
