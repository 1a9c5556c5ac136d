#pragma once
// The frame's thread flags, polled by every long loop and wait of the
// program: the user closed the program, a reader stopped with an error, a
// restart is under way, and the count of long-running threads that the exit
// waits for.
#include <atomic>

namespace jvt {

// The user or the simulator's user closed the program; long loops stop.
// Raised by the exit for "USER CLOSED SIM"; cleared by a restart.
extern std::atomic<bool> g_userClosed;
// The program's long-running threads alive: the start-up (main-loop) thread,
// the exit thread, the simulator link thread and the two reader threads each
// add 1 when they start and take 1 away when they end.
extern std::atomic<int> g_threadCount;
// A reader stopped with an error and asked for no restart: the run step or
// the 30-second task turns it into the exit "SYSTEM ERROR". Cleared by a
// restart.
extern std::atomic<bool> g_readerError;
// Set by the exit for a restart ("RESTART", "RESTART_IPP"), cleared for the
// other reasons: the start-up that follows skips the program update check.
extern std::atomic<bool> g_restarting;

// Counts the calling thread in g_threadCount for the life of a scope.
class CountedThread {
public:
    CountedThread() { ++g_threadCount; }
    ~CountedThread() { --g_threadCount; }
    CountedThread(const CountedThread&) = delete;
    CountedThread& operator=(const CountedThread&) = delete;
};

} // namespace jvt
