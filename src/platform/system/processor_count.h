#pragma once
// The number of processors, the bound of the scan workers.

namespace jvt::platform {

// std::thread::hardware_concurrency, at least 1 (it answers 0 when unknown).
int gf_processorCount();

} // namespace jvt::platform
