#pragma once
// Names the calling thread so that the system's tools (top -H, /proc/PID/task)
// tell the program's threads apart. Names longer than the system takes are
// cut to its 15 characters.

namespace jvt::platform {

void gf_nameThisThread(const char* name);

} // namespace jvt::platform
