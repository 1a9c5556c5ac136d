/*
 * Writes small XML flight plans for live aircraft, with files named by simulator object id, and
 * manages the folder for them under the application data folder. gf_createFlightPlanFolder has to
 * run first, because it sets g_flightPlanFolder; until then deletion and folder removal do
 * nothing. Separately, descriptions without a match are collected in a bounded set and logged in
 * sorted order.
 */
#include "simlink/flight_plans.h"

#include "frame/log/log.h"
#include "frame/util/folders.h"
#include "frame/util/text_file.h"
#include "simlink/live_aircraft.h"

#include <fmt/format.h>

#include <system_error>
#include <vector>

namespace jvt {

std::filesystem::path g_flightPlanFolder;
std::set<std::string> g_noMatchFound;

namespace {

constexpr const char* lf_folderName = "orig_dest";

// The feed's texts go into element content: escape what XML would read as markup.
std::string lf_xmlText(const std::string& text)
{
    // Each input character is examined once, so the ampersand of an inserted entity is not escaped
    // again.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

void lf_createDirectory(const std::filesystem::path& folder)
{
    std::error_code ec;
    const bool exists = std::filesystem::exists(folder, ec);
    if (ec)
        throw std::filesystem::filesystem_error("exists", folder, ec);
    if (exists)
        return;
    // Creates one level only, so the parent must already exist. Errors are thrown with the failed
    // operation and the folder named.
    std::filesystem::create_directory(folder, ec);
    if (ec)
        throw std::filesystem::filesystem_error("create_directory", folder, ec);
}

} // namespace

bool gf_createFlightPlanFolder()
{
    g_flightPlanFolder = g_appDataFolder / lf_folderName;
    // The parent comes first for that reason. A failure throws; false is returned when, for
    // example, a plain file already occupies the folder's path.
    lf_createDirectory(g_appDataFolder);
    lf_createDirectory(g_flightPlanFolder);
    std::error_code ec;
    return std::filesystem::is_directory(g_flightPlanFolder, ec);
}

std::string gf_flightPlanFileName(unsigned objectId)
{
    return fmt::format("{}.pln", objectId);
}

std::string gf_flightPlanText(const LiveAircraft& aircraft)
{
    const int category = aircraft.record.category;
    // Categories 1, 2 and 3 give IFR; anything else, such as 0 or 4, gives VFR.
    const char* rules = category >= 1 && category <= 3 ? "IFR" : "VFR";
    const AircraftIdentity& id = aircraft.record.identity;
    return fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\n"
                       "<FlightPlan.FlightPlan>\n"
                       "<FPType>{}</FPType>\n"
                       "<DepartureID>{}</DepartureID>\n"
                       "<DestinationID>{}</DestinationID>\n"
                       "</FlightPlan.FlightPlan>\n"
                       "</SimBase.Document>",
                       rules, lf_xmlText(id.origin), lf_xmlText(id.destination));
}

bool gf_writeFlightPlan(const std::filesystem::path& path, const LiveAircraft& aircraft)
{
    return gf_writeTextFile(gf_flightPlanText(aircraft), path, true);
}

void gf_deleteFlightPlan(unsigned objectId)
{
    // With no folder set, the joined path would be a bare file name such as 12.pln, and the delete
    // would act in the current directory.
    if (g_flightPlanFolder.empty())
        return;
    const std::filesystem::path file = g_flightPlanFolder / gf_flightPlanFileName(objectId);
    std::error_code ec;
    // A file that doesn't exist is not an error for remove, so only real failures are logged.
    std::filesystem::remove(file, ec);
    if (ec)
        gf_logPrefixed(fmt::format("the flight plan {} could not be deleted: {}", file.string(), ec.message()));
}

bool gf_removeFlightPlanFolder()
{
    // Never a derived path without its base: an unset folder removes nothing.
    if (g_flightPlanFolder.empty() || g_flightPlanFolder.filename() != lf_folderName)
        return true;
    try {
        if (std::filesystem::exists(g_flightPlanFolder))
            std::filesystem::remove_all(g_flightPlanFolder);
        // Also true when the folder was never there; what counts is that it is gone.
        return !std::filesystem::exists(g_flightPlanFolder);
    } catch (const std::exception& e) {
        gf_logFormat("gf_removeFlightPlanFolder: {}", e.what());
        return false;
    }
}

void gf_noteNoMatch(std::string description)
{
    // Repeats take no extra place in the set. At the limit new descriptions are dropped, which
    // bounds memory in a long run.
    if (g_noMatchFound.size() < g_maxNoMatchEntries)
        g_noMatchFound.insert(std::move(description));
}

void gf_logNoMatchFound()
{
    if (g_noMatchFound.empty())
        return;
    gf_logLine("\nNo match found for: ");
    for (const std::string& entry : g_noMatchFound)
        gf_logLine(entry);
    gf_logLine("");
}

} // namespace jvt
