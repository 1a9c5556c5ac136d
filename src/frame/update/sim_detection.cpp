/*
 * Turns the registry's Prepar3D keys into a decision about which simulator to use. The functions
 * ending in In work on a registry handed to them, and their shorter namesakes load the one in
 * force and delegate. gf_decideSimulator touches no registry: it gets the findings as arguments.
 */
#include "frame/update/sim_detection.h"

#include <fmt/format.h>

namespace jvt {

std::string gf_p3dRegistryKey(int version)
{
    return fmt::format("HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v{}", version);
}

bool gf_isP3dInstalledIn(const platform::Registry& registry, int version)
{
    return registry.keyExists(gf_p3dRegistryKey(version), platform::RegistryView::Bits64);
}

std::string gf_p3dSetupPathIn(const platform::Registry& registry, int version)
{
    const platform::RegistryRead read =
        registry.readString(gf_p3dRegistryKey(version), "SetupPath", platform::RegistryView::Bits64);
    return read.ok() ? read.value.data : std::string();
}

bool gf_isP3dInstalled(int version)
{
    return gf_isP3dInstalledIn(platform::gf_loadRegistry(), version);
}

std::string gf_p3dSetupPath(int version)
{
    return gf_p3dSetupPathIn(platform::gf_loadRegistry(), version);
}

Detection gf_decideSimulator(bool v5Installed, bool v6Installed, bool anyFolderOptionSet,
                             const std::string& setupPath5, const std::string& setupPath6)
{
    // The sum encodes all four cases: 0 for none, 5 or 6 for a single version, and 11 for both,
    // which is the only value above 6.
    const int n = (v6Installed ? 6 : 0) + (v5Installed ? 5 : 0);
    Detection d;
    if (n > 6) {
        d.outcome = DetectionOutcome::moreThanOne;
        return d;
    }
    if (n == 0) {
        d.showNotDetected = true;
        d.outcome = anyFolderOptionSet ? DetectionOutcome::notDetected : DetectionOutcome::noInstallPath;
        return d;
    }
    d.version = n;
    d.path = n == 5 ? setupPath5 : setupPath6;
    // An installed version without a stored folder still reports its number, but counts as
    // noInstallPath.
    d.outcome = d.path.empty() ? DetectionOutcome::noInstallPath : DetectionOutcome::found;
    return d;
}

} // namespace jvt
