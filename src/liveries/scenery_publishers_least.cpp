/*
 * Guesses a scenery's publisher by searching its path for known names; ORBX is tested before the
 * table, so it wins even when the path also holds a listed publisher.
 */
#include "liveries/scenery_publishers_least.h"

#include "frame/util/strings.h"
#include "stands/scan_messages.h"

namespace jvt {

std::set<std::string> g_simAddonAirports;
std::vector<ThirdPartyAirports> g_thirdPartyAirports;

std::string gf_publisherFromFilename(const std::string& path)
{
    if (gf_containsIcase(path, "ORBX")) {
        gf_addScanMessage("from filename => publisher  ORBX");
        return "ORBX";
    }
    for (const ThirdPartyAirports& p : g_thirdPartyAirports)
        if (!p.publisher.empty() && gf_containsIcase(path, p.publisher))
            return p.publisher;
    return "unknown";
}

} // namespace jvt
