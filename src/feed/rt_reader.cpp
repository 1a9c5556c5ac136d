/*
 * Holds the two global readers and what they have in common: the GUID behind a lock, the
 * interruptible pause, the rate limits and the body of a reader thread. The login runs on the
 * weather reader and gf_authenticateRt copies its GUID to the traffic reader, so it has to come
 * before requests that carry the GUID. When one reader's loop ends for another reason than a stop,
 * gf_runReaderThread stops the other reader too. The logout sends the traffic reader's copy of the
 * GUID and clears only that copy.
 */
#include "feed/rt_readers.h"

#include "feed/login_reply.h"
#include "feed/credential.h"
#include "feed/service_client.h"
#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/run/exit.h"
#include "frame/run/run_flags.h"
#include "frame/util/clock.h"
#include "frame/util/folders.h"
#include "frame/util/week_time.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace jvt {

// Both readers live in this file, so their libcurl global initialisations
// run in a known order.
WeatherReader g_weatherReader;
TrafficReader g_trafficReader;

namespace {


std::int64_t lf_nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(gf_systemNow().time_since_epoch()).count();
}

} // namespace

std::string gf_utcNowText()
{
    return gf_utcTimeText(static_cast<std::time_t>(lf_nowSeconds()));
}

// Only status 9999 is a quiet end: a run that returns with status still 0 is logged as error 0 and
// stops the other reader as well.
void gf_runReaderThread(std::string_view threadName, std::string_view apiName, std::atomic<int>& lamp,
                        RtReader& otherReader, const std::function<void(int&)>& run)
{
    ++g_threadCount;
    try {
        gf_logConnected(threadName);
        lamp = g_lampOk;
        g_mainWindow.invalidate(g_countersBand);
        int status = 0;
        run(status);
        lamp = g_lampOff;
        g_mainWindow.invalidate(g_countersBand);
        // The last request of this reader may be the last access of the run.
        gf_saveServiceAccess();
        if (status != g_statusStopped) {
            switch (status) {
            case 401:
                gf_logPrefixed(fmt::format("re-authentication to RT API is needed, restart {}", g_productShortName));
                break;
            case 400: gf_logPrefixed(fmt::format("{} RT API: parameter fault", apiName)); break;
            case 403: gf_logPrefixed(fmt::format("{} RT API: No data for this license type", apiName)); break;
            default: gf_logPrefixed(fmt::format("{} RT API error: {}", apiName, status)); break;
            }
            // Setting the flag also raises its event, so the other reader wakes from a pause
            // instead of sleeping it out.
            otherReader.stop = true;
            gf_readerStopped(threadName, status == 401);
        }
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("{} RT API exception: {}", apiName, e.what()));
        otherReader.stop = true;
        gf_readerStopped(threadName, false);
    }
    // Reached after a normal end and after a caught exception, so the thread is taken off the
    // count in both cases.
    --g_threadCount;
}

// For example 50 becomes 200, 60000 becomes 30000 and 2000 stays.
int gf_clampRateLimit(int ms)
{
    return std::clamp(ms, g_minRateLimitMs, g_maxRateLimitMs);
}

int gf_rateLimitOf(const Json& reply, const char* key)
{
    return gf_rateLimitOf(gf_jsonInt(gf_jsonMember(reply, key)));
}

// Absent and zero differ: no value gives 2000, while 0 is a value and is raised to 200.
int gf_rateLimitOf(std::optional<int> value)
{
    return value ? gf_clampRateLimit(*value) : g_defaultRateLimitMs;
}

// ---- RtReader ---------------------------------------------------------------

RtReader::RtReader()
{
    // libcurl counts these calls, so each reader's init is matched by the cleanup in its
    // destructor and the library stays set up until the last reader is gone.
    curl_global_init(CURL_GLOBAL_ALL);
}

RtReader::~RtReader()
{
    curl_global_cleanup();
}

// The handle is only forgotten, not freed, since gf_servicePost cleans up the handle it creates.
// The reply strings have no lock, so the reader's thread must have ended.
void RtReader::reset()
{
    setGuid({});
    sessionReply.clear();
    reply.clear();
    curlHandle = nullptr;
    toffset = 0;
    stop = false;
}

std::string RtReader::guidCopy() const
{
    std::lock_guard lock(m_guidMutex);
    return m_guid;
}

void RtReader::setGuid(std::string guid)
{
    std::lock_guard lock(m_guidMutex);
    m_guid = std::move(guid);
}

void RtReader::pause(int ms) const
{
    // The deadline is fixed once, so an early wake waits only for the rest: with 2000 ms and a
    // wake after 500 ms, the next wait is 1500 ms. Zero or less returns at once.
    const auto until = gf_steadyNow() + std::chrono::milliseconds(ms);
    while (!stop) {
        const auto left = until - gf_steadyNow();
        if (left <= std::chrono::nanoseconds::zero())
            break;
        platform::gf_waitFor(stop.raised(), left);
    }
}

WeatherReader::WeatherReader()
{
    reply.reserve(16384);
}

// ---- login --------------------------------------------------------------------

bool WeatherReader::authenticate(int& status)
{
    // status is written only when the service answered without accepting the login. After a
    // transport failure or a stop it keeps the caller's value, which gf_authenticateRt sets to 0
    // and takes as no answer.
    bool result = false;
    sessionReply.clear();
    try {
        const std::string body = gf_formBody({{"license", g_rtLicense},
                                              {"software", fmt::format("{}_{}", g_productShortName, g_softwareVersion)}});
        const PostOutcome post = gf_servicePost(&curlHandle, stop.flag(), "/v4/auth", body, sessionReply, 0, true);
        if (post.result == PostResult::transportFailed || post.result == PostResult::refusedAddress) {
            gf_logLine(fmt::format("{} Authentication code: {}", gf_utcNowText(), post.error));
        } else if (post.result == PostResult::ok) {
            const LoginReading login = gf_readLoginReply(gf_parseReply(sessionReply), lf_nowSeconds());
            if (!login.accepted) {
                status = login.status;
            } else {
                rrl = login.rrl;
                wrrl = login.wrrl;
                gf_logLine(fmt::format("Authenticated at RT server \"{}\"", login.server));
                g_rtProfessional = login.professional;
                setGuid(login.guid);
                result = true;
                g_mainWindow.rtAuthenticated = true;
                g_mainWindow.invalidate(g_countersBand);
                g_mainWindow.rtStatusText.set(login.accountLine);
                g_mainWindow.invalidate(g_countersBand);
                if (login.expirySoon)
                    gf_showStatus("Warning: Your RT license will expire soon", true);
            }
        }
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("authentication exception: {}", gf_faultWithoutContent(e)));
    }
    // Runs after a failure too, so a repeated login keeps its distance; after a success wrrl
    // already holds the limit just received.
    pause(wrrl);
    return result;
}

void gf_authenticateRt()
{
    int status = 0;
    if (!g_weatherReader.authenticate(status)) {
        switch (status) {
        case 402:
        case 404:
        case 405: {
            const std::string text = gf_serviceStatusText(status);
            gf_showStatus(text, true);
            gf_sleepMs(10000);
            throw UserErrorException(status, text);
        }
        case 500:
            throw SysErrorException(500, "No RT database connection");
        case 0:
            break;   // transport failure: logged by the login
        default:
            // 400, 401, 403, a reply without status: a failed login, said so.
            gf_showStatus(gf_loginFailureText(status), true);
            break;
        }
        // No GUID: the run step's wait for it decides what follows.
        g_weatherReader.setGuid({});
    }
    // Also reached after the failures that do not throw; the copy is then empty and
    // readParkedTraffic sends nothing.
    g_trafficReader.setGuid(g_weatherReader.guidCopy());
}

// ---- logout -------------------------------------------------------------------

void TrafficReader::deauthenticate()
{
    // The request below gets no stop pointer, because with a raised flag gf_servicePost would
    // return before sending the logout. Its total time is logoutMs instead of the usual request
    // limit.
    sessionReply.clear();
    try {
        // No handle slot: a Traffic Reader still inside a slow request of its
        // own keeps curlHandle to itself.
        const PostOutcome post = gf_servicePost(nullptr, nullptr, "/v4/deauth", gf_formBody({{"GUID", guidCopy()}}),
                                                sessionReply, gf_serviceTimeouts().logoutMs, true);
        if (post.result == PostResult::transportFailed || post.result == PostResult::refusedAddress) {
            gf_logLine(fmt::format("{} Deauthentication code: {}", gf_utcNowText(), post.error));
        } else if (post.result == PostResult::ok) {
            const Json answer = gf_parseReply(sessionReply);
            // A reply without status becomes 100 and so counts as a failure, which leaves the GUID
            // and the authenticated mark as they were.
            const int status = gf_replyStatus(answer).value_or(g_statusAbsent);
            if (status == 200) {
                g_mainWindow.rtAuthenticated = false;
                g_mainWindow.invalidate(g_countersBand);
                setGuid({});
                gf_logLine(fmt::format("{} RT server \"{}\"", gf_replyMessage(answer),
                                       gf_jsonString(gf_jsonMember(answer, "server"))));
            } else {
                gf_logPrefixed(fmt::format("Deauthentication failed, status: {}", status));
            }
        }
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("deauthentication exception: {} ", e.what()));
    }
}

void gf_logConnected(std::string_view threadName)
{
    gf_logIndented(fmt::format("{} connected", threadName));
}

} // namespace jvt
