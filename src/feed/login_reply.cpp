/*
 * Reads a login reply into a LoginReading and words the status lines that go with it. Only status
 * 200 leads on to the license fields; any other outcome returns early with a failure text. The
 * current time is passed in, so the days left depend on the arguments alone.
 */
#include "feed/login_reply.h"

#include "feed/rt_readers.h"

#include <fmt/format.h>

namespace jvt {

std::string gf_serviceStatusText(int status)
{
    switch (status) {
    case 400: return "parameter fault";
    case 401: return "re-authentication to RT API is needed";
    case 402: return "Your RT license is expired";
    case 403: return "No data for this license type";
    case 404: return "RT did not recognize your license";
    case 405: return "More than one RealTraffic session is not possible, do not run the RealTraffic app";
    case 500: return "No RT database connection";
    default: return {};
    }
}

std::string gf_accountLine(bool professional, int days)
{
    // The singular serves 1 and all negative counts; 0 gives "0 days left".
    return fmt::format("RT {} license, {} day{} left", professional ? "professional" : "standard", days,
                       (days == 1 || days < 0) ? "" : "s");
}

std::string gf_loginFailureText(int status)
{
    if (status == g_statusAbsent)
        return "RT login failed: the service's reply has no status";
    // An empty meaning marks a code without a known text, and the line then shows the number
    // alone.
    const std::string meaning = gf_serviceStatusText(status);
    return meaning.empty() ? fmt::format("RT login failed, status {}", status)
                           : fmt::format("RT login failed, status {}: {}", status, meaning);
}

LoginReading gf_readLoginReply(const Json& reply, std::int64_t nowSeconds)
{
    LoginReading r;
    const std::optional<int> status = gf_replyStatus(reply);
    r.status = status.value_or(g_statusAbsent);
    // An empty optional also differs from 200, so a reply without status fails here and the other
    // fields keep their defaults.
    if (status != 200) {
        r.failure = gf_loginFailureText(r.status);
        return r;
    }
    r.accepted = true;
    r.rrl = gf_rateLimitOf(reply, "rrl");
    r.wrrl = gf_rateLimitOf(reply, "wrrl");
    if (const Json* server = gf_jsonMember(reply, "server"); server != nullptr && server->is_string())
        r.server = server->get<std::string>();
    // A missing or non-integer type reads as 1, the standard license.
    r.professional = gf_jsonInt(gf_jsonMember(reply, "type")).value_or(1) == 2;
    if (const Json* guid = gf_jsonMember(reply, "GUID"); guid != nullptr && guid->is_string())
        r.guid = guid->get<std::string>();
    else
        r.guid = "empty GUID?";
    if (const Json* expiry = gf_jsonMember(reply, "expiry"); expiry != nullptr && expiry->is_number_integer())
        r.expiry = expiry->get<std::int64_t>();
    // The division drops the fraction toward zero: 200000 seconds left give 2 days, and a license
    // that ran out an hour ago gives 0.
    r.days = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.expiry - nowSeconds)) / 86400;
    r.accountLine = gf_accountLine(r.professional, r.days);
    // Also true for a license already expired, whose days are 0 or negative.
    r.expirySoon = r.days <= 2;
    return r;
}

} // namespace jvt
