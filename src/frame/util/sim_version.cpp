/*
 * Derives the simulator version text from an installation path, with a configured number as the
 * fallback.
 */
#include "frame/util/sim_version.h"

#include "frame/parameters/catalogue.h"

namespace jvt {

std::string gf_simVersionFromPath(std::string_view installPath, int p3dVersion)
{
    // "v5" wins over "v6" wherever the two stand in the path.
    for (const char* key : {"v5", "V5"})
        if (installPath.find(key) != std::string_view::npos)
            return "5";
    for (const char* key : {"v6", "V6"})
        if (installPath.find(key) != std::string_view::npos)
            return "6";
    return std::to_string(p3dVersion);
}

std::string gf_simVersionFromInstallPath()
{
    return gf_simVersionFromPath(SIM_INSTALL_PATH.value(), P3D_VERSION.value);
}

} // namespace jvt
