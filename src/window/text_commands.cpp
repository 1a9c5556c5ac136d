/*
 * Handles what the user enters for the blocked callsign, the destination and the install path. The
 * entry commands clear the old status, turn down bad input with a message and an early return, and
 * only then change the option. The callsign commands finish by raising a flag, a known destination
 * goes on to gf_setDestination, and an accepted path ends in a restart request.
 */
#include "window/text_commands.h"

#include "frame/parameters/catalogue.h"
#include "frame/run/exit.h"
#include "frame/run/main_loop.h"
#include "frame/run/run_services.h"
#include "frame/util/folders.h"
#include "frame/util/strings.h"
#include "platform/system/windows_path.h"
#include "stands/static_parking.h"
#include "window/option_edits.h"
#include "window/option_services.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

namespace jvt {

void gf_blockCallsign()
{
    gf_clearStatus();
    const std::string typed = gf_editText(BLOCK_CALLSIGN.controlId);
    if (typed.empty()) {
        if (!BLOCK_CALLSIGN.value().empty())
            gf_unblockCallsign();
        return;
    }
    // size() counts bytes, so a character outside ASCII counts more than once. "klm12" has 5 and
    // passes; "kl1" has 3 and is refused before anything is stored.
    if (typed.size() < 4 || typed.size() > 8) {
        gf_showStatus(fmt::format("callsign \"{}\" is not valid", typed), true);
        gf_showStringValue(BLOCK_CALLSIGN);
        return;
    }
    // Upper-casing comes before the comparison, so "klm12" typed over a stored "KLM12" counts as
    // already set and causes no save.
    const std::string callsign = gf_upperCaseAscii(typed);
    if (callsign == BLOCK_CALLSIGN.value()) {
        gf_showStatus(fmt::format("callsign \"{}\" was already set ...", callsign), true);
        gf_showStringValue(BLOCK_CALLSIGN);
        return;
    }
    BLOCK_CALLSIGN.setValue(callsign);
    gf_saveStringParameter(BLOCK_CALLSIGN);
    gf_showStringValue(BLOCK_CALLSIGN);
    g_unblockButton.enable();
    gf_showStatus(fmt::format("live aircraft with callsign \"{}\" will be blocked", callsign), true);
    // Raised last, so the new callsign is already stored when the flag is seen.
    g_blockedCallsignChanged = true;
}

void gf_unblockCallsign()
{
    // A copy, because the status message names the old callsign after the option has been emptied.
    const std::string old = BLOCK_CALLSIGN.value();
    if (old.empty())
        return;
    BLOCK_CALLSIGN.setValue({});
    gf_saveStringParameter(BLOCK_CALLSIGN);
    gf_showStringValue(BLOCK_CALLSIGN);
    g_unblockButton.disable();
    gf_showStatus(fmt::format("no more blocking of live aircraft \"{}\"", old), true);
    g_blockedCallsignChanged = true;
}

void gf_destinationEntered()
{
    gf_clearStatus();
    const std::string typed = gf_editText(DESTINATION.controlId);
    if (typed.empty()) {
        // For this run only: the stored destination comes back at the next start.
        DESTINATION.setValue({});
        g_rereadButton.enable();
        gf_showStatus("destination set to empty", true);
        return;
    }
    if (typed.size() != 4) {
        gf_showStatus(fmt::format("destination \"{}\" is not valid", typed), true);
        gf_showStringValue(DESTINATION);
        return;
    }
    const std::string code = gf_upperCaseAscii(typed);
    // After an empty entry the option holds no code, so typing the previous code again passes this
    // test and sets it anew.
    if (code == DESTINATION.value()) {
        gf_showStatus(fmt::format("destination \"{}\" was already set ...", code), true);
        gf_showStringValue(DESTINATION);
        return;
    }
    const std::optional<Airport> airport = gf_findAirport(code);
    if (!airport) {
        gf_showStatus(fmt::format("destination \"{}\" is unknown ...", code), true);
        gf_showStringValue(DESTINATION);
        return;
    }
    gf_setDestination(code, LatLon{airport->latitude, airport->longitude});
}

void gf_setInstallPath(const std::string& path)
{
    // The error line goes first, because gf_showStatus drops every message while one is shown.
    gf_clearErrorLine();
    gf_clearStatus();
    if (path.empty()) {
        if (!SIM_INSTALL_PATH.value().empty()) {
            SIM_INSTALL_PATH.setValue({});
            gf_saveStringParameter(SIM_INSTALL_PATH);
        }
        return;
    }
    // A path that cannot be looked at (no access, a device not ready) counts
    // as one that does not exist.
    std::error_code ec;
    const std::filesystem::path local = platform::gf_resolveWindowsPath(path);
    // The resolved path serves this test only; the option stores the path as it was given. With
    // the error_code overload a failed lookup fills ec instead of throwing.
    if (local.empty() || !std::filesystem::exists(local, ec) || ec) {
        gf_showStatus(fmt::format("This install path does not exist: {}", path), true);
        return;
    }
    SIM_INSTALL_PATH.setValue(path);
    // Saving comes before the exit request, since the path has to outlast the restart.
    gf_saveStringParameter(SIM_INSTALL_PATH);
    gf_showStatus(fmt::format("Install path exists, {} will restart", g_productShortName), true);
    gf_runServices().requestExit(g_exitRestartIpp, 3);
}

} // namespace jvt
