#pragma once
// The simulator version the program expects, from the configured
// installation folder's name.
#include <string>
#include <string_view>

namespace jvt {

// "5" or "6": the first of "v5", "V5", "v6", "V6" found in installPath (the
// first two give "5"); none found: the text of p3dVersion.
std::string gf_simVersionFromPath(std::string_view installPath, int p3dVersion);
// The same from SIM_INSTALL_PATH and P3D_VERSION.
std::string gf_simVersionFromInstallPath();

} // namespace jvt
