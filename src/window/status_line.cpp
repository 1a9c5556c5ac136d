#include "window/status_line.h"

#include "frame/log/log.h"
#include "window/main_window.h"

#include <algorithm>

namespace jvt {

namespace {

constexpr int lf_statusTimeoutSeconds = 25;

} // namespace

// The band is invalidated after the lock is released: the painter takes the
// same lock, and no caller has to wait for the window thread while holding it.

void gf_showStatus(const std::string& text, bool log)
{
    MainWindow& w = g_mainWindow;
    {
        std::lock_guard lock(w.statusMutex);
        if (!w.errorText.empty())
            return;
        w.statusText = text;
        w.statusSetAt = text.empty() ? 0 : std::max(1, w.statusClock.load());
        if (log && !text.empty())
            gf_log(text);
    }
    w.invalidate(g_statusBand);
}

void gf_clearStatus()
{
    gf_showStatus(std::string(), true);
}

void gf_showError(std::string_view text)
{
    MainWindow& w = g_mainWindow;
    {
        std::lock_guard lock(w.statusMutex);
        w.statusText.clear();
        w.statusSetAt = 0;
        w.errorText = std::string(text);
        gf_logFormat("Error {}", text);
    }
    w.invalidate(g_statusBand);
}

void gf_clearErrorLine()
{
    MainWindow& w = g_mainWindow;
    {
        std::lock_guard lock(w.statusMutex);
        w.errorText.clear();
    }
    w.invalidate(g_statusBand);
}

void gf_statusSecondTick()
{
    MainWindow& w = g_mainWindow;
    bool expired = false;
    {
        // Checked and cleared in one step, so a status set in between is
        // never taken for the old one.
        std::lock_guard lock(w.statusMutex);
        const int clock = ++w.statusClock;
        const int setAt = w.statusSetAt.load();
        expired = setAt > 0 && clock - setAt >= lf_statusTimeoutSeconds && w.errorText.empty();
        if (expired) {
            w.statusText.clear();
            w.statusSetAt = 0;
        }
    }
    if (expired)
        w.invalidate(g_statusBand);
}

StatusLineState gf_statusLineState()
{
    MainWindow& w = g_mainWindow;
    std::lock_guard lock(w.statusMutex);
    return StatusLineState{w.statusText, w.errorText, w.statusSetAt.load(), w.statusClock.load()};
}

} // namespace jvt
