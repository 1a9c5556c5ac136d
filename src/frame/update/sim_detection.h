#pragma once
// Which Prepar3D versions are installed and where, from the simulator's
// registry keys (read-only, 64-bit view). Registry failures read as "not
// installed" or "no folder"; nothing is logged here.
#include "platform/system/registry.h"

#include <string>

namespace jvt {

// "SOFTWARE\Lockheed Martin\Prepar3D v5" (or v6) under HKEY_LOCAL_MACHINE.
std::string gf_p3dRegistryKey(int version);

// Over a given registry (plain decisions).
bool gf_isP3dInstalledIn(const platform::Registry& registry, int version);
// The "SetupPath" string as stored (a Windows path); empty when unknown.
std::string gf_p3dSetupPathIn(const platform::Registry& registry, int version);

// Over the registry in force (registry.txt of the application-data folder).
bool gf_isP3dInstalled(int version);
std::string gf_p3dSetupPath(int version);

// What the start-up's detection step decides when no installation folder is
// configured.
enum class DetectionOutcome {
    found,             // one version installed with a folder: path holds it
    notDetected,       // none installed, but folder options are set: go on
    noInstallPath,     // error 151
    moreThanOne,       // error 153
};
struct Detection {
    DetectionOutcome outcome = DetectionOutcome::noInstallPath;
    int version = 0;           // 5 or 6 when one is installed
    std::string path;          // the SetupPath text
    bool showNotDetected = false;  // status "P3D not detected?"
};
Detection gf_decideSimulator(bool v5Installed, bool v6Installed, bool anyFolderOptionSet,
                             const std::string& setupPath5, const std::string& setupPath6);

} // namespace jvt
