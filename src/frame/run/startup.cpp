#include "frame/run/startup.h"

#include "frame/log/log.h"

namespace jvt {

void gf_startUpThreadBody()
{
    gf_logLine("The start-up is not built yet: the window only shows its state");
    gf_flushLog();
}

} // namespace jvt
