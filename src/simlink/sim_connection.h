#pragma once
// The session handle, for the simulator link's own files only: nothing
// outside src/simlink sees the SimConnect layer's types. Read and written
// under g_simConnectMutex (and by the link thread, which alone sets it).
#include "platform/simconnect/simconnect.h"
#include "simlink/sim_ids.h"

namespace jvt {

extern platform::SimConnectHandle g_simConnectHandle;

inline platform::SimConnectHandle gf_simHandle() { return g_simConnectHandle; }

} // namespace jvt
