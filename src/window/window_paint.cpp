/*
 * Draws the main window in two steps: gf_captureView copies the window's fields, the status line
 * and the option values into a PaintView, and gf_paintView draws from that copy. Drawing therefore
 * does not take the status lock and does not see a captured value change halfway through.
 * gf_paintView fills the bands first and then lets one function per area put its lines and texts
 * on top. Texts go through MainWindow::textOut, which leaves out one that cannot be converted.
 * Rows in the options band come from the controls themselves, while the columns are fixed pixel
 * positions.
 */
#include "window/window_paint.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/geodesy.h"
#include "frame/util/strings.h"
#include "frame/util/version.h"
#include "platform/system/utf.h"
#include "stands/park_airports_state.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <fmt/format.h>

namespace jvt {

using platform::ui::Painter;

namespace {

// "{} airport{} in {} folder" with the count, its plural and the folder.
std::string lf_airportsInFolderText(std::string_view format, int count, const std::string& folder)
{
    // fmt::runtime is needed because the format arrives as a parameter and cannot be checked while
    // compiling. It may use at most three placeholders, filled in the order count, plural, folder;
    // a further one would make fmt throw.
    return fmt::format(fmt::runtime(format), count, gf_pluralS(count), folder);
}

void lf_paintStatusBand(const PaintView& view, Painter& painter)
{
    // An error takes precedence over the status text. The band is filled again here, so its colour
    // depends on this choice and not on the fill in gf_paintView.
    if (!view.errorText.empty()) {
        painter.fillRect(g_statusBand, g_colourRed);
        MainWindow::textOut(painter, 3, 455, view.errorText, g_colourYellow);
    } else {
        painter.fillRect(g_statusBand, g_colourLime);
        MainWindow::textOut(painter, 3, 455, view.statusText, g_colourYellow);
    }
}

} // namespace

// Converts the text to UTF-16 just to find out whether that works, and discards the result. A text
// that fails is logged and left out, so one bad name costs its own caption and the rest of the
// window is still painted. The log entry comes back with every repaint while the text stays bad.
void MainWindow::textOut(Painter& painter, int x, int y, const std::string& text, Rgb colour)
{
    if (text.empty())
        return;
    try {
        (void)platform::gf_utf8ToUtf16(text);
    } catch (const platform::UtfConversionError& e) {
        gf_logFormat("{} conversion exception {}, error code: {}", text, e.what(), e.code());
        return;
    }
    painter.text(x, y, text, colour);
}

void MainWindow::textOutGreyed(Painter& painter, int x, int y, const std::string& text, bool enabled)
{
    textOut(painter, x, y, text, enabled ? g_colourBlack : g_colourGrey);
}

// Takes the copy that gf_paintView works from. The fields are read one after another, so only
// values fetched by a single call, such as the status pair or the park data, are certain to belong
// together. A new value on the window has to be added to PaintView and copied here before the
// paint functions can use it.
PaintView gf_captureView(const MainWindow& m, const platform::ui::Window* window)
{
    PaintView v;
    v.versionText = g_programVersion.toString();
    {
        // One call fetches both texts under the status lock, so a status message is not combined
        // with an error set a moment later.
        const StatusLineState status = gf_statusLineState();
        v.statusText = status.statusText;
        v.errorText = status.errorText;
    }
    v.simConnected = m.simConnected;
    v.simRunning = m.simRunning;
    v.userModelKnown = m.userModelKnown;
    v.simulatorText = m.simulatorText.get();
    v.userStand = m.userStand.get();
    v.userTitle = m.userTitle.get();
    v.liveryCount = m.liveryCount;
    v.orbxAirportCount = m.orbxAirportCount;
    v.allOrbxDone = m.allOrbxDone;
    v.thirdPartyAirportCount = m.thirdPartyAirportCount;
    v.rtNotStarted = m.rtNotStarted;
    v.rtAuthenticated = m.rtAuthenticated;
    v.rtStatusText = m.rtStatusText.get();
    v.weatherLamp = m.weatherLamp;
    v.trafficLamp = m.trafficLamp;
    v.qnh = m.qnh;
    v.liveCount = m.liveCount;

    OptionsView& o = v.options;
    o.alwaysOnTop = ALWAYS_ON_TOP.value;
    o.guidChanges = GUID_CHANGES.value;
    o.scanLiveries = SCAN_LIVERIES.value;
    o.scanAirports = SCAN_AIRPORTS.value;
    o.suppressStub = SUPPRESS_STUB.value;
    o.autoRange = AUTO_RANGE.value;
    o.initialLoadOnly = INITIAL_LOAD_ONLY.value;
    o.parkTrafficOnly = RT_PARKTRAFFIC_ONLY.value;
    o.week = WEEK.value;
    o.timeShiftDays = TIME_SHIFT_DAYS.value;
    o.timeShiftHours = TIME_SHIFT_HOURS.value;
    o.timeShiftMins = TIME_SHIFT_MINS.value;
    o.customMaxPark = CUSTOM_MAX_PARK.value;
    o.customMaxParkDefault = CUSTOM_MAX_PARK.defaultValue;
    o.maxLive = MAX_LIVE.value;
    o.maxLiveDefault = MAX_LIVE.defaultValue;
    // Whether these three edits or boxes are enabled is known to the window alone. Without a
    // window the fields keep the defaults of OptionsView.
    if (window) {
        o.lightAircraftEnabled = window->isEnabled(LIGHT_AIRCRAFT.controlId);
        o.helicoptersEnabled = window->isEnabled(HELICOPTERS.controlId);
        o.highPerfEnabled = window->isEnabled(HIGH_PERF_AIRCRAFT.controlId);
    }
    v.timeShiftEnabled = m.timeShiftEnabled;
    v.minutesToRenewal = m.minutesToRenewal;
    v.staticParkingBusy = g_staticParkingBusy;
    v.parkFileLoaded = g_parkAirportLoaded;
    v.tbloCopies = m.tbloCopies;

    // park() is called once and its four values are taken from that result, so the code and the
    // name cannot come from two different airports.
    const ParkShown park = m.park();
    v.parkAirportCode = park.airportCode;
    v.parkAirportDisplayName = park.airportName;
    v.reservedStand = park.reservedStand;
    v.rtTrafficWeek = park.rtTrafficWeek;
    v.parkAirportActive = m.parkAirportActive;
    v.parkAirportName = m.parkAirportName.get();
    v.parkPublisher = m.parkPublisher.get();
    v.handmadeParkFile = m.handmadeParkFile;
    v.softUsed = m.softUsed;
    v.qualityText = m.qualityText.get();
    v.reservedStandOk = m.reservedStandOk;
    v.learnUpdates = m.learnUpdates;
    v.parkRowY = m.parkRowY;
    v.standCount = m.standCount;
    v.parkedLiveCount = m.parkedLiveCount;
    v.avgLiveParkedFit = m.avgLiveParkedFit;
    v.wantedParkCount = m.wantedParkCount;
    v.parkedStaticCount = m.parkedStaticCount;
    v.avgStaticFit = m.avgStaticFit;
    v.shownParkPercentage = m.shownParkPercentage;
    return v;
}

// Paints the whole window from the view, back to front. The fills erase what was drawn before, so
// they must come before every line and text; a band filled later would wipe out its own content.
void gf_paintView(const PaintView& v, Painter& painter)
{
    painter.fillRect(g_titleBand, g_colourBlack);
    painter.fillRect(g_countersBand, g_colourBlack);
    painter.fillRect(g_optionsBand, g_colourLightBlue);
    painter.fillRect(g_parkBand, g_colourBlack);
    painter.fillRect(g_statusBand, g_colourLime);

    painter.line(0, 28, 880, 28, g_colourWhite);
    painter.line(0, 113, 880, 113, g_colourWhite);
    painter.line(0, 449, 880, 449, g_colourWhite);
    painter.line(0, 392, 880, 392, g_colourWhite);

    MainWindow::textOut(painter, 3, 7, fmt::format("Version {}", v.versionText), g_colourLime);
    MainWindow::textOut(painter, 390, 7, g_productName, g_colourLime);
    MainWindow::textOut(painter, 632, 7, g_titleNotice, g_colourLime);

    // These black lines show only because the bands they cross have been filled already.
    for (const GridLine& l : MainWindow::rowLines)
        painter.line(l.x1, l.y1, l.x2, l.y2, g_colourBlack);
    painter.line(642, 140, 642, 308, g_colourBlack);

    MainWindow::paintCounters(v, painter);

    if (v.rtAuthenticated) {
        // The value stays visible while the lamp is waiting, so it does not flicker between
        // replies. A qnh of 0 or less counts as not known and is left out.
        if ((v.weatherLamp == g_lampOk || v.weatherLamp == g_lampWaiting) && v.qnh > 0)
            MainWindow::textOut(painter, 642, 63, fmt::format("qnh: {:4}", v.qnh), g_colourLime);
        // The width of 3 pads on the left: 7 becomes "live:   7" and 120 becomes "live: 120". From
        // 1000 on the text simply grows.
        if (v.trafficLamp == g_lampOk || v.trafficLamp == g_lampWaiting)
            MainWindow::textOut(painter, 642, 91, fmt::format("live: {:3}", v.liveCount), g_colourLime);
    }

    MainWindow::paintOptions(v, painter);
    MainWindow::paintParkStatus(v, painter);
    lf_paintStatusBand(v, painter);
}

void MainWindow::paintCounters(const PaintView& v, Painter& painter)
{
    // Lime needs all three: connected, running and a known aircraft title. A connection that lacks
    // one of the others gives yellow, and no connection gives red. The box and the simulator line
    // below share this colour.
    const Rgb simColour = (v.simConnected && v.simRunning && !v.userTitle.empty()) ? g_colourLime
                          : v.simConnected                                          ? g_colourYellow
                                                                                    : g_colourRed;
    painter.fillRect(g_simBox, simColour);
    textOut(painter, 398, 63, "Sim", g_colourBlack);

    if (v.simConnected) {
        std::string line = v.simulatorText;
        if (!v.userStand.empty())
            line += ", user stand " + v.userStand;
        textOut(painter, 5, 35, line, simColour);
        // An unknown user model turns the title yellow even when the box is lime. An empty title
        // draws nothing, since textOut returns at once.
        textOut(painter, 5, 63, v.userTitle, v.userModelKnown ? simColour : g_colourYellow);
    }

    if (v.liveryCount > 0)
        textOut(painter, 5, 91, fmt::format("# liveries: {}", v.liveryCount), g_colourLime);
    else
        textOut(painter, 5, 91, "# liveries: ...", g_colourRed);

    // A count above 0 is not yet the final one: it stays yellow until allOrbxDone is set. A count
    // of 0 shows dots instead of a number.
    if (v.orbxAirportCount > 0)
        textOut(painter, 141, 91, fmt::format("# {}: {}", "ORBX", v.orbxAirportCount),
                   v.allOrbxDone ? g_colourLime : g_colourYellow);
    else
        textOut(painter, 141, 91, std::string("# ") + "ORBX" + ": ...", g_colourYellow);

    if (v.thirdPartyAirportCount > 0)
        textOut(painter, 278, 91, fmt::format("# thirdp: {}", v.thirdPartyAirportCount), g_colourLime);
    else
        textOut(painter, 278, 91, "# thirdp: ...", g_colourYellow);

    // Before the start the box is black like the band around it, so the black "RT" written on it
    // cannot be seen either. After that it is lime or red, depending on the authentication.
    painter.fillRect(g_rtBox, v.rtNotStarted ? g_colourBlack : (v.rtAuthenticated ? g_colourLime : g_colourRed));
    textOut(painter, 430, 63, "RT", g_colourBlack);

    if (v.rtAuthenticated) {
        textOut(painter, 458, 35, v.rtStatusText, g_colourLime);
        // Three states in one word: absent when the lamp is off, lime when it is ok, and yellow
        // for every other value. The traffic lamp below works the same way.
        if (v.weatherLamp != g_lampOff)
            textOut(painter, 458, 63, "Weather", v.weatherLamp == g_lampOk ? g_colourLime : g_colourYellow);
        if (v.trafficLamp != g_lampOff)
            textOut(painter, 458, 91, "Traffic", v.trafficLamp == g_lampOk ? g_colourLime : g_colourYellow);
    }

    // Runs from 29 to 112 and so stops just short of the white lines at 28 and 113, which stay
    // unbroken.
    painter.line(425, 29, 425, 112, g_colourBlack);
}

// Writes the captions beside the option controls. Each one takes its y from the row of a control,
// so moving that control moves its caption, while x has to be changed here by hand. Yellow marks a
// setting worth noticing, grey one that is disabled or at its default, and black an ordinary
// caption.
void MainWindow::paintOptions(const PaintView& v, Painter& p)
{
    const OptionsView& o = v.options;
    const Rgb timeColour = v.timeShiftEnabled ? g_colourBlack : g_colourGrey;
    // Covers captions of controls that gf_enableParkControls disables under the same option, so
    // caption and control grey together.
    const Rgb parkColour = o.parkTrafficOnly ? g_colourGrey : g_colourBlack;
    const Rgb black = g_colourBlack;
    const Rgb grey = g_colourGrey;
    const Rgb yellow = g_colourYellow;

    textOut(p, 652, TIME_SHIFT_DAYS.row, "Time shift:", timeColour);
    textOut(p, 672, KEEP_SIM_TIME_PAR.row, "Save", timeColour);
    textOut(p, 672, TIME_SHIFT_HOURS.row, "Sim Time", timeColour);
    textOut(p, 672, LOG.row, "Log", black);
    textOut(p, 768, ALWAYS_ON_TOP.row, "Stay on top", o.alwaysOnTop ? yellow : black);
    textOut(p, 768, LEARN_SOFT.row, "Learn Soft", black);
    textOut(p, 672, NAV_LIGHTS_WHILE_PARKED.row, "Nav lights", black);
    // The colours are the other way round from "Stay on top": here yellow marks the option being
    // off.
    textOut(p, 768, GUID_CHANGES.row, "GUID changes", o.guidChanges ? black : yellow);
    textOut(p, 788, TIME_SHIFT_DAYS.row, "day" + gf_pluralS(o.timeShiftDays), timeColour);
    textOut(p, 788, TIME_SHIFT_HOURS.row, "hour" + gf_pluralS(o.timeShiftHours), timeColour);
    textOut(p, 788, TIME_SHIFT_MINS.row, "minute" + gf_pluralS(o.timeShiftMins), timeColour);
    textOut(p, 5, ALL_INSTALL_PATH.row, "Install path:", black);
    textOut(p, 25, LIG_AUTOMATIC.row, "Scan for liveries", o.scanLiveries ? yellow : black);
    textOut(p, 237, LIG_AUTOMATIC.row, "Automatic", black);
    textOut(p, 343, LIG_AUTOMATIC.row, "Prioritize", black);
    textOut(p, 450, SUPPRESS_STUB.row, "STUB", o.suppressStub ? black : grey);
    textOut(p, 25, SCAN_AIRPORTS.row, "Scan for addon airports", o.scanAirports ? yellow : black);
    textOut(p, 237, AFG_AUTOMATIC.row, "Automatic", black);
    if (v.tbloCopies > 0)
        textOut(p, 323, SCAN_AIRPORTS.row, lf_airportsInFolderText("{} airport{} in {} folder", v.tbloCopies, v.tbloFolder), yellow);
    textOut(p, 5, MATCHING_DEPTH.row, "Max aircraft matching depth", black);
    textOut(p, 253, LIGHT_AIRCRAFT.row, "Optional:", black);
    textOutGreyed(p, 343, LIGHT_AIRCRAFT.row, "Light aircraft", o.lightAircraftEnabled);
    textOutGreyed(p, 450, HELICOPTERS.row, "Helicopters", o.helicoptersEnabled);
    textOutGreyed(p, 556, HIGH_PERF_AIRCRAFT.row, "FighterJets", o.highPerfEnabled);
    textOut(p, 5, LATERAL_RANGE.row, "Traffic injection", black);
    textOut(p, 167, LATERAL_RANGE.row, "radius:", black);
    textOut(p, 260, LATERAL_RANGE.row, "nm,  or", black);
    textOut(p, 343, AUTO_RANGE.row, "auto range", black);
    textOutGreyed(p, 430, AUTO_RANGE_ABOVE_HEIGHT.row, "ah:", o.autoRange);
    textOutGreyed(p, 495, AUTO_RANGE_ABOVE_HEIGHT.row, "* 100 ft", o.autoRange);
    textOut(p, 5, BLOCK_CALLSIGN.row, "Callsigns", black);
    textOut(p, 172, BLOCK_CALLSIGN.row, "block:", black);
    textOut(p, 5, COLLISION_USER_GND.row, "Collision avoidance", black);
    textOut(p, 237, COLLISION_USER_GND.row, "User ground", black);
    textOut(p, 343, COLLISION_USER_AIR.row, "User air", black);
    textOut(p, 450, COLLISION_LIVE_PARKED_GND.row, "Live X parked", black);
    textOut(p, 5, CUSTOM_MAX_PARK.row,
               fmt::format("Airport parking{}", v.staticParkingBusy ? " active" : ""),
               v.staticParkingBusy ? yellow : black);
    // Grey while the value equals its default, yellow once it differs. The live limit below
    // follows the same rule.
    textOut(p, 217, CUSTOM_MAX_PARK.row, "generic max park:",
               o.customMaxPark == o.customMaxParkDefault ? grey : yellow);
    textOut(p, 536, MAX_LIVE.row, "max live:", o.maxLive == o.maxLiveDefault ? grey : yellow);
    textOut(p, 139, DESTINATION.row, "destination:", black);
    textOut(p, 303, AIRPORT_RANGE.row, "range:", black);
    textOut(p, 393, AIRPORT_RANGE.row, "nm", black);
    textOut(p, 440, AIRPORT_HEIGHT.row, "height above gnd:", black);
    textOut(p, 621, AIRPORT_HEIGHT.row, "ft", black);
    // The countdown shows only when a renewal is to be expected: a park file is loaded, no
    // calculation is running, and either INITIAL_LOAD_ONLY is off or RT_PARKTRAFFIC_ONLY overrides
    // it. The range check hides values outside 1 to 19; gf_unlockParkingControls starts at 19,
    // which gives "(next in 19 min)".
    if (v.parkFileLoaded && !v.staticParkingBusy && (!o.initialLoadOnly || o.parkTrafficOnly) &&
        v.minutesToRenewal >= 1 && v.minutesToRenewal <= 19)
        textOutGreyed(p, 5, AIRPORT_RANGE.row, fmt::format("(next in {} min)", v.minutesToRenewal), true);
    textOut(p, 25, PARK_FAKE.row, "Fake", parkColour);
    textOut(p, 91, WEEK.row, "Week", parkColour);
    textOut(p, 171, PARK_SOFT.row, "Soft", parkColour);
    textOut(p, 264, parking_percentage.row, "wanted: ", parkColour);
    textOut(p, 363, parking_percentage.row, "%", parkColour);
    // RT_PARKTRAFFIC_ONLY is tested first, because it disables this box. A set INITIAL_LOAD_ONLY
    // is therefore grey and not yellow while that option is on.
    textOut(p, 450, INITIAL_LOAD_ONLY.row, "ILO",
               o.parkTrafficOnly ? grey : (o.initialLoadOnly ? yellow : black));
    textOut(p, 506, MAX_FIT_FL.row, "Max fit:", parkColour);
    textOut(p, 662, RT_PARKTRAFFIC_ONLY.row, "PT only", black);
}

// Draws up to two rows about the park airport, the second 28 pixels below the first. Without an
// airport code nothing appears, and an airport that is not active gets just its name in yellow, so
// the numbers below are drawn for an active one only.
void MainWindow::paintParkStatus(const PaintView& v, Painter& p)
{
    if (v.parkAirportCode.empty())
        return;
    const int y1 = v.parkRowY;
    const int y2 = y1 + 28;
    const Rgb lime = g_colourLime;

    textOut(p, 5, y1, v.parkAirportDisplayName, v.parkAirportActive ? lime : g_colourYellow);
    if (!v.parkAirportActive)
        return;

    // Builds texts such as " Name, Publisher (h), wk=3"; the "(h)" appears for a handmade park
    // file only.
    textOut(p, 85, y1,
               fmt::format(" {}, {}{}, wk={}", v.parkAirportName, v.parkPublisher,
                           v.handmadeParkFile ? " (h)" : "", v.rtTrafficWeek),
               lime);
    if (v.softUsed)
        textOut(p, 370, y1, "*S*", lime);
    // Left out while only parked live traffic is wanted, as is the max park text at the end of the
    // second row.
    if (!v.options.parkTrafficOnly)
        textOut(p, 430, y1, fmt::format("qf: {}", v.qualityText), lime);
    if (!v.reservedStand.empty())
        textOut(p, 571, y1, fmt::format("reserved stand: {}", v.reservedStand),
                   v.reservedStandOk ? lime : g_colourRed);
    textOut(p, 748, y1, fmt::format("# updates: {:4}", v.learnUpdates), lime);

    textOut(p, 5, y2, fmt::format("# stands: {:3}", v.standCount), lime);
    textOut(p, 111, y2, fmt::format("parked live: {:3}", v.parkedLiveCount), lime);
    // An average of 0 means there is nothing to show, so the text is omitted instead of printing a
    // zero.
    if (v.avgLiveParkedFit > 0)
        textOut(p, 249, y2, fmt::format("average fit: {}", gf_numberText(v.avgLiveParkedFit)), lime);
    // The static figures need a wanted count above 0. Their average is also dropped while WEEK is
    // on, although the parked static count stays.
    if (v.wantedParkCount > 0) {
        textOut(p, 430, y2, fmt::format("parked static: {:3}", v.parkedStaticCount), lime);
        if (!v.options.week && v.avgStaticFit > 0)
            textOut(p, 571, y2, fmt::format("average fit: {}", gf_numberText(v.avgStaticFit)), lime);
    }
    if (!v.options.parkTrafficOnly) {
        // A wanted count of 0 gets words instead of a number. With 40 wanted and 25 as the
        // percentage the other branch gives "max park:  40 (=25 %)".
        if (v.wantedParkCount == 0)
            textOut(p, 708, y2, "no max park live", lime);
        else
            textOut(p, 708, y2, fmt::format("max park: {:3} (={} %)", v.wantedParkCount, v.shownParkPercentage),
                       lime);
    }
}

} // namespace jvt
