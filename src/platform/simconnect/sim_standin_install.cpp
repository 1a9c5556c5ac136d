#include "platform/simconnect/sim_standin.h"

#include <cstdlib>
#include <mutex>

namespace jvt::platform {

namespace {
std::mutex g_installedMutex;
std::shared_ptr<SimStandin> g_installed;
} // namespace

void gf_installSimStandin(std::shared_ptr<SimStandin> standin)
{
    std::shared_ptr<SimStandin> previous;
    {
        std::lock_guard lock(g_installedMutex);
        previous = std::move(g_installed);
        g_installed = std::move(standin);
    }
    // the previous one may stop its ticker here, outside the lock
}

std::shared_ptr<SimStandin> gf_installedSimStandin()
{
    std::lock_guard lock(g_installedMutex);
    return g_installed;
}

std::shared_ptr<SimStandin> gf_installSimStandinFromEnvironment()
{
    {
        std::lock_guard lock(g_installedMutex);
        if (g_installed)
            return g_installed;
    }
    auto made = std::make_shared<SimStandin>(gf_simScenarioFromEnvironment(), SimClockMode::RealTime);
    if (const char* trace = std::getenv("QORV_SIM_TRACE"); trace != nullptr && *trace != '\0')
        made->setTraceFile(trace);
    // Another thread may have installed one while this one was being built without the lock, so
    // look again. The copy that loses is destroyed after the lock is released, since lock is
    // declared later than made.
    std::lock_guard lock(g_installedMutex);
    if (!g_installed)
        g_installed = made;
    return g_installed;
}

} // namespace jvt::platform
