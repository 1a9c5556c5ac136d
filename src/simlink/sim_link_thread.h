#pragma once
// The simulator link's thread object and the session values a restart puts
// back.
#include <atomic>
#include <thread>

namespace jvt {

// The simulator major version (5 or 6) the opened session must report.
extern std::atomic<int> g_expectedSimVersion;
// The link thread; replaced by the run step, stopped by the exit.
extern std::jthread g_simConnectThread;

// Replaces g_simConnectThread with a new link thread (a previous joinable
// one is asked to stop and joined first).
void gf_startSimClientThread();
// Asks the link thread to stop (no join).
void gf_requestSimClientStop();
// Stops and joins the link thread (the process's end, after the message loop).
void gf_joinSimClientThread();
// The link's queues a restart empties: pending creations, new object ids,
// both position lists, the creation, removal and client-event queues, the
// queued events.
void gf_resetSimLinkForRestart();

} // namespace jvt
