// The process entry: one running copy, the log, the main window, the start
// message and the message loop.
#include "frame/log/log.h"
#include "frame/run/exit.h"
#include "frame/run/memory_settings.h"
#include "frame/run/run_flags.h"
#include "frame/util/folders.h"
#include "platform/system/single_instance.h"
#include "platform/ui/window_layer.h"
#include "simlink/flight_plans.h"
#include "simlink/live_encounters.h"
#include "simlink/live_traffic.h"
#include "simlink/sim_event_handling.h"
#include "simlink/sim_link_thread.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "window/main_window.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

namespace jvt {
namespace {

// The window of this process; falls back to the headless one when the
// display cannot be used.
bool lf_createMainWindow(std::unique_ptr<platform::ui::Window>& window)
{
    window = platform::ui::gf_createWindow();
    if (g_mainWindow.create(*window))
        return true;
    if (window->backend() == platform::ui::Backend::headless)
        return false;
    gf_logPrefixed("the window could not be shown on the display, running without one");
    window = platform::ui::gf_createWindow(platform::ui::Backend::headless);
    return g_mainWindow.create(*window);
}

// The exit has waited for the other threads; one that still runs (a reader
// inside a request or a large reply) must not outlive the objects it uses,
// which the return from main destroys. After a last wait the process ends
// at once, with the log written, and no destructor runs.
void lf_endWithoutThreads(int code)
{
    using namespace std::chrono;
    const auto until = steady_clock::now() + seconds(2);
    while (g_threadCount > 0 && steady_clock::now() < until)
        std::this_thread::sleep_for(milliseconds(20));
    if (g_threadCount == 0)
        return;
    gf_logPrefixed(fmt::format("{} threads still run: the program ends without clean-up", g_threadCount.load()));
    gf_closeLog();
    std::_Exit(code);
}

int initInstance()
{
    std::unique_ptr<platform::ui::Window> window;
    if (!lf_createMainWindow(window)) {
        gf_logLine("initInstance failed");
        return 0;
    }

    // The program's data folder in the user's application-data folder.
    try {
        if (!std::filesystem::is_directory(g_appDataFolder))
            std::filesystem::create_directories(g_appDataFolder);
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("the program's data folder could not be made: {}", e.what()));
        g_mainWindow.release();
        gf_closeLog();
        return 1;
    }

    int code = 0;
    {
        // SIGINT and SIGTERM act as the close button while the loop runs.
        platform::ui::StopSignals stopSignals(*window);
        g_mainWindow.post(platform::ui::g_msgStart);
        code = window->run();
    }
    // An exit for an error ends the process with a failure status.
    if (code == 0 && g_exitReason == g_exitSystemError)
        code = 1;
    // The simulator link was asked to stop by the exit; it ends here, before
    // the objects it uses go away.
    gf_joinSimClientThread();
    lf_endWithoutThreads(code);
    g_mainWindow.release();
    return code;
}

// The process entry of the program (its WinMain on the simulator's platform).
int wWinMain()
{
    const bool heapSet = gf_applyMemorySettings();
    gf_initFolders();
    std::string problem;
    const platform::InstanceLockStatus lock =
        platform::gf_holdSingleInstance(platform::g_singleInstanceName, &problem);
    if (lock == platform::InstanceLockStatus::HeldElsewhere)
        return -1;

    try {
        gf_openLog();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "QORV_P3D: %s\n", e.what());
        return 1;
    }
    if (lock == platform::InstanceLockStatus::Unavailable)
        gf_logPrefixed(fmt::format("single instance not assured: {}", problem));
    if (!heapSet)
        gf_logPrefixed("the heap settings were not taken: the main loop may fault its memory in afresh");

    try {
        return initInstance();
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("initInstance: {}", e.what()));
        gf_closeLog();
        return 1;
    }
}

} // namespace
} // namespace jvt

int main()
{
    return jvt::wWinMain();
}
