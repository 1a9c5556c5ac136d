/*
 * Reads recorded aircraft movements from a CSV file and turns them into live or parked records for
 * a given moment. gf_readRecordedRows checks the file and returns rows in time order, which the
 * binary search in gf_recordedRowAt depends on. A row found that way goes through
 * gf_recordedLiveRecord while the track runs; gf_recordedParkedRecord covers the time before and
 * after it. Nothing is kept between calls.
 */
#include "rt-standin/recorded_tracks.h"

#include "rt-standin/tracks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

namespace jvt::standin {

namespace {

// Compared as a whole with the first line, because the reader below addresses the cells by fixed
// index.
constexpr std::string_view kHeader =
    "time_utc_s,hex,callsign,lat,lon,baro_alt_ft,ground_speed_kt,track_deg,vertical_rate_fpm,on_ground";

// Keeps empty cells: "a,,b" gives "a", "" and "b", and a trailing comma adds an empty last cell.
// Quotes have no special meaning. The views point into the line and end with it.
std::vector<std::string_view> lf_cells(std::string_view line)
{
    std::vector<std::string_view> cells;
    size_t start = 0;
    while (true) {
        const size_t comma = line.find(',', start);
        cells.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return cells;
        start = comma + 1;
    }
}

// The whole cell must be consumed, so "12x" and " 12" throw. std::from_chars also reads "inf" and
// "nan", hence the test for a finite value. Only an empty cell gives nullopt.
std::optional<double> lf_optNumber(std::string_view cell)
{
    if (cell.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
    if (ec != std::errc() || end != cell.data() + cell.size() || !std::isfinite(v))
        throw std::invalid_argument(fmt::format("\"{}\" is not a number", cell));
    return v;
}

// The scale sets the decimals kept: 271.456 with scale 100 becomes 27146 / 100 = 271.46.
double lf_round(double v, double scale) { return std::round(v * scale) / scale; }

Json lf_numberOrNull(const std::optional<double>& v, double scale)
{
    return v ? Json(lf_round(*v, scale)) : Json(nullptr);
}

Json lf_wholeOrNull(const std::optional<double>& v)
{
    return v ? Json(static_cast<long long>(std::llround(*v))) : Json(nullptr);
}

} // namespace

std::vector<RecordedRow> gf_readRecordedRows(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("track file \"{}\" cannot be read", file.string()));
    std::vector<RecordedRow> rows;
    std::string line;
    int lineNo = 0;
    // Does not return. It captures lineNo by reference, so the message names the line being read
    // at that moment.
    auto fail = [&](const std::string& what) {
        throw std::runtime_error(fmt::format("track file \"{}\" line {}: {}", file.string(), lineNo, what));
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1) {
            if (line != kHeader) fail(fmt::format("the header must be \"{}\"", kHeader));
            continue;
        }
        // Skipped after lineNo was raised, so later messages still give the true line of the file.
        if (line.empty()) continue;
        const auto c = lf_cells(line);
        if (c.size() != 10) fail(fmt::format("{} cells instead of 10", c.size()));
        RecordedRow r;
        try {
            const auto time = lf_optNumber(c[0]);
            const auto lat = lf_optNumber(c[3]);
            const auto lon = lf_optNumber(c[4]);
            // fail throws std::runtime_error, which the catch for std::invalid_argument lets
            // through; the message is not wrapped a second time.
            if (!time || !lat || !lon) fail("time and position must be given");
            r.timeS = *time;
            r.lat = *lat;
            r.lon = *lon;
            r.altitudeFt = lf_optNumber(c[5]);
            r.speedKt = lf_optNumber(c[6]);
            r.trackDeg = lf_optNumber(c[7]);
            r.verticalRateFpm = lf_optNumber(c[8]);
        } catch (const std::invalid_argument& e) {
            fail(e.what());
        }
        if (r.lat < -90 || r.lat > 90 || r.lon < -180 || r.lon > 180)
            fail(fmt::format("position {}, {} is outside the world", r.lat, r.lon));
        if (c[9] != "0" && c[9] != "1") fail("on_ground must be 0 or 1");
        r.onGround = c[9] == "1";
        r.hex = std::string(c[1]);
        r.callsign = std::string(c[2]);
        // Rows with equal times are accepted; only a step back is refused.
        if (!rows.empty() && r.timeS < rows.back().timeS) fail("the time goes backwards");
        rows.push_back(std::move(r));
    }
    // A file with nothing but the header passes and gives no rows, which is why the functions
    // below test for an empty track.
    if (lineNo == 0) fail("the file is empty");
    return rows;
}

const RecordedRow* gf_recordedRowAt(const RecordedTrack& track, double secondsIntoTrack)
{
    if (track.rows.empty() || secondsIntoTrack < 0) return nullptr;
    const double t = track.rows.front().timeS + secondsIntoTrack;
    if (t > track.rows.back().timeS + 1.0) return nullptr;
    // Finds the first row later than t and steps back one. With rows at 100, 101 and 102 s and 1.5
    // s into the track, t is 101.5 and the row at 101 is returned. The step back stays in range
    // because t is never below the first row's time. The pointer is valid as long as the track's
    // rows are left alone.
    auto it = std::upper_bound(track.rows.begin(), track.rows.end(), t,
                               [](double time, const RecordedRow& r) { return time < r.timeS; });
    return &*std::prev(it);
}

Json gf_recordedLiveRecord(const RecordedTrack& track, const RecordedRow& row, double reportTime)
{
    Json r = Json::array();
    for (int i = 0; i < 48; ++i) r.push_back(nullptr);
    // Callsign and hex set on the track win over those recorded in the row.
    const std::string& callsign = track.callsign.empty() ? row.callsign : track.callsign;
    r[0] = track.hex.empty() ? row.hex : track.hex;
    r[1] = lf_round(row.lat, 1e6);
    r[2] = lf_round(row.lon, 1e6);
    r[3] = lf_numberOrNull(row.trackDeg, 100);
    r[4] = lf_wholeOrNull(row.altitudeFt);
    r[5] = lf_numberOrNull(row.speedKt, 10);
    gf_identityCells(r, track, callsign);
    r[10] = lf_round(reportTime, 100);
    r[14] = row.onGround ? 1 : 0;
    r[15] = lf_wholeOrNull(row.verticalRateFpm);
    r[25] = lf_numberOrNull(row.trackDeg, 100);
    return r;
}

std::optional<Json> gf_recordedParkedRecord(const RecordedTrack& track, double reportTime, double trackEpoch)
{
    if (track.rows.empty()) return std::nullopt;
    // With an epoch of 1000, startS 60 and rows timed 500 to 800, the track runs from 1060 to
    // 1360. At 1500 the aircraft has been parked since 1360, so its age is 140 / 60, about 2.3
    // minutes.
    const double start = trackEpoch + track.startS;
    const double end = start + (track.rows.back().timeS - track.rows.front().timeS);
    const RecordedRow* row = nullptr;
    const std::string* stand = nullptr;
    double since = 0;
    if (reportTime < start) {
        row = &track.rows.front();
        stand = &track.standBefore;
        since = trackEpoch;
    } else if (reportTime > end + 1) {
        // The extra second matches the one gf_recordedRowAt allows the last row, so the aircraft
        // is not live and parked at once.
        row = &track.rows.back();
        stand = &track.standAfter;
        since = end;
    }
    if (!row || stand->empty() || !row->onGround) return std::nullopt;
    ScriptedParked p;
    p.lat = row->lat;
    p.lon = row->lon;
    p.stand = *stand;
    p.type = track.type;
    p.registration = track.registration;
    p.callsign = track.callsign.empty() ? row->callsign : track.callsign;
    p.ageMinutes = (reportTime - since) / 60.0;
    return gf_parkedRecord(p, reportTime);
}

} // namespace jvt::standin
