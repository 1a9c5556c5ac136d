#include "frame/parameters/auto_range.h"

#include "feed/rt_readers.h"
#include "frame/parameters/traffic_range.h"

namespace jvt {

void gf_autoRange()
{
    try {
        gf_applyAutoRange(gf_currentAutoRangeInputs(), &gf_setTrafficBox);
    } catch (...) {
        // The choice itself cannot fail; a failing box update leaves the old box.
    }
}

} // namespace jvt
