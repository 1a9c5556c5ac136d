#include "platform/simconnect/sim_trace.h"

#include "platform/simconnect/sim_standin.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <iterator>

namespace jvt::platform {

namespace {

constexpr double lf_radToDeg = 57.29577951308232;

nlohmann::json lf_line(const char* kind, std::int64_t timeMs, std::int64_t simSeconds)
{
    nlohmann::json j;
    j["kind"] = kind;
    j["t"] = timeMs;
    j["sim"] = simSeconds;
    return j;
}

} // namespace

SimTrace::SimTrace(const std::string& path) : m_out(path, std::ios::out | std::ios::trunc) {}

SimTrace::~SimTrace()
{
    m_out.flush();
}

void SimTrace::user(std::int64_t timeMs, std::int64_t simSeconds, double lat, double lon, double altFt, bool onGround)
{
    nlohmann::json j = lf_line("user", timeMs, simSeconds);
    j["lat"] = lat;
    j["lon"] = lon;
    j["alt_ft"] = altFt;
    j["on_ground"] = onGround;
    m_out << j.dump() << '\n';
}

void SimTrace::create(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object, bool helicopter,
                      const std::string& title, const std::string& tail, const SimPose& pose)
{
    nlohmann::json j = lf_line("create", timeMs, simSeconds);
    j["object"] = object;
    j["type"] = helicopter ? "helicopter" : "aircraft";
    // Titles and tails come from the client: replace bytes that are not UTF-8.
    j["title"] = title;
    j["tail"] = tail;
    j["lat"] = pose.latitude;
    j["lon"] = pose.longitude;
    j["alt_ft"] = pose.altitudeFt;
    j["heading_deg"] = pose.headingRad * lf_radToDeg;
    m_out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// A position is traced for every aircraft at every frame: written straight
// out rather than built as a JSON object first (the same line).
void SimTrace::position(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object, const SimPose& pose,
                        bool onGround)
{
    fmt::memory_buffer line;
    const auto number = [&line](const char* key, double v) {
        if (std::isfinite(v))
            fmt::format_to(std::back_inserter(line), ",\"{}\":{}", key, v);
        else
            fmt::format_to(std::back_inserter(line), ",\"{}\":null", key);
    };
    fmt::format_to(std::back_inserter(line), "{{\"kind\":\"position\",\"t\":{},\"sim\":{},\"object\":{}", timeMs,
                   simSeconds, object);
    number("lat", pose.latitude);
    number("lon", pose.longitude);
    number("alt_ft", pose.altitudeFt);
    number("heading_deg", pose.headingRad * lf_radToDeg);
    number("pitch_deg", pose.pitchRad * lf_radToDeg);
    number("bank_deg", pose.bankRad * lf_radToDeg);
    fmt::format_to(std::back_inserter(line), ",\"on_ground\":{}", onGround);
    number("gs_kt", pose.groundSpeedKt);
    line.push_back('}');
    line.push_back('\n');
    m_out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void SimTrace::event(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object, const std::string& name,
                     std::uint32_t data)
{
    nlohmann::json j = lf_line("event", timeMs, simSeconds);
    j["object"] = object;
    j["name"] = name;
    j["data"] = data;
    m_out << j.dump() << '\n';
}

void SimTrace::dataWrite(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object, double spoilersPercent,
                         double throttle1Percent, double throttle2Percent)
{
    nlohmann::json j = lf_line("data", timeMs, simSeconds);
    j["object"] = object;
    j["spoilers_pct"] = spoilersPercent;
    j["throttle1_pct"] = throttle1Percent;
    j["throttle2_pct"] = throttle2Percent;
    m_out << j.dump() << '\n';
}

void SimTrace::remove(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object)
{
    nlohmann::json j = lf_line("remove", timeMs, simSeconds);
    j["object"] = object;
    m_out << j.dump() << '\n';
}

} // namespace jvt::platform
