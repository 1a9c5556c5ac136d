/*
 * Holds the list of park airports and saves its front entry to a text file, under one recursive
 * lock. A read empties the list, fills it from the file's lines and then adds codes taken from
 * file names in a second folder; both steps look the code up in the airports list to get its
 * position. Writing concerns the front entry alone, so an airport has to be at the front, with its
 * stand set, before gf_addParkAirport runs. The helpers in the unnamed namespace take no lock and
 * rely on their public callers holding it.
 */
#include "stands/park_airports_list.h"

#include "frame/log/log.h"
#include "frame/util/strings.h"
#include "frame/util/text_file.h"
#include "simlink/sim_session.h"
#include "stands/airports_list.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace jvt {

namespace {

const std::string lf_fileName = "my_park_airports.txt";
const std::filesystem::path lf_airportsFolder = "airports";
// Compared with "greater than", and with the file's entries alone: 3000 airports give no warning,
// 3001 do.
constexpr std::size_t lf_cpuWarningCount = 3000;

// Recursive because gf_promoteParkAirport and gf_takeUserStandForParkList call gf_addParkAirport
// while they already hold it; a plain mutex would deadlock there.
std::recursive_mutex lf_mutex;
std::list<ParkAirport> lf_list;

std::filesystem::path lf_filePath() { return lf_airportsFolder / lf_fileName; }

bool lf_listed(const std::string& code)
{
    return std::any_of(lf_list.begin(), lf_list.end(), [&](const ParkAirport& p) { return p.code == code; });
}

// Turns one file line into a list entry: "ABCD,12" gives code ABCD with stand 12, "ABCD" gives an
// empty stand. Only an unknown airport sets result to false; a line with three or more fields or a
// repeated code is logged and skipped. result is never set back to true, so one unknown code marks
// the whole read.
void lf_processParkAirportLine(bool& result, const std::string& line)
{
    const std::vector<std::string> fields = gf_splitComma(line);
    if (fields.empty())
        return;
    if (fields.size() >= 3) {
        gf_logPrefixed(fmt::format("{}:{} wrong syntax, skipped", lf_fileName, line));
        return;
    }
    const std::optional<Airport> airport = gf_findAirport(fields[0]);
    if (!airport) {
        gf_showStatus(fmt::format("airport {} is unknown", fields[0]), true);
        result = false;
        return;
    }
    // The first line for a code wins, so a later line with another stand does not change the
    // entry.
    if (lf_listed(fields[0])) {
        gf_logPrefixed(fmt::format("{}:{} double, skipped", lf_fileName, fields[0]));
        return;
    }
    lf_list.push_back({fields[0], fields.size() > 1 ? fields[1] : "", {airport->latitude, airport->longitude}, 0.0});
}

// Takes the file name without its extension as the code, so ABCD.txt stands for ABCD. Subfolders
// are not searched, and a name the airports list does not know is passed over without affecting
// the result of the read.
void lf_addThirdpartyParkAirports()
{
    const std::size_t before = lf_list.size();
    for (const auto& entry : std::filesystem::directory_iterator(lf_airportsFolder / "my_thirdparty")) {
        if (!entry.is_regular_file())
            continue;
        const std::string code = entry.path().stem().string();
        // An airport already read from the text file keeps that entry and its reserved stand; two
        // files with the same stem also give one entry.
        if (lf_listed(code))
            continue;
        if (const std::optional<Airport> airport = gf_findAirport(code))
            lf_list.push_back({code, "", {airport->latitude, airport->longitude}, 0.0});
    }
    const int added = static_cast<int>(lf_list.size() - before);
    if (added > 0)
        gf_logLine(fmt::format("{} park airport{} added from my_thirdparty folder(-s) ", added,
                               added > 1 ? "s" : ""));
}

// Rewrites the line of the first entry's airport; the line's own stand stays
// when the entry has none, so landing away from a stand loses no stand.
bool lf_updateParkAirportLine(std::string& line)
{
    const std::vector<std::string> fields = gf_splitComma(line);
    const ParkAirport& first = lf_list.front();
    // Needs a non-empty list, which gf_addParkAirport checks before it gets here. False leaves the
    // line as it was and lets the search go on to the next one.
    if (fields.empty() || fields[0] != first.code)
        return false;
    const std::string stand = first.reservedStand.empty() && fields.size() > 1 ? fields[1] : first.reservedStand;
    line = first.code + "," + stand;
    gf_logLine(fmt::format("{}:{},{} updated stand", lf_fileName, fields[0], stand));
    return true;
}

} // namespace

void gf_withParkAirports(const std::function<void(std::list<ParkAirport>&)>& op)
{
    std::lock_guard lock(lf_mutex);
    op(lf_list);
}

std::list<ParkAirport> gf_parkAirportsCopy()
{
    std::lock_guard lock(lf_mutex);
    return lf_list;
}

std::optional<ParkAirport> gf_firstParkAirport()
{
    std::lock_guard lock(lf_mutex);
    if (lf_list.empty())
        return std::nullopt;
    return lf_list.front();
}

bool gf_readParkAirports()
{
    std::lock_guard lock(lf_mutex);
    bool result = true;
    // Entries are rebuilt from nothing, so the order made by earlier sorting or promotion is lost
    // here.
    lf_list.clear();
    TextFileIn in;
    if (in.open(lf_filePath())) {
        std::vector<std::string> lines;
        in.readLines(lines);
        for (const std::string& line : lines)
            lf_processParkAirportLine(result, line);
    } else {
        gf_logLine(lf_filePath().string() + " not found");
    }
    // Counted before the second folder is added, so both the log line and the warning speak of the
    // text file's entries.
    const std::size_t n = lf_list.size();
    if (n > 0)
        gf_logLine(fmt::format("{} park airport{} read from \"{}\"", n, n > 1 ? "s" : "", lf_fileName));
    if (n > lf_cpuWarningCount)
        gf_showStatus(fmt::format("Warning: There are a lot of airports ({}) in {}, that will cost QORV much cpu "
                                  "time, and may give stutters",
                                  n, lf_fileName),
                      true);
    lf_addThirdpartyParkAirports();
    return result;
}

bool gf_isParkAirport(const std::string& code)
{
    std::lock_guard lock(lf_mutex);
    return lf_listed(code);
}

void gf_addParkAirport()
{
    std::lock_guard lock(lf_mutex);
    if (lf_list.empty())
        return;
    const ParkAirport& first = lf_list.front();
    // This form is used when the file has no line for the airport yet; an existing line is
    // rewritten in place by lf_updateParkAirportLine instead.
    const std::string line = first.reservedStand.empty() ? first.code : first.code + "," + first.reservedStand;
    std::vector<std::string> lines;
    TextFileIn in;
    if (in.open(lf_filePath())) {
        in.readLines(lines);
        // Closed before gf_writeLines replaces the same file further down.
        in.close();
        if (std::none_of(lines.begin(), lines.end(), [](std::string& l) { return lf_updateParkAirportLine(l); })) {
            lines.push_back(line);
            gf_logLine(fmt::format("{}:{} new entry", lf_fileName, line));
        }
    } else {
        lines.push_back(line);
        gf_logLine(fmt::format("{} created with {}", lf_fileName, line));
    }
    std::sort(lines.begin(), lines.end());
    // Through a temporary file: a failed write keeps the old file, and says so.
    if (!gf_writeLines(lines, lf_filePath()))
        gf_logPrefixed(fmt::format("{} could not be written", lf_filePath().string()));
}

void gf_promoteParkAirport(const std::string& code, const LatLon& position)
{
    std::lock_guard lock(lf_mutex);
    auto it = std::find_if(lf_list.begin(), lf_list.end(), [&](const ParkAirport& p) { return p.code == code; });
    if (it != lf_list.end()) {
        // Splicing relinks the node inside the same list, so the entry keeps its stand and
        // distance and no copy is made. The file is not touched in this case.
        lf_list.splice(lf_list.begin(), lf_list, it);
        return;
    }
    // The new entry must be at the front before the call, because gf_addParkAirport saves whatever
    // is first.
    lf_list.push_front({code, "", position, 0.0});
    gf_addParkAirport();
}

void gf_takeUserStandForParkList()
{
    const std::string stand = g_userStandForParkList.get();
    if (stand.empty())
        return;
    g_userStandForParkList.clear();
    std::lock_guard lock(lf_mutex);
    if (lf_list.empty())
        return;
    lf_list.front().reservedStand = stand;
    gf_addParkAirport();
}

} // namespace jvt
