#pragma once
// The registration-code tables: which livery belongs to which airframe.
// Three sources fill g_regcodeTitles (livery_indexes.h) once per run, each
// later one overriding the earlier: the registrations the scanned liveries
// carry (in-line), the downloaded registration data (input/temp.xml, its
// registrations in their stored form) and the user's own tables (the .TXT
// files of input/my_regcodes). The last two can also mark a livery special
// (given only through its registrations) and name don't-use titles, which
// the livery scan skips; those are read before the scan, the registrations
// after it, once the livery index exists.
//
// Threads: the start-up thread only (before the scan's workers start and
// after they have ended).
#include <filesystem>
#include <string>
#include <vector>

namespace jvt {

// The lines of output/info/OfflineRegcodes.txt of the last processing.
extern std::vector<std::string> g_regcodeReportLines;

// In-line registrations of g_liveries; clashes go to output/errors/InlineRegcodes.txt.
void gf_processInlineRegcodes();
// The downloaded data and the user's files; the account goes to OfflineRegcodes.txt.
void gf_processRegcodes();

// The registrations of the downloaded data (input/temp.xml).
void gf_readAigRegcodes(const std::filesystem::path& file);
// The registrations of every .TXT file of input/my_regcodes.
void gf_readMyRegcodeFiles();
// The number of regular files in input/my_regcodes (0 when there is no such
// folder; a folder or entry that cannot be checked is logged and skipped).
// Each reading of the folder is preceded by this count.
int gf_myRegcodeFileCount();

// Don't-use titles (livery_data.h g_dontUseTitles) of the downloaded data and
// of the user's files.
void gf_readAigDontUseTitles(const std::filesystem::path& file);
void gf_readMyDontUseTitles();

} // namespace jvt
