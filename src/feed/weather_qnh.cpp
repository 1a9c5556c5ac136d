#include "feed/weather_qnh.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

namespace jvt {

int gf_inHgHundredthsToHpa(int value)
{
    return static_cast<int>(std::lround(value * 0.33865307));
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
    int q = 1013;
    if (qnh->is_number_integer()) {
        const double v = qnh->get<double>();
        q = std::fabs(v) < 2e9 ? static_cast<int>(v) : 1013;
    } else if (qnh->is_number_float()) {
        const double v = qnh->get<double>();
        q = std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int>(std::lround(v)) : 1013;
    } else if (qnh->is_string()) {
        try {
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
    r.qnh = q;
    if (q >= 930 && q <= 1080) {
        r.publish = q != lastQnh || q == 1013;
    } else {
        r.logLines.push_back(fmt::format("Strange QNH {} found in {}", q, replyText));
    }
    return r;
}

} // namespace jvt
