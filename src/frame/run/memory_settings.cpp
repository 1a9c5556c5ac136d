#include "frame/run/memory_settings.h"

#include "platform/system/heap_settings.h"

#include <cstddef>

namespace jvt {

namespace {

constexpr std::size_t lf_megabyte = std::size_t{1} << 20;

// Blocks under 32 MB (the largest threshold the library takes) come from the
// heap and are reused; up to 32 MB free at the heap's top stay there; the
// heap grows 1 MB at a time.
constexpr platform::HeapSettings lf_settings{
    .trimThreshold = 32 * lf_megabyte,
    .topPad = 1 * lf_megabyte,
    .mmapThreshold = 32 * lf_megabyte,
};

} // namespace

bool gf_applyMemorySettings()
{
    return platform::gf_applyHeapSettings(lf_settings);
}

void gf_releaseStartUpMemory()
{
    platform::gf_releaseFreeHeap();
}

void gf_releaseFreeMemory()
{
    platform::gf_releaseFreeHeap(lf_settings.topPad);
}

} // namespace jvt
