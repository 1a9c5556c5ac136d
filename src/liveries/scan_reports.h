#pragma once
// The livery scan's report files in output\errors and output\info, and their
// summary in Log.txt.
#include <filesystem>
#include <list>
#include <string>

namespace jvt {

// Removes the previous scan's reports (not the catalogue: the new one
// replaces it only once it is written whole) and output\errors when it is
// empty. The first failure ends the removal with one log line.
void gf_removeScanReports();

// Writes every non-empty report list to its file and logs the summary.
void gf_writeScanReports();

// The lines, each followed by a line end, to the file; false when it cannot
// be opened.
bool gf_writeListLines(const std::list<std::string>& lines, const std::filesystem::path& file);

} // namespace jvt
