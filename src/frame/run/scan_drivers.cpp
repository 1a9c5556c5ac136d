/*
 * Does the start-up work between loading the options and the main loop: it looks the simulator up
 * in the registry, derives the stock scenery folder and drives the add-on airport and livery
 * scans. gf_detectSimulator has to run before gf_setStockSceneryPath, which builds on
 * SIM_INSTALL_PATH, and that before gf_collectAddonFolders, which compares against the stored
 * text. The scan steps check the folder options, hand the work to the scanners and switch the
 * matching option off only after a finished scan, so that an interrupted one stays due. Conditions
 * the user has to correct leave as UserErrorException.
 */
#include "frame/run/scan_drivers.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/parameter_store.h"
#include "frame/run/exit.h"
#include "frame/run/run_flags.h"
#include "frame/run/run_services.h"
#include "frame/update/sim_detection.h"
#include "frame/util/shared_value.h"
#include "frame/util/strings.h"
#include "liveries/livery_catalogue.h"
#include "liveries/livery_scan.h"
#include "platform/system/windows_path.h"
#include "stands/addon_airport_record.h"
#include "stands/addon_airport_scan.h"
#include "window/main_window.h"
#include "window/option_services.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace jvt {

namespace {

// Empty means that no stock folder is known; gf_collectAddonFolders then accepts every afolder
// value.
SharedText lf_stockScenery;

// One non-empty value in either list is enough. gf_detectSimulator feeds the answer into
// gf_decideSimulator.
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

// Empties the field and shows it before throwing, because the throw ends the step and its message
// asks the user to type into that field.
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
    // Without an installation folder there is no stock folder to keep out:
    // "Scenery" alone would refuse every add-on folder whose path holds it.
    if (SIM_INSTALL_PATH.value().empty()) {
        lf_stockScenery.clear();
        return;
    }
    const std::string path = gf_joinWindowsPath(SIM_INSTALL_PATH.value(), "Scenery");
    // Stored before the folder is looked for: a missing folder only gives a status line, and the
    // comparison in gf_collectAddonFolders works on the text alone.
    lf_stockScenery.set(path);
    std::error_code ec;
    // The stored text keeps its Windows form, like the option values it is compared with; only
    // this check needs a path the local file system understands. With the error code, a folder
    // that cannot be queried counts as missing instead of throwing.
    const std::filesystem::path local = platform::gf_resolveWindowsPath(path);
    if (local.empty() || !std::filesystem::is_directory(local, ec))
        gf_showStatus(fmt::format("Stock airports path does not exist: {}", path), true);
}

std::vector<std::string> gf_collectAddonFolders()
{
    std::vector<std::string> folders;
    const std::string stock = gf_stockSceneryPath();
    for (const StringParameter* p : g_afolders) {
        const std::string value = p->value();
        if (value.empty())
            continue;
        // The stock text may stand anywhere in the value: with stock C:\P3D\Scenery, the value
        // C:\P3D\Scenery\World is refused. The test for an empty stock text is needed because find
        // matches an empty text at position 0, which would refuse every folder.
        if (!stock.empty() && value.find(stock) != std::string::npos)
            throw UserErrorException(42, fmt::format("parameter {} points to stock airports instead of add-on airports!",
                                                     p->name));
        folders.push_back(value);
    }
    return folders;
}

void gf_scanAddonAirportsStep()
{
    gf_showStatus("Scanning for addon airports ...", false);
    gf_logLine(fmt::format("\n++++++++++++++++++++++++ airports scan {}starts +++++++++++++++++++++++++++++",
                           AFG_AUTOMATIC.value ? "automatic " : "manual "));
    std::vector<std::string> folders;
    folders.reserve(10);
    // An automatic scan gets an empty list and leaves the afolder options unread, so errors 42 and
    // 49 of this step belong to the manual scan only.
    if (!AFG_AUTOMATIC.value) {
        folders = gf_collectAddonFolders();
        if (folders.empty())
            throw UserErrorException(49, "Set afolder parameter(-s) to your add-on airports first, see Manual 6.1");
    }
    // The previous scan's files stay until this one has replaced them.
    const bool produced = gf_scanAddonAirports(AFG_AUTOMATIC.value, folders);
    if (gf_scanCutShort()) {
        // Not done: SCAN_AIRPORTS stays on for the next start.
        gf_logLine("-------------------------- airports scan cut short ---------------------------\n");
        return;
    }
    // Finding nothing is a warning and not a failure: the option is still switched off below,
    // otherwise the same fruitless scan would run at every start.
    if (!produced)
        gf_showStatus("Warning: Scan has not found any add-on airports", true);
    // The value, its saved copy, the control and the painted band are updated together, so that
    // the window and the next start agree.
    SCAN_AIRPORTS.value = false;
    gf_saveBoolParameter(SCAN_AIRPORTS);
    SCAN_AIRPORTS.showValue();
    g_mainWindow.invalidate(g_optionsBand);
    gf_logLine("-------------------------- airports scan ends    ----------------------------\n");
}

void gf_detectSimulator()
{
    // Loaded once, so that both version checks and both setup paths come from the same state of
    // the registry.
    const platform::Registry registry = platform::gf_loadRegistry();
    const bool v5 = gf_isP3dInstalledIn(registry, 5);
    const bool v6 = gf_isP3dInstalledIn(registry, 6);
    const Detection d = gf_decideSimulator(v5, v6, lf_anyFolderOptionSet(), gf_p3dSetupPathIn(registry, 5),
                                           gf_p3dSetupPathIn(registry, 6));
    switch (d.outcome) {
    case DetectionOutcome::moreThanOne:
        throw UserErrorException(
            153, "More than one P3D version detected, type full Install Path to wanted version above and press Enter");
    // Returns normally, so the start-up goes on with SIM_INSTALL_PATH as it was. When that is
    // empty, gf_setStockSceneryPath keeps no stock folder out.
    case DetectionOutcome::notDetected:
        gf_showStatus("P3D not detected?", true);
        return;
    case DetectionOutcome::noInstallPath:
        if (d.showNotDetected)
            gf_showStatus("P3D not detected?", true);
        else
            gf_logLine(fmt::format("P3Dv{}detected", d.version));
        // Does not return, so this case cannot run on into the found case below.
        lf_throwNoInstallPath();
    case DetectionOutcome::found:
        gf_logLine(fmt::format("P3Dv{}detected", d.version));
        // ALL_INSTALL_PATH is the field on display, SIM_INSTALL_PATH the value that is saved and
        // read back at the next start; both must get the detected path.
        ALL_INSTALL_PATH.setValue(d.path);
        gf_showStringValue(ALL_INSTALL_PATH);
        SIM_INSTALL_PATH.setValue(d.path);
        gf_saveStringParameter(SIM_INSTALL_PATH);
        return;
    }
}

namespace {

// Turns the livery scan at the next start on or off, saved and shown.
void lf_setScanLiveries(bool on)
{
    SCAN_LIVERIES.value = on;
    gf_saveBoolParameter(SCAN_LIVERIES);
    SCAN_LIVERIES.showValue();
    g_mainWindow.invalidate(g_optionsBand);
}

} // namespace

// Without scan the last result is read back, and a good read ends the step. Only
// CatalogueDamagedError leads on to the real scan below; other errors of the read leave the
// function.
void gf_scanLiveriesStep(bool scan)
{
    if (!scan) {
        gf_logLine("\n++++++++++++++++++++++++ liveries scan starts ++++++++++++++++++++++++++++++++");
        try {
            std::vector<std::string> none;
            gf_scanLiveries(false, LIG_AUTOMATIC.value, LIG_PRIORITIZE.value, none);
            gf_logLine("-------------------------- liveries scan ends   --------------------------------\n");
            return;
        } catch (const CatalogueDamagedError& e) {
            // The last scan's result cannot be read back: scan again.
            gf_showStatus(fmt::format("File {} cannot be read ({}), rescan liveries", g_liveriesScannedFile.text,
                                      e.reason()),
                          true);
            // Saved before the new scan begins: if that scan throws or is cut short, the next
            // start scans again instead of reading the damaged file once more.
            lf_setScanLiveries(true);
            scan = true;
        }
    }
    gf_showStatus(std::string("Scanning ") + (LIG_PRIORITIZE.value && !LIG_AUTOMATIC.value ? "prioritized " : "") +
                      "for liveries ...",
                  false);
    gf_logLine(std::string("\n++++++++++++++++++++++++ liveries scan ") +
               (LIG_AUTOMATIC.value ? "automatic" : "manual") + " starts ++++++++++++++++++++++++++++++++");
    std::vector<std::string> folders;
    folders.reserve(10);
    if (!LIG_AUTOMATIC.value) {
        for (const StringParameter* p : g_lfolders)
            if (!p->value().empty())
                folders.push_back(p->value());
        // Thrown before the scanner is called, so SCAN_LIVERIES keeps its value and the scan is
        // still due once a folder has been set.
        if (folders.empty())
            throw UserErrorException(
                48, "Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check Liveries automatic)");
    }
    const bool saved = gf_scanLiveries(true, LIG_AUTOMATIC.value, LIG_PRIORITIZE.value, folders);
    // A scan cut short by an exit wrote nothing: it stays due; so does one
    // whose catalogue could not be saved.
    if (!g_exitRequested && !g_userClosed) {
        if (saved)
            lf_setScanLiveries(false);
        else
            gf_showStatus(fmt::format("File {} could not be saved, the liveries are scanned again at the next start",
                                      g_liveriesScannedFile.text),
                          true);
    }
    gf_logLine("-------------------------- liveries scan ends   --------------------------------\n");
}

} // namespace jvt
