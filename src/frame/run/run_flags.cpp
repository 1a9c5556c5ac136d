/*
 * Defines the run's shared atomic flags and thread count, starting clear.
 */
#include "frame/run/run_flags.h"

namespace jvt {

std::atomic<bool> g_userClosed{false};
std::atomic<int> g_threadCount{0};
std::atomic<bool> g_readerError{false};
std::atomic<bool> g_restarting{false};

} // namespace jvt
