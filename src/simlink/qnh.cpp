#include "simlink/qnh.h"

namespace jvt {

std::atomic<int> g_qnh{1013};

} // namespace jvt
