#pragma once
// The transport of every request to the traffic service: one libcurl easy
// handle per request, a form body of URL-encoded values, connect and total
// time-outs, and the service's base address.
//
// The base address is QORV_RT_API_URL when set, else the real service over
// HTTPS. Plain http is accepted only for a loopback host (the local stand-in);
// any other address is refused and no request is sent, because the login
// carries the license key in its body.
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace jvt {

inline constexpr const char* g_defaultRtApiUrl = "https://rtwa.flyrealtraffic.com";

// Time-outs of every request (milliseconds). The logout has its own, short
// total time-out so that a stalled service cannot hold the exit.
struct ServiceTimeouts {
    long connectMs = 5000;
    long requestMs = 20000;
    long logoutMs = 3000;
};
ServiceTimeouts gf_serviceTimeouts();
void gf_setServiceTimeouts(const ServiceTimeouts& timeouts);

// Percent-encodes everything but A-Z a-z 0-9 - . _ ~ (a blank becomes %20).
std::string gf_urlEncode(std::string_view text);
// "name=value&name=value" with every value URL-encoded.
std::string gf_formBody(std::initializer_list<std::pair<std::string_view, std::string>> fields);

// A base address checked: https with any host, or http with a loopback host
// (localhost, 127.x.x.x, [::1]). The trailing '/' is removed.
struct ServiceAddress {
    bool accepted = false;
    std::string base;      // e.g. "https://rtwa.flyrealtraffic.com"
    std::string problem;   // why it was refused
};
ServiceAddress gf_checkServiceAddress(const std::string& url);
// The address in force (QORV_RT_API_URL as it is now, else the default).
ServiceAddress gf_serviceAddress();

// stopped: the caller's stop flag was raised while the request ran, and the
// request was cut short (nothing to report).
enum class PostResult { ok, noHandle, refusedAddress, transportFailed, stopped };
struct PostOutcome {
    PostResult result = PostResult::ok;
    std::string error;   // curl_easy_strerror or the refusal
};

// Posts body to base + path and appends the reply body to reply. The handle
// is stored in *handleSlot while the request runs and cleaned up before the
// call returns. A request whose stop flag is raised ends within about a
// second, however slowly the reply comes (stop may be null: the request runs
// to its end or its time-out). totalMs 0 takes the request time-out. Every request that was
// sent is noted as a service access (LAST_EPOCH_TIME); saveAccess writes it
// to parameters.xml at once, whatever the reply holds (login and logout).
PostOutcome gf_servicePost(void** handleSlot, const std::atomic<bool>* stop, std::string_view path,
                           const std::string& body, std::string& reply, long totalMs = 0, bool saveAccess = false);

// The last access to the service: LAST_EPOCH_TIME holds it, in whole seconds
// since 1970 rounded up, so that a start that reads it never comes back
// within 2 seconds. A start reads it from parameters.xml, so the file is
// current whenever a new start can follow: it is written when save is set,
// for every access while an exit or restart is under way, and otherwise at
// most once a minute, so that polling does not rewrite the file each time.
void gf_noteServiceAccess(bool save);
// Writes a noted access that is not in parameters.xml yet (a reader thread
// that ends).
void gf_saveServiceAccess();
// Seconds since 1970 of a clock reading, rounded up.
long long gf_accessSeconds(std::chrono::system_clock::time_point time);

// The libcurl write callback: appends size * count bytes to out; 0 when out
// is null (libcurl then fails the transfer).
std::size_t gf_curlToString(const char* data, std::size_t size, std::size_t count, std::string* out);

} // namespace jvt
