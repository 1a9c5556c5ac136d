#include "platform/simconnect/sim_trace.h"

#include "platform/simconnect/sim_standin.h"

#include <fmt/compile.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <iterator>
#include <utility>

namespace jvt::platform {

namespace {

constexpr double lf_radToDeg = 57.29577951308232;

// Room for the lines of a second with about 130 aircraft at 30 frames (and a
// second of them in the batch being written): taken when the trace opens, so
// that the lists do not grow through every size while traffic builds up and
// leave the old rooms free in the heap. Pages are only taken from the system
// as lines are written into them.
constexpr std::size_t lf_reservedLines = 4096;

nlohmann::json lf_line(const char* kind, std::int64_t timeMs, std::int64_t simSeconds)
{
    nlohmann::json j;
    j["kind"] = kind;
    j["t"] = timeMs;
    j["sim"] = simSeconds;
    return j;
}

// A position line: the same keys and numbers as the JSON of the other kinds
// (shortest round-trip form, null for a number that is not finite).
void lf_positionLine(fmt::memory_buffer& out, std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object,
                     const SimPose& pose, bool onGround)
{
    auto to = std::back_inserter(out);
    const auto number = [&to](const char* key, double v) {
        if (std::isfinite(v))
            fmt::format_to(to, FMT_COMPILE(",\"{}\":{}"), key, v);
        else
            fmt::format_to(to, FMT_COMPILE(",\"{}\":null"), key);
    };
    fmt::format_to(to, FMT_COMPILE("{{\"kind\":\"position\",\"t\":{},\"sim\":{},\"object\":{}"), timeMs, simSeconds,
                   object);
    number("lat", pose.latitude);
    number("lon", pose.longitude);
    number("alt_ft", pose.altitudeFt);
    number("heading_deg", pose.headingRad * lf_radToDeg);
    number("pitch_deg", pose.pitchRad * lf_radToDeg);
    number("bank_deg", pose.bankRad * lf_radToDeg);
    fmt::format_to(to, FMT_COMPILE(",\"on_ground\":{}"), onGround);
    number("gs_kt", pose.groundSpeedKt);
    out.push_back('}');
    out.push_back('\n');
}

} // namespace

SimTrace::SimTrace(const std::string& path) : m_out(path, std::ios::out | std::ios::trunc)
{
    m_noted.reserve(lf_reservedLines);
    m_spare.reserve(lf_reservedLines);
}

SimTrace::~SimTrace()
{
    flush();
}

void SimTrace::note(Line line)
{
    std::lock_guard lock(m_notedMutex);
    m_noted.push_back(std::move(line));
}

void SimTrace::noteText(std::string text)
{
    Line line;
    line.text = std::move(text);
    line.text += '\n';
    note(std::move(line));
}

void SimTrace::flush()
{
    std::lock_guard write(m_writeMutex);
    std::vector<Line> batch;
    {
        std::lock_guard lock(m_notedMutex);
        batch.swap(m_spare);
        batch.swap(m_noted);   // m_noted takes the spare room
    }
    fmt::memory_buffer out;
    for (const Line& line : batch) {
        if (line.isPosition)
            lf_positionLine(out, line.timeMs, line.simSeconds, line.object, line.pose, line.onGround);
        else
            out.append(line.text);
        // Written in pieces of about 64 kB.
        if (out.size() >= 65536) {
            m_out.write(out.data(), static_cast<std::streamsize>(out.size()));
            out.clear();
        }
    }
    m_out.write(out.data(), static_cast<std::streamsize>(out.size()));
    m_out.flush();
    batch.clear();
    std::lock_guard lock(m_notedMutex);
    if (m_spare.capacity() < batch.capacity())
        m_spare.swap(batch);
}

void SimTrace::user(std::int64_t timeMs, std::int64_t simSeconds, double lat, double lon, double altFt, bool onGround)
{
    nlohmann::json j = lf_line("user", timeMs, simSeconds);
    j["lat"] = lat;
    j["lon"] = lon;
    j["alt_ft"] = altFt;
    j["on_ground"] = onGround;
    noteText(j.dump());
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
    noteText(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// A position is traced for every aircraft at every frame: kept as given and
// formatted when written out.
void SimTrace::position(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object, const SimPose& pose,
                        bool onGround)
{
    Line line;
    line.isPosition = true;
    line.timeMs = timeMs;
    line.simSeconds = simSeconds;
    line.object = object;
    line.onGround = onGround;
    line.pose = pose;
    note(std::move(line));
}

void SimTrace::event(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object, const std::string& name,
                     std::uint32_t data)
{
    nlohmann::json j = lf_line("event", timeMs, simSeconds);
    j["object"] = object;
    j["name"] = name;
    j["data"] = data;
    noteText(j.dump());
}

void SimTrace::dataWrite(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object, double spoilersPercent,
                         double throttle1Percent, double throttle2Percent)
{
    nlohmann::json j = lf_line("data", timeMs, simSeconds);
    j["object"] = object;
    j["spoilers_pct"] = spoilersPercent;
    j["throttle1_pct"] = throttle1Percent;
    j["throttle2_pct"] = throttle2Percent;
    noteText(j.dump());
}

void SimTrace::remove(std::int64_t timeMs, std::int64_t simSeconds, std::uint32_t object)
{
    nlohmann::json j = lf_line("remove", timeMs, simSeconds);
    j["object"] = object;
    noteText(j.dump());
}

} // namespace jvt::platform
