/*
 * Stores the size of g_liveries in the window and invalidates the counters band; both title
 * readers leave everything unchanged.
 */
#include "liveries/livery_indexes_least.h"

#include "liveries/livery_data.h"
#include "window/main_window.h"

namespace jvt {

void gf_processScannedLiveries()
{
    g_mainWindow.liveryCount = static_cast<std::int64_t>(g_liveries.size());
    g_mainWindow.invalidate(g_countersBand);
}

void gf_readAigDontUseTitles(const char*) {}

void gf_readMyDontUseTitles() {}

} // namespace jvt
