/*
 * Writes the lists gathered in g_scanReports to one text file each and logs a line with the count
 * and the place of every report that has entries. gf_removeScanReports clears away the files of an
 * earlier run and has to come before anything new is written, since it would delete that too.
 * Error reports create their folder on demand, so output/errors appears only when there is
 * something to put in it.
 */
#include "liveries/scan_reports.h"

#include "frame/log/log.h"
#include "frame/util/strings.h"
#include "frame/util/text_file.h"
#include "liveries/livery_data.h"
#include "liveries/scan_files.h"

#include <fmt/format.h>

#include <vector>

namespace jvt {

namespace {

namespace fs = std::filesystem;

const ProgramFile lf_noSections = gf_programFile("output/info", "AircraftCfgWithNoFltsimSection.txt");
const ProgramFile lf_skipped = gf_programFile("output/info", "LiveriesSkippedOnPriority.txt");
const ProgramFile lf_conversions = gf_programFile("output/info", "AirlineModelConversions.txt");
// Written by gf_processInlineRegcodes and named here just for the removal, which therefore has to
// run before the in-line registrations are processed.
const ProgramFile lf_inlineRegcodes = gf_programFile("output/errors", "InlineRegcodes.txt");
const ProgramFile lf_airlines = gf_programFile("output/errors", "InvalidAirlineCodes.txt");
const ProgramFile lf_aircraft = gf_programFile("output/errors", "InvalidAircraftCodes.txt");
const ProgramFile lf_fixes = gf_programFile("output/errors", "Fixes.txt");
const ProgramFile lf_cfgFiles = gf_programFile("output/errors", "InvalidAircraftCfgFiles.txt");
const ProgramFile lf_incomplete = gf_programFile("output/errors", "IncompleFltsimSections.txt");

// "s" when the count is greater than 1.
const char* lf_pluralAboveOne(std::size_t n) { return n > 1 ? "s" : ""; }

// Called before each error report because any of them may be the first; create_directories also
// makes missing parents and does nothing when the folder exists.
void lf_ensureErrorsFolder() { fs::create_directories(g_outputErrorsFolder.path); }

// Sorts the caller's own list in place, so the order in which the lines were found is lost. The
// number of lines stays the same, and callers can log it afterwards.
void lf_writeSorted(std::list<std::string>& lines, const ProgramFile& file)
{
    lines.sort();
    gf_writeListLines(lines, file.path);
}

} // namespace

// False when the file cannot be opened, in which case no line is written; otherwise the result of
// close.
bool gf_writeListLines(const std::list<std::string>& lines, const fs::path& file)
{
    TextFileWriter out;
    if (!out.openReplacing(file))
        return false;
    for (const std::string& line : lines) {
        out.writeLine(line);
        out.flush();
    }
    return out.close();
}

void gf_removeScanReports()
{
    // One try block covers the whole removal: the first failure is logged and leaves the remaining
    // files where they are.
    try {
        for (const ProgramFile* file : {&lf_noSections, &lf_skipped, &lf_inlineRegcodes, &lf_airlines, &lf_aircraft,
                                        &lf_fixes, &lf_cfgFiles, &lf_incomplete})
            if (fs::exists(file->path))
                fs::remove(file->path);
        // Comes after the files because fs::remove deletes a folder only when it is empty. Any
        // other file in it makes the call throw, which ends in the log line below.
        if (fs::exists(g_outputErrorsFolder.path))
            fs::remove(g_outputErrorsFolder.path);
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("problems with removing previous files: {}", e.what()));
    }
}

// Errors come first, then information, each list skipped when empty.
void gf_writeScanReports()
{
    ScanReportLists& r = g_scanReports;
    try {
        // Just the five error lists decide the heading; files without sections, conversions and
        // skipped liveries count as information, so "No errors" can be followed by those.
        const bool errors = !r.invalidAirlineCodes.lines().empty() || !r.invalidAircraftCodes.lines().empty() ||
                            !r.fixes.lines().empty() || !r.invalidCfgFiles.lines().empty() ||
                            !r.incompleteSections.lines().empty();
        gf_logLine(errors ? "\nErrors:" : "\nNo errors");
        // A reference, so that sorting works on the shared list and nothing is copied.
        if (auto& lines = r.invalidAirlineCodes.lines(); !lines.empty()) {
            lf_ensureErrorsFolder();
            lf_writeSorted(lines, lf_airlines);
            gf_logLine(fmt::format("{} invalid airline code{}, see {}", lines.size(), lf_pluralAboveOne(lines.size()),
                                   lf_airlines.text));
        }
        if (auto& lines = r.invalidAircraftCodes.lines(); !lines.empty()) {
            lf_ensureErrorsFolder();
            lf_writeSorted(lines, lf_aircraft);
            gf_logLine(fmt::format("{} invalid model code{}, see {}", lines.size(), lf_pluralAboveOne(lines.size()),
                                   lf_aircraft.text));
        }
        // Fixes are written in the order they were added, not sorted as the invalid codes are.
        if (auto& lines = r.fixes.lines(); !lines.empty()) {
            lf_ensureErrorsFolder();
            gf_writeLines(lines, lf_fixes.path);
            gf_logLine(fmt::format("{} code fixes, see {}", lines.size(), lf_fixes.text));
        }
        if (auto& lines = r.invalidCfgFiles.lines(); !lines.empty()) {
            lf_ensureErrorsFolder();
            lf_writeSorted(lines, lf_cfgFiles);
            gf_logLine(fmt::format("{} invalid aircraft.cfg files, see {}", lines.size(), lf_cfgFiles.text));
        }
        if (auto& lines = r.incompleteSections.lines(); !lines.empty()) {
            lf_ensureErrorsFolder();
            lf_writeSorted(lines, lf_incomplete);
            gf_logLine(fmt::format("{} incomplete [fltsim.x] sections, see {}", lines.size(), lf_incomplete.text));
        }
        gf_logLine("\nInformation:");
        if (auto& lines = r.filesWithoutSections.lines(); !lines.empty()) {
            lf_writeSorted(lines, lf_noSections);
            gf_logLine(fmt::format("{} empty aircraft.cfg files, see {}", lines.size(), lf_noSections.text));
        }
        // Also kept in the order added, like the fixes.
        if (auto& lines = r.conversions.lines(); !lines.empty()) {
            gf_writeLines(lines, lf_conversions.path);
            gf_logLine(fmt::format("{} liveries updated with real live data from dbase, see {}", lines.size(),
                                   lf_conversions.text));
        }
        // Logged before the file is written, so this line appears even if the writing throws.
        if (auto& lines = r.skippedOnPriority.lines(); !lines.empty()) {
            gf_logLine(fmt::format("{} liverie{} skipped on priority, see {}", lines.size(),
                                   lf_pluralAboveOne(lines.size()), lf_skipped.text));
            lf_writeSorted(lines, lf_skipped);
        }
    } catch (...) {
        // A report that cannot be written ends the reporting; the scan goes on.
    }
}

} // namespace jvt
