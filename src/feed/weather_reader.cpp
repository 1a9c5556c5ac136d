/*
 * Runs a background thread that repeats two posts to the service: the first finds the nearest
 * station for the user's position, the second asks for the weather there and publishes its QNH.
 * The station travels between them in metarStation, and both overwrite the same reply buffer, so
 * they must run one after the other. Return values tell the loop whether to go on, while status
 * carries the reason for ending out to the thread's runner. The stop flag is checked after each
 * request and pause.
 */
#include "feed/rt_readers.h"

#include "frame/run/exit.h"
#include "feed/service_client.h"
#include "feed/weather_qnh.h"
#include "frame/log/log.h"
#include "frame/run/run_flags.h"
#include "frame/util/clock.h"
#include "frame/util/folders.h"
#include "frame/util/week_time.h"
#include "simlink/qnh.h"
#include "simlink/user_state.h"
#include "window/main_window.h"
#include "platform/system/thread_name.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace jvt {

namespace {

// Hands one accepted value to every holder of it. lastQnh is the value the next gf_readQnh
// compares with, so it must change with each publication or the same QNH would be published again
// every round.
void lf_publishQnh(WeatherReader& reader, int q)
{
    reader.lastQnh = q;
    g_trafficReader.qnh.exchange(q);
    g_qnh.exchange(q);
    g_mainWindow.qnh = q;
    // A failed exchange writes the lamp's present value into its first argument, so that has to be
    // a local copy. Only a waiting lamp turns to ok; a lamp in another state stays as it is.
    int waiting = g_lampWaiting;
    g_mainWindow.weatherLamp.compare_exchange_strong(waiting, g_lampOk);
    g_mainWindow.invalidate(g_countersBand);
}

} // namespace

// The thread is detached and nobody can join it, so it ends only through the reader's stop flag or
// a status that ends the loop. The lambdas capture nothing and work on globals.
void gf_startWeatherReader()
{
    std::thread([] {
        platform::gf_nameThisThread("weather-reader");
        gf_runReaderThread("Weather Reader", "Weather", g_mainWindow.weatherLamp, g_trafficReader,
                           [](int& status) { g_weatherReader.run(status); });
    }).detach();
}

void gf_resetWeatherReader()
{
    WeatherReader& w = g_weatherReader;
    w.reset();
    // Starting from 1013 holds nothing back: gf_readQnh publishes 1013 even when it equals
    // lastQnh, so the first in-range reading after a reset goes out.
    w.lastQnh = 1013;
    w.weatherOk = false;
    w.lampShown = true;
    w.metarStation.clear();
}

// Returns false on every path; the outcome is in status. With an empty GUID status stays as the
// caller set it.
bool WeatherReader::run(int& status)
{
    if (guidCopy().empty())
        return false;
    while (!stop) {
        if (!cycle(status)) {
            // A stop during the cycle takes precedence over the status the cycle left.
            if (stop)
                status = g_statusStopped;
            return false;
        }
        if (stop)
            break;
        pause(wrrl);
    }
    status = g_statusStopped;
    return false;
}

// True means go on with another round. A round with a station pauses twice, once inside
// readNearestMetar and once in run.
bool WeatherReader::cycle(int& status)
{
    if (readNearestMetar(status)) {
        if (stop)
            return true;   // the loop ends on the flag; no request after a cut pause
        bool endLoop = false;
        const bool answered = readWeather(status, endLoop);
        if (!stop)
            weatherOk = answered;   // a request cut short by the stop tells nothing
        return !endLoop;
    }
    // Without a station only 400 and 401 end the loop. After a 500, for example, the next round
    // asks again.
    return status != 400 && status != 401;
}

// True only when a reply of status 200 names a station. Exceptions are logged here and count as no
// station, so they never leave the thread's loop.
bool WeatherReader::readNearestMetar(int& status)
{
    const std::string guid = guidCopy();
    if (guid.empty())
        return false;
    bool result = false;
    reply.clear();
    try {
        const UserAircraftState user = gf_userStateCopy();
        const std::string body = gf_formBody({{"GUID", guid},
                                              {"toffset", fmt::format("{}", toffset.load())},
                                              {"lat", fmt::format("{:.4F}", user.latitude)},
                                              {"lon", fmt::format("{:.4F}", user.longitude)}});
        const PostOutcome post = gf_servicePost(&curlHandle, stop.flag(), "/v4/nearestmetar", body, reply);
        if (post.result == PostResult::transportFailed || post.result == PostResult::refusedAddress) {
            gf_logPrefixed(fmt::format("{} nearestmetar code_w: {}", gf_utcNowText(), post.error));
        } else if (post.result == PostResult::ok) {
            if (reply.empty()) {
                gf_logPrefixed("nearest metar: empty content");
            } else {
                const Json answer = gf_parseReply(reply);
                const std::optional<int> code = gf_replyStatus(answer);
                if (!code) {
                    status = g_statusAbsent;
                } else if (*code == 200) {
                    const Json* data = gf_jsonMember(answer, "data");
                    std::string station;
                    if (!gf_jsonEmpty(data)) {
                        // front() below needs an array. The throw is caught at the end of this
                        // function, so a wrong type costs one round and leaves the former
                        // metarStation in place.
                        if (!data->is_array())
                            throw std::runtime_error(std::string("nearest METAR data must be an array, not ") +
                                                     data->type_name());
                        station = gf_jsonString(gf_jsonMember(data->front(), "ICAO"));
                    }
                    // Stored even when empty: an answer without data clears the former station,
                    // and cycle then skips the weather request.
                    metarStation = station;
                    if (!station.empty()) {
                        weatherOk = true;
                        result = true;
                    }
                } else if (*code == 406 || *code == 500) {
                    status = *code;
                    gf_logPrefixed(fmt::format("{} json nearestmetar {}", *code, gf_replyMessage(answer)));
                } else {
                    status = *code;
                }
            }
        }
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("nearestmetar exception: {}", e.what()));
    }
    // Pauses after failures too, which keeps a failing service from being asked in a tight loop.
    if (!stop)
        pause(wrrl);
    return result;
}

// The two results are separate: the return value tells whether the service answered with 200,
// endLoop whether the thread should finish. A transport failure gives false with endLoop false, so
// the next round tries again.
bool WeatherReader::readWeather(int& status, bool& endLoop)
{
    endLoop = false;
    reply.clear();
    try {
        const UserAircraftState user = gf_userStateCopy();
        const double altitude = std::trunc(user.altitude);
        // The bounds keep the cast defined: 35000.7 feeds in as 35000, while -12, NaN or 1e9 gives
        // 0.
        const long long alt = altitude > 0.0 && altitude < 1e9 ? static_cast<long long>(altitude) : 0;
        const std::string body = gf_formBody({{"GUID", guidCopy()},
                                              {"querytype", "locwx"},
                                              {"toffset", fmt::format("{}", toffset.load())},
                                              {"lat", fmt::format("{:.4F}", user.latitude)},
                                              {"lon", fmt::format("{:.4F}", user.longitude)},
                                              {"alt", fmt::format("{}", alt)},
                                              {"airports", metarStation}});
        const PostOutcome post = gf_servicePost(&curlHandle, stop.flag(), "/v4/weather", body, reply);
        if (post.result == PostResult::noHandle) {
            gf_logPrefixed("curl init error ?");
            return false;
        }
        if (post.result == PostResult::stopped)
            return false;
        if (post.result != PostResult::ok) {
            gf_logPrefixed(fmt::format("{} weather code_w: {}", gf_utcNowText(), post.error));
            return false;
        }
        if (reply.empty()) {
            gf_logPrefixed("Empty content?, no QNH to be found");
            return false;
        }
        const Json answer = gf_parseReply(reply);
        const std::optional<int> code = gf_replyStatus(answer);
        if (!code) {
            status = g_statusAbsent;
            endLoop = true;
            return false;
        }
        if (*code == 200) {
            // Refreshed only by a reply of status 200; until the next one, both pauses of a round
            // use this value.
            wrrl = gf_rateLimitOf(answer, "wrrl");
            const QnhReading reading = gf_readQnh(answer, reply, lastQnh);
            for (const std::string& line : reading.logLines)
                gf_logLine(line);
            if (reading.publish)
                lf_publishQnh(*this, reading.qnh);
            // A 200 counts as answered even when its QNH was absent or strange.
            return true;
        }
        status = *code;
        // These two codes are logged and retried in the next round; the other codes fall through
        // and end the loop.
        if (*code == 406 || *code == 500) {
            gf_logPrefixed(fmt::format("{} json weather {}", *code, gf_replyMessage(answer)));
            return false;
        }
        endLoop = true;
        return false;
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("weather exception: {}", e.what()));
        return false;
    }
}

} // namespace jvt
