#include "frame/run/scan_drivers.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/run/run_services.h"
#include "frame/update/sim_detection.h"
#include "frame/util/shared_value.h"
#include "platform/system/windows_path.h"
#include "window/option_services.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace jvt {

namespace {

SharedText lf_stockScenery;

bool lf_anyFolderOptionSet()
{
    for (const StringParameter* p : g_lfolders)
        if (!p->value().empty())
            return true;
    for (const StringParameter* p : g_afolders)
        if (!p->value().empty())
            return true;
    return false;
}

std::string lf_joinWindowsPath(const std::string& folder, const char* name)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    return folder + (last == '\\' || last == '/' ? "" : "\\") + name;
}

[[noreturn]] void lf_throwNoInstallPath()
{
    ALL_INSTALL_PATH.setValue({});
    gf_showStringValue(ALL_INSTALL_PATH);
    throw UserErrorException(151, "No P3D install path detected, type full Install Path above, and press Enter");
}

} // namespace

std::string gf_stockSceneryPath() { return lf_stockScenery.get(); }

void gf_clearStockSceneryPath() { lf_stockScenery.clear(); }

void gf_setStockSceneryPath()
{
    const std::string path = lf_joinWindowsPath(SIM_INSTALL_PATH.value(), "Scenery");
    lf_stockScenery.set(path);
    std::error_code ec;
    const std::filesystem::path local = platform::gf_resolveWindowsPath(path);
    if (local.empty() || !std::filesystem::is_directory(local, ec))
        gf_showStatus(fmt::format("Stock airports path does not exist: {}", path), true);
}

void gf_detectSimulator()
{
    const platform::Registry registry = platform::gf_loadRegistry();
    const bool v5 = gf_isP3dInstalledIn(registry, 5);
    const bool v6 = gf_isP3dInstalledIn(registry, 6);
    const Detection d = gf_decideSimulator(v5, v6, lf_anyFolderOptionSet(), gf_p3dSetupPathIn(registry, 5),
                                           gf_p3dSetupPathIn(registry, 6));
    switch (d.outcome) {
    case DetectionOutcome::moreThanOne:
        throw UserErrorException(
            153, "More than one P3D version detected, type full Install Path to wanted version above and press Enter");
    case DetectionOutcome::notDetected:
        gf_showStatus("P3D not detected?", true);
        return;
    case DetectionOutcome::noInstallPath:
        if (d.showNotDetected)
            gf_showStatus("P3D not detected?", true);
        else
            gf_logLine(fmt::format("P3Dv{}detected", d.version));
        lf_throwNoInstallPath();
    case DetectionOutcome::found:
        gf_logLine(fmt::format("P3Dv{}detected", d.version));
        ALL_INSTALL_PATH.setValue(d.path);
        gf_showStringValue(ALL_INSTALL_PATH);
        SIM_INSTALL_PATH.setValue(d.path);
        gf_saveStringParameter(SIM_INSTALL_PATH);
        return;
    }
}

} // namespace jvt
