#include "simlink/sim_link_thread.h"

#include "simlink/ai_requests.h"
#include "simlink/sim_client.h"
#include "simlink/sim_events.h"
#include "simlink/sim_session.h"

#include <mutex>

namespace jvt {

std::atomic<int> g_expectedSimVersion{5};
std::jthread g_simConnectThread;

namespace {

// Guards g_simConnectThread: the run step replaces it, the exit thread asks
// it to stop and the process's end joins it. No join runs under the lock.
std::mutex lf_threadMutex;

std::jthread lf_takeThread()
{
    std::lock_guard lock(lf_threadMutex);
    return std::move(g_simConnectThread);
}

} // namespace

void gf_startSimClientThread()
{
    {
        // A previous thread is asked to stop and joined as it goes.
        std::jthread previous = lf_takeThread();
    }
    std::lock_guard lock(lf_threadMutex);
    g_simConnectThread = std::jthread(SimClient);
}

void gf_requestSimClientStop()
{
    std::lock_guard lock(lf_threadMutex);
    if (g_simConnectThread.joinable())
        g_simConnectThread.request_stop();
}

void gf_joinSimClientThread()
{
    std::jthread thread = lf_takeThread();   // stopped and joined as it goes
}

void gf_resetSimLinkForRestart()
{
    gf_clearRequestQueues();
    gf_resetSimSessionForRestart();
    {
        std::lock_guard lock(g_simEventMutex);
        g_simEvents.clear();
        g_newAiList.clear();
    }
    g_simConnectStopped = false;
}

} // namespace jvt
