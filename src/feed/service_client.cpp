/*
 * Sends form-encoded POST requests to the service, one blocking libcurl transfer per call, and
 * keeps the time of the last access in the parameters. gf_servicePost checks the stop flag and the
 * address first, then creates a handle, lets the callbacks fill the reply and watch the flag,
 * frees the handle and notes the access. Requests may run in several threads at once: each has its
 * own handle and Transfer, while the access time is shared under lf_accessMutex.
 */
#include "feed/service_client.h"

#include "frame/parameters/catalogue.h"
#include "frame/parameters/parameter_store.h"
#include "frame/run/exit.h"
#include "frame/util/clock.h"
#include "frame/util/shared_value.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace jvt {

namespace {

SharedValue<ServiceTimeouts> lf_timeouts;

// Guards the noting of service accesses; lf_lastSavedAccess is the value last
// written to parameters.xml; lf_accessPending is set while a noted access is
// not written yet.
std::mutex lf_accessMutex;
long long lf_lastSavedAccess = 0;
bool lf_accessPending = false;

// What the callbacks of one request see.
struct Transfer {
    // Both pointers are borrowed and must stay valid until curl_easy_perform returns. A null stop
    // means that the request cannot be stopped, as for the logout.
    std::string* reply = nullptr;
    const std::atomic<bool>* stop = nullptr;
    bool stopped() const { return stop != nullptr && stop->load(); }
};

size_t lf_writeCallback(char* data, size_t size, size_t count, void* out)
{
    const Transfer& transfer = *static_cast<const Transfer*>(out);
    // A count short of the delivered bytes makes curl_easy_perform fail, and gf_servicePost
    // reports that as stopped because the flag is set.
    if (transfer.stopped())
        return 0;   // libcurl ends the transfer
    return gf_curlToString(data, size, count, transfer.reply);
}

// Called by libcurl often while data flows and about once a second while it
// waits: a non-zero result cuts the request short.
int lf_progressCallback(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const Transfer*>(data)->stopped() ? 1 : 0;
}

std::string lf_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool lf_isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    if (host.rfind("127.", 0) != 0)
        return false;
    int parts = 0;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(host.find('.', start), host.size());
        const std::string piece = host.substr(start, end - start);
        // Length and digits are tested before std::stoi, so the conversion cannot throw. A
        // trailing dot leaves an empty last piece and is refused.
        if (piece.empty() || piece.size() > 3 || piece.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(piece) > 255)
            return false;
        ++parts;
        if (end == host.size())
            break;
        start = end + 1;
    }
    return parts == 4;
}

} // namespace

ServiceTimeouts gf_serviceTimeouts() { return lf_timeouts.get(); }

void gf_setServiceTimeouts(const ServiceTimeouts& timeouts) { lf_timeouts.set(timeouts); }

std::string gf_urlEncode(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The bytes are taken as unsigned, so c >> 4 stays within 0 to 15 as an index into hex. A
    // space (0x20) becomes %20, and a two-byte UTF-8 character becomes two such groups.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

// Only the values are encoded, so names must be plain text already. The fields top 50.05 and
// querytype parkedtraffic give top=50.05&querytype=parkedtraffic.
std::string gf_formBody(std::initializer_list<std::pair<std::string_view, std::string>> fields)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty())
            body.push_back('&');
        body.append(name);
        body.push_back('=');
        body.append(gf_urlEncode(value));
    }
    return body;
}

ServiceAddress gf_checkServiceAddress(const std::string& url)
{
    ServiceAddress address;
    std::string base = url;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    const size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) {
        address.problem = "the address has no scheme";
        return address;
    }
    const std::string scheme = lf_lower(base.substr(0, schemeEnd));
    std::string rest = base.substr(schemeEnd + 3);
    const size_t pathStart = rest.find('/');
    std::string authority = rest.substr(0, pathStart);
    // User information is refused because localhost:x@other would be cut at the colon to localhost
    // below, although other is the real host.
    if (authority.find('@') != std::string::npos || authority.empty()) {
        address.problem = "the address has no plain host";
        return address;
    }
    std::string host = authority;
    // An IPv6 host contains colons itself, so it is cut after the bracket: [::1]:8080 gives [::1].
    if (host.front() == '[') {
        host = host.substr(0, host.find(']') + 1);
    } else if (const size_t colon = host.find(':'); colon != std::string::npos) {
        host = host.substr(0, colon);
    }
    host = lf_lower(host);
    if (scheme == "https") {
        address.accepted = true;
    } else if (scheme == "http") {
        address.accepted = lf_isLoopbackHost(host);
        if (!address.accepted)
            address.problem = "plain http is accepted only for a loopback address";
    } else {
        address.problem = "the scheme must be https";
    }
    if (address.accepted)
        address.base = base;
    return address;
}

ServiceAddress gf_serviceAddress()
{
    const char* env = std::getenv("QORV_RT_API_URL");
    return gf_checkServiceAddress(env != nullptr && *env != '\0' ? std::string(env) : std::string(g_defaultRtApiUrl));
}

std::size_t gf_curlToString(const char* data, std::size_t size, std::size_t count, std::string* out)
{
    if (out == nullptr)
        return 0;
    out->append(data, size * count);
    return size * count;
}

long long gf_accessSeconds(std::chrono::system_clock::time_point time)
{
    // Rounded up, so 10.2 s gives 11 and the noted second is not before the access.
    return std::chrono::ceil<std::chrono::seconds>(time.time_since_epoch()).count();
}

void gf_noteServiceAccess(bool save)
{
    // Under one lock, so the value never goes back when two threads finish
    // their requests at once.
    std::lock_guard lock(lf_accessMutex);
    const long long now = std::clamp<long long>(gf_accessSeconds(gf_systemNow()), 0, LAST_EPOCH_TIME.maxValue);
    LAST_EPOCH_TIME.setClamped(static_cast<int>(now));
    lf_accessPending = true;
    // Spares a write at every poll: with 1000 last saved, an access at 1059 stays pending and one
    // at 1060 is written. The last test covers a clock set back, where the difference would stay
    // below 60 until the clock had caught up.
    if (save || g_exitRequested || now - lf_lastSavedAccess >= 60 || now < lf_lastSavedAccess) {
        lf_lastSavedAccess = now;
        lf_accessPending = false;
        // The log shows the value at login and logout, not at every poll.
        gf_saveIntParameter(LAST_EPOCH_TIME, save);
    }
}

void gf_saveServiceAccess()
{
    std::lock_guard lock(lf_accessMutex);
    if (!lf_accessPending)
        return;
    lf_lastSavedAccess = LAST_EPOCH_TIME.value;
    lf_accessPending = false;
    gf_saveIntParameter(LAST_EPOCH_TIME, false);
}

// The reply is appended to, so callers clear it first. An HTTP error code does not count as a
// transport failure, since CURLOPT_FAILONERROR is not set; callers take the status from the reply
// body.
PostOutcome gf_servicePost(void** handleSlot, const std::atomic<bool>* stop, std::string_view path,
                           const std::string& body, std::string& reply, long totalMs, bool saveAccess)
{
    PostOutcome outcome;
    Transfer transfer{&reply, stop};
    if (transfer.stopped()) {
        outcome.result = PostResult::stopped;
        return outcome;
    }
    const ServiceAddress address = gf_serviceAddress();
    if (!address.accepted) {
        outcome.result = PostResult::refusedAddress;
        outcome.error = "QORV_RT_API_URL refused: " + address.problem;
        return outcome;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        outcome.result = PostResult::noHandle;
        return outcome;
    }
    if (handleSlot != nullptr)
        *handleSlot = curl;
    const ServiceTimeouts timeouts = gf_serviceTimeouts();
    const std::string url = address.base + std::string(path);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "deflate,gzip");
    // libcurl keeps only the pointer to the body, which holds because the transfer ends before
    // this call returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &lf_writeCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &lf_progressCallback);
    // Without this libcurl would not call the progress callback, and a request waiting for data
    // could not be stopped.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMs > 0 ? totalMs : timeouts.requestMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);   // time-outs in threads without signals
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (handleSlot != nullptr)
        *handleSlot = nullptr;
    // Failed and stopped transfers are noted too; the early returns above, which sent nothing, are
    // not.
    gf_noteServiceAccess(saveAccess);
    // The flag counts only together with an error, so a transfer that completed just as stop was
    // set is still delivered.
    if (code != CURLE_OK && transfer.stopped()) {
        outcome.result = PostResult::stopped;
        outcome.error = "stopped";
    } else if (code != CURLE_OK) {
        outcome.result = PostResult::transportFailed;
        outcome.error = curl_easy_strerror(code);
    }
    return outcome;
}

} // namespace jvt
