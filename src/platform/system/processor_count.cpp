/*
 * Takes the hardware thread count, with 1 standing in for an unknown count.
 */
#include "platform/system/processor_count.h"

#include <thread>

namespace jvt::platform {

int gf_processorCount()
{
    unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

} // namespace jvt::platform
