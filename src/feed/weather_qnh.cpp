/*
 * Turns a parsed weather reply into a pressure in whole hPa, with the log lines and the publish
 * decision that go with it. It changes no shared state: the caller passes in the last published
 * value, writes the returned lines to the log and acts on the publish flag.
 */
#include "feed/weather_qnh.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace jvt {

double gf_inHgHundredthsToHpa(double value)
{
    // For example 2992 gives 1013.25 before rounding, so 1013.
    return std::round(value * 0.33865307);
}

QnhReading gf_readQnh(const Json& reply, const std::string& replyText, int lastQnh)
{
    QnhReading r;
    const Json* data = gf_jsonMember(reply, "data");
    const Json* qnh = gf_jsonEmpty(data) ? nullptr : gf_jsonMember(*data, "QNH");
    if (gf_jsonEmpty(qnh)) {
        r.logLines.push_back(fmt::format("No QNH found in {}", replyText));
        return r;
    }
    // Held as a double until it is known to be in range: a value of any size
    // the reply holds counts as what it is.
    double q = 1013;
    if (qnh->is_number_integer()) {
        q = qnh->get<double>();
    } else if (qnh->is_number_float()) {
        q = std::round(qnh->get<double>());   // halves away from zero
    } else if (qnh->is_string()) {
        try {
            // stoi stops at the first character that is no digit, so "1013.7" reads as 1013
            // without an exception.
            q = std::stoi(qnh->get<std::string>());
        } catch (const std::invalid_argument& e) {
            r.logLines.push_back(fmt::format("QNH string invalid arg: {}", e.what()));
            q = 1013;
        } catch (const std::out_of_range& e) {
            r.logLines.push_back(fmt::format("QNH string out of range: {}", e.what()));
            q = 1013;
        }
    } else {
        r.logLines.push_back(fmt::format("No QNH found in {}", replyText));
        q = 1013;
    }
    if (q > 1080)
        q = gf_inHgHundredthsToHpa(q);
    r.found = true;
    // A NaN fails both comparisons and so lands in the strange branch.
    if (q >= 930 && q <= 1080) {
        r.qnh = static_cast<int>(q);
        r.publish = r.qnh != lastQnh || r.qnh == 1013;
    } else {
        // Converting a double outside the int range is undefined, so it is clamped first; NaN and
        // infinity become 0.
        r.qnh = std::isfinite(q) ? static_cast<int>(std::clamp(q, -2147483648.0, 2147483647.0)) : 0;
        const std::string shown = std::fabs(q) < 1e18 ? fmt::format("{}", static_cast<long long>(q)) : fmt::format("{}", q);
        r.logLines.push_back(fmt::format("Strange QNH {} found in {}", shown, replyText));
    }
    return r;
}

} // namespace jvt
