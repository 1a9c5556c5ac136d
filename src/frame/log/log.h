#pragma once
// Log.txt: one file for the whole process, written in whole lines under
// g_logMutex by every thread. Writes while the log is closed are dropped.
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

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

// A line built from several pieces: formatted first, then written in one
// locked write like gf_logLine, so it never mixes with another thread's line.
template <typename... Args>
void gf_logFormat(fmt::format_string<Args...> format, Args&&... args)
{
    gf_logLine(fmt::format(format, std::forward<Args>(args)...));
}

// A framed heading line: width + extra rounded up to even (w); empty text
// gives w '*'; a text shorter than w - 2 gives (w/2 - 1) '*', " text " and
// (w/2 - 1) '*'; a longer text stands alone. Newlines before and after on
// request.
std::string gf_bannerLine(int width, int extra, bool leadingNewline, bool trailingNewline,
                          const std::string& text);

// Formats a three-placeholder message with the warning prefix as the first
// argument, e.g. ("{}wrong regcode length \"{}\" in {}", code, file).
// A format text that does not fit throws fmt::format_error.
std::string gf_formatWithPrefix(std::string_view format, const std::string& a, const std::string& b);

// The two previous names of a log file: "0" and "00" inserted before the last
// '.' of its file name (Log0.txt, Log00.txt); empty when the name has no '.'.
std::pair<std::string, std::string> gf_previousLogNames(const std::string& path);

} // namespace jvt
