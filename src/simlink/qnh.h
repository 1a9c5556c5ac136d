#pragma once
// The QNH in force, hPa: 1013 at start; the Weather Reader publishes each new
// value (atomic exchange), the live aircraft read it, a restart sets 1013.
#include <atomic>

namespace jvt {

extern std::atomic<int> g_qnh;

} // namespace jvt
