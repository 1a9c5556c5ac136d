#include "simlink/sim_link_thread.h"

#include "simlink/ai_requests.h"
#include "simlink/sim_client.h"
#include "simlink/sim_events.h"
#include "simlink/sim_session.h"

#include <mutex>

namespace jvt {

std::atomic<int> g_expectedSimVersion{5};
std::jthread g_simConnectThread;

void gf_startSimClientThread()
{
    if (g_simConnectThread.joinable()) {
        g_simConnectThread.request_stop();
        g_simConnectThread.join();
    }
    g_simConnectThread = std::jthread(SimClient);
}

void gf_requestSimClientStop()
{
    if (g_simConnectThread.joinable())
        g_simConnectThread.request_stop();
}

void gf_joinSimClientThread()
{
    if (g_simConnectThread.joinable()) {
        g_simConnectThread.request_stop();
        g_simConnectThread.join();
    }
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
