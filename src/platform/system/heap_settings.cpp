#include "platform/system/heap_settings.h"

#include <climits>

#include <malloc.h>

namespace jvt::platform {

namespace {

int lf_asInt(std::size_t n)
{
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

} // namespace

bool gf_applyHeapSettings(const HeapSettings& settings)
{
    bool all = true;
    // Setting any of these also ends the library's own adjusting of the
    // thresholds to the blocks freed.
    all = ::mallopt(M_MMAP_THRESHOLD, lf_asInt(settings.mmapThreshold)) == 1 && all;
    all = ::mallopt(M_TRIM_THRESHOLD, lf_asInt(settings.trimThreshold)) == 1 && all;
    all = ::mallopt(M_TOP_PAD, lf_asInt(settings.topPad)) == 1 && all;
    return all;
}

void gf_releaseFreeHeap(std::size_t keepAtTop)
{
    ::malloc_trim(keepAtTop);
}

} // namespace jvt::platform
