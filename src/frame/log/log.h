#pragma once
// Log.txt: one file for the whole process, written in whole lines under
// g_logMutex by every thread. Writes while the log is closed are dropped.
#include <mutex>
#include <string>
#include <string_view>

namespace jvt {

extern std::mutex g_logMutex;
inline constexpr std::string_view g_warnPrefix = "===> ";

// Keeps the two previous logs (Log0.txt, Log00.txt), opens Log.txt in the
// current folder and writes the banner. Throws SysErrorException 40.
void gf_openLog();
// Opens the log at an explicit path (tests); same rotation and banner.
void gf_openLogAt(const std::string& path);
// Writes the last line (the UTC time text), flushes and closes the log.
void gf_closeLog();
void gf_flushLog();
bool gf_logIsOpen();

void gf_logLine(std::string_view text);
void gf_log(const std::string& text);
void gf_logPrefixed(std::string_view text);   // "===> " + text, flushed at once
void gf_logIndented(std::string_view text);   // ten blanks + text

std::string gf_bannerLine(int width, int extra, bool leadingNewline, bool trailingNewline,
                          const std::string& text);

} // namespace jvt
