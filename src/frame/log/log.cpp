#include "frame/log/log.h"

#include <filesystem>
#include <fstream>

#include "frame/log/exceptions.h"
#include "frame/util/version.h"
#include "frame/util/week_time.h"

namespace jvt {

std::mutex g_logMutex;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view g_programName = "QORV_P3D";
constexpr std::string_view g_simulatorText = "Prepar3D v5/v6";
constexpr std::string_view g_indent = "          ";

// Only touched while g_logMutex is held.
std::ofstream g_logStream;

// Copies from over to, through a temporary name, so that a failed copy never
// leaves a half-written backup behind.
void lf_copyOver(const fs::path& from, const fs::path& to)
{
    fs::path temporary = to;
    temporary += ".tmp";
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
    fs::rename(temporary, to);
}

// Keeps the two previous logs: Log0 over Log00, then Log over Log0. Copies,
// not renames: the log itself is truncated by the opening that follows.
// File-system errors reach the caller.
void lf_rotateLog(const std::string& path)
{
    const auto [first, second] = gf_previousLogNames(path);
    if (first.empty()) return;
    if (fs::exists(first)) lf_copyOver(first, second);
    if (fs::exists(path)) lf_copyOver(path, first);
}

// The caller holds g_logMutex.
void lf_writeLocked(std::string_view prefix, std::string_view text, bool flush)
{
    if (!g_logStream.is_open()) return;
    g_logStream << prefix << text << '\n';
    if (flush) g_logStream.flush();
}

void lf_write(std::string_view prefix, std::string_view text, bool flush)
{
    std::lock_guard lock(g_logMutex);
    lf_writeLocked(prefix, text, flush);
}

} // namespace

std::pair<std::string, std::string> gf_previousLogNames(const std::string& path)
{
    const fs::path file(path);
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    auto withInsert = [&](std::string_view insert) {
        std::string renamed = name;
        renamed.insert(dot, insert);
        return (file.parent_path() / renamed).string();
    };
    return {withInsert("0"), withInsert("00")};
}

void gf_openLog() { gf_openLogAt("Log.txt"); }

void gf_openLogAt(const std::string& path)
{
    const std::string banner = fmt::format("{} (utc) {} version {} for {}", gf_utcTimeText(gf_wallSeconds()),
                                           g_programName, g_programVersion.toString(), g_simulatorText);
    std::lock_guard lock(g_logMutex);
    if (g_logStream.is_open()) g_logStream.close();
    lf_rotateLog(path);
    g_logStream.open(path, std::ios::out | std::ios::trunc);
    if (!g_logStream.is_open()) {
        g_logStream.clear();
        throw SysErrorException(40, "Failed to write file " + path);
    }
    lf_writeLocked({}, banner, false);
}

void gf_closeLog()
{
    const std::string lastLine = gf_utcTimeText(gf_wallSeconds());
    std::lock_guard lock(g_logMutex);
    if (!g_logStream.is_open()) return;
    lf_writeLocked({}, lastLine, true);
    g_logStream.close();
    g_logStream.clear();
}

void gf_flushLog()
{
    std::lock_guard lock(g_logMutex);
    if (g_logStream.is_open()) g_logStream.flush();
}

bool gf_logIsOpen()
{
    std::lock_guard lock(g_logMutex);
    return g_logStream.is_open();
}

void gf_logLine(std::string_view text) { lf_write({}, text, false); }

void gf_log(const std::string& text) { lf_write({}, text, false); }

void gf_logPrefixed(std::string_view text) { lf_write(g_warnPrefix, text, true); }

void gf_logIndented(std::string_view text) { lf_write(g_indent, text, false); }

std::string gf_bannerLine(int width, int extra, bool leadingNewline, bool trailingNewline, const std::string& text)
{
    int w = width + extra;
    if (w % 2 != 0) ++w;
    std::string line = leadingNewline ? "\n" : "";
    if (text.empty()) {
        line.append(static_cast<std::size_t>(std::max(w, 0)), '*');
    } else if (static_cast<long long>(text.size()) < static_cast<long long>(w) - 2) {
        const std::string stars(static_cast<std::size_t>(w / 2 - 1), '*');
        line += stars + " " + text + " " + stars;
    } else {
        line += text;
    }
    if (trailingNewline) line += '\n';
    return line;
}

std::string gf_formatWithPrefix(std::string_view format, const std::string& a, const std::string& b)
{
    return fmt::format(fmt::runtime(format), g_warnPrefix, a, b);
}

} // namespace jvt
