#pragma once
// The fixes file input/fixes.xml: wrong aircraft type codes found in
// installed AI packages with their correct codes, and airline codes that
// stand for private (PVT_fixes) or government (GOV_fixes) operators. Read
// once per run right after the reference data base, whose type and airline
// sets it checks against; the livery scan's workers read it without a lock.
//
//   <fixes><fix wrong="B747" correct="B744"/></fixes>
//   <PVT_fixes><fix wrong="XPV"/></PVT_fixes>
//   <GOV_fixes><fix wrong="XGV"/></GOV_fixes>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>

namespace jvt {

// Wrong type code -> correct type code.
extern std::unordered_map<std::string, std::string> g_modelFixes;
extern std::set<std::string> g_pvtFixes;
extern std::set<std::string> g_govFixes;

inline constexpr const char* g_fixesFile = "input/fixes.xml";

// Reads input/fixes.xml; logs "\"{}\" read". A file that cannot be loaded is
// UserErrorException 3 "{path} (or sections of it) not found?". Entries that
// do not fit are logged with the warning prefix and skipped.
void gf_readFixes();
void gf_readFixesFile(const std::filesystem::path& file);

// Empties the three containers (tests).
void gf_clearFixes();

} // namespace jvt
