/*
 * Keeps the process log: opening it moves the older logs aside, starts a new file and writes a
 * banner, and the line functions then append to it. They all pass through lf_write, which takes
 * g_logMutex for the whole line, so lines from different threads do not mix. Opening also routes
 * the platform layer's reports into the same functions.
 */
#include "frame/log/log.h"

#include <filesystem>

#include "frame/log/exceptions.h"
#include "platform/system/output_file.h"
#include "platform/system/report.h"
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
platform::OutputFile g_logStream;

// There is something at path, a link (even a dangling one) included.
bool lf_isThere(const fs::path& path)
{
    // With the error code nothing is thrown, and a status that cannot be read counts as not there.
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Keeps the two previous logs: Log0 over Log00, then Log over Log0. Renames,
// never copies: a link planted in place of a log is moved as a link, and
// nothing is written through it. File-system errors reach the caller.
void lf_rotateLog(const std::string& path)
{
    const auto [first, second] = gf_previousLogNames(path);
    if (first.empty()) return;
    // Log0 has to leave its name before Log takes it; in the other order the newer log would
    // replace Log0 and then move on to Log00.
    if (lf_isThere(first)) fs::rename(first, second);
    if (lf_isThere(path)) fs::rename(path, first);
}

// The caller holds g_logMutex.
void lf_writeLocked(std::string_view prefix, std::string_view text, bool flush)
{
    if (!g_logStream.isOpen()) return;
    g_logStream.write(prefix);
    g_logStream.write(text);
    g_logStream.write("\n");
    if (flush) g_logStream.flush();
}

// The mutex is not recursive: code that already holds it must call lf_writeLocked instead.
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
    // Only the file name is searched, so a dot in a folder name does not count: "logs.d/Log" gives
    // two empty names and lf_rotateLog then does nothing.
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
    // The platform layer's reports reach this log.
    platform::gf_setReportSink([](platform::ReportKind kind, std::string_view text) {
        // Both calls lock g_logMutex, so the sink must not run on a thread that already holds it.
        if (kind == platform::ReportKind::warning)
            gf_logPrefixed(text);
        else
            gf_logLine(text);
    });
    const std::string banner = fmt::format("{} (utc) {} version {} for {}", gf_utcTimeText(gf_wallSeconds()),
                                           g_programName, g_programVersion.toString(), g_simulatorText);
    std::lock_guard lock(g_logMutex);
    // An open log is closed before the rotation, so a second opening starts a new file and the old
    // one becomes Log0.
    g_logStream.close();
    lf_rotateLog(path);
    if (!g_logStream.open(path)) throw SysErrorException(40, "Failed to write file " + path);
    lf_writeLocked({}, banner, false);
}

void gf_closeLog()
{
    const std::string lastLine = gf_utcTimeText(gf_wallSeconds());
    std::lock_guard lock(g_logMutex);
    // Makes a second close harmless: no further time line is written.
    if (!g_logStream.isOpen()) return;
    lf_writeLocked({}, lastLine, true);
    g_logStream.close();
}

void gf_flushLog()
{
    std::lock_guard lock(g_logMutex);
    g_logStream.flush();
}

bool gf_logIsOpen()
{
    std::lock_guard lock(g_logMutex);
    return g_logStream.isOpen();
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
        // Example: width 20 and extra 1 give w = 22, so "ABC" stands between 10 stars on each
        // side, 25 characters in all. The number of stars does not shrink with the text.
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
    // The format is known only at run time, so fmt::runtime moves its check from compile time to
    // this call.
    return fmt::format(fmt::runtime(format), g_warnPrefix, a, b);
}

} // namespace jvt
