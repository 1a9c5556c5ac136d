/*
 * Remembers the liveries the simulator refused, in two lists filled together: titles for the test
 * before a livery is offered again, and type with airline for the summary. The number of titles
 * also serves as the count that ends the run.
 */
#include "liveries/uncreatable_liveries.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <algorithm>

namespace jvt {

std::vector<std::string_view> g_uncreatableTitles;
std::vector<std::string> g_uncreatableLines;

namespace {

constexpr std::size_t g_uncreatableLimit = 20;

} // namespace

void gf_addUncreatableLivery(const AircraftRecord& aircraft)
{
    gf_showStatus(fmt::format("{} \"{}\" could not be created by your Sim!", aircraft.identity.callsign,
                              aircraft.liveryTitle),
                  true);
    g_uncreatableTitles.push_back(aircraft.liveryTitle);
    g_uncreatableLines.push_back(aircraft.identity.type + " " + aircraft.identity.airline);
    // Repeated titles count too, and the refusal is recorded before the check: the 20th throws
    // with its entry already stored, and a further one would throw again.
    if (g_uncreatableTitles.size() >= g_uncreatableLimit) {
        const std::string message = fmt::format("there are too many liveries that could not be created by {}!", "P3D");
        gf_logLine(fmt::format("\n{}Error 81, {}\n", g_warnPrefix, message));
        throw UserErrorException(81, fmt::format("{}, see Log.txt", message));
    }
}

bool gf_isUncreatableTitle(std::string_view title)
{
    return std::find(g_uncreatableTitles.begin(), g_uncreatableTitles.end(), title) != g_uncreatableTitles.end();
}

std::vector<std::string> gf_uncreatableLiveryLines()
{
    // Sorts and thins the stored list itself, so its lines no longer match g_uncreatableTitles by
    // position; the limit is unaffected because it counts titles.
    std::sort(g_uncreatableLines.begin(), g_uncreatableLines.end());
    g_uncreatableLines.erase(std::unique(g_uncreatableLines.begin(), g_uncreatableLines.end()), g_uncreatableLines.end());
    std::vector<std::string> lines;
    for (const std::string& line : g_uncreatableLines) lines.push_back("  " + line);
    return lines;
}

void gf_clearUncreatableLiveries()
{
    g_uncreatableTitles.clear();
    g_uncreatableLines.clear();
}

} // namespace jvt
