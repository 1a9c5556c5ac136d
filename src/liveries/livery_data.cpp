/*
 * Holds the livery list and the state that scan workers share, and builds the records and report
 * lines they produce. Claimed titles sit in a hash set behind a mutex because workers compete for
 * them, while the don't-use index has no lock and must be complete before workers read it. Report
 * lines go through lists that lock themselves.
 */
#include "liveries/livery_data.h"

#include <fmt/format.h>

#include <tuple>

namespace jvt {

std::list<LiveryData> g_liveries;
std::vector<std::string> g_dontUseTitles;
ScanReportLists g_scanReports;

namespace {

std::mutex lf_scanTitlesMutex;
std::unordered_set<std::string> lf_scanTitles;
std::unordered_set<std::string> lf_dontUseIndex;

} // namespace

bool LiveryData::operator==(const LiveryData& other) const
{
    return title == other.title && airl == other.airl && type == other.type && atcid == other.atcid &&
           cargo == other.cargo;
}

bool LiveryData::operator<(const LiveryData& other) const
{
    // Cargo is compared by == but not here, so two records that differ in cargo alone are unequal
    // although neither sorts before the other.
    return std::tie(airl, type, atcid, title) < std::tie(other.airl, other.type, other.atcid, other.title);
}

void gf_indexDontUseTitles()
{
    // A snapshot: titles added to g_dontUseTitles later are not found until this runs again.
    lf_dontUseIndex = std::unordered_set<std::string>(g_dontUseTitles.begin(), g_dontUseTitles.end());
}

bool gf_isDontUseTitle(const std::string& title) { return lf_dontUseIndex.count(title) != 0; }

bool gf_claimScanTitle(const std::string& title)
{
    std::lock_guard lock(lf_scanTitlesMutex);
    // Test and claim are one step under the lock, so of two workers with the same title exactly
    // one gets true.
    return lf_scanTitles.insert(title).second;
}

LiveryData gf_makeLiveryData(int priority, const std::string& airl, const std::string& type, bool cargo,
                             const std::string& title, const std::string& atcid, bool uniqueTitle)
{
    // Without uniqueTitle nothing is claimed, so a later call may still claim the same title.
    if (uniqueTitle && !gf_claimScanTitle(title))
        return {};
    return LiveryData{airl, type, title, atcid, priority, cargo};
}

void gf_addFixLine(const std::string& line) { g_scanReports.fixes.add(line); }

void gf_addInvalidCfgLine(const std::string& line) { g_scanReports.invalidCfgFiles.add(line); }

void gf_addIncompleteSectionLine(const std::string& line) { g_scanReports.incompleteSections.add(line); }

std::string gf_invalidAirlineCodeLine(const std::string& code, const std::string& cfgFileText,
                                      const std::string& headerLine)
{
    // The width pads but does not cut: a three-letter code is followed by nine blanks before " in
    // ", and a code of more than 12 characters is kept whole.
    return fmt::format("{:12} in {} ", code, cfgFileText) + headerLine;
}

void gf_addInvalidAirlineCode(const std::string& code, const std::string& cfgFileText, const std::string& headerLine)
{
    g_scanReports.invalidAirlineCodes.add(gf_invalidAirlineCodeLine(code, cfgFileText, headerLine));
}

std::string gf_invalidAircraftCodeLine(const std::string& type, const std::string& cfgFileText)
{
    return fmt::format("{:16} in {}", type, cfgFileText);
}

void gf_addInvalidAircraftCode(const std::string& type, const std::string& cfgFileText)
{
    g_scanReports.invalidAircraftCodes.add(gf_invalidAircraftCodeLine(type, cfgFileText));
}

std::string gf_fixLine(const std::string& wrong, const std::string& cfgFileText, const std::string& correct)
{
    return fmt::format("Fix: {} found in {} changed into {}", wrong, cfgFileText, correct);
}

void gf_resetScanState()
{
    g_scanReports.fixes.clear();
    g_scanReports.invalidAirlineCodes.clear();
    g_scanReports.invalidAircraftCodes.clear();
    g_scanReports.invalidCfgFiles.clear();
    g_scanReports.incompleteSections.clear();
    g_scanReports.filesWithoutSections.clear();
    g_scanReports.conversions.clear();
    g_scanReports.skippedOnPriority.clear();
    lf_scanTitles.clear();
    // The titles and their index are emptied together; before the next scan the list has to be
    // filled and indexed again.
    g_dontUseTitles.clear();
    lf_dontUseIndex.clear();
}

} // namespace jvt
