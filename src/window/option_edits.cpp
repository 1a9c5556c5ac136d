/*
 * Turns what was typed into a parameter box into a stored value and applies what follows from it.
 * gf_onEditEnter picks the handler by control id; a number is read, parsed, clamped and shown
 * again, and only when gf_enterIntValue reports a change does lf_intEditEffect adjust ranges or
 * raise main-loop flags. The fit limit has its own path because it lives in two parameters, hours
 * in MAX_FIT_FL and half-hour steps in MAX_FIT. Number boxes are rewritten at the end of each
 * attempt, so refused text gives way to the value in force.
 */
#include "window/option_edits.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/traffic_range.h"
#include "frame/run/main_loop.h"
#include "frame/util/strings.h"
#include "platform/system/utf.h"
#include "stands/park_airports_state.h"
#include "stands/static_parking.h"
#include "window/option_commands.h"
#include "window/option_services.h"
#include "window/status_line.h"
#include "window/text_commands.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace jvt {

namespace {

// How many characters the boxes are read with: a number box its first 510,
// a text box its first 2046.
constexpr std::size_t lf_numberBoxChars = 510;
constexpr std::size_t lf_textBoxChars = 2046;

// The box's text cut to its first maxUnits UTF-16 units (as the edit box
// counts characters); nothing for a text that is not valid UTF-8 (logged).
std::optional<std::string> lf_boxText(std::uint16_t controlId, std::size_t maxUnits)
{
    std::string text;
    gf_withParameterWindow([&](platform::ui::Window& w) { text = w.text(controlId); });
    std::u16string wide;
    std::size_t badAt = 0;
    if (!platform::gf_tryUtf8ToUtf16(text, wide, &badAt)) {
        gf_logPrefixed(fmt::format("the text of box {} is not valid UTF-8 (byte {})", controlId, badAt));
        return std::nullopt;
    }
    if (wide.size() <= maxUnits)
        return text;
    wide.resize(maxUnits);
    // The cut can split a surrogate pair: if unit 510 of a number box is a high half, it is
    // dropped and 509 units remain, since a lone half has no UTF-8 form.
    if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF)
        wide.pop_back();   // half of a pair
    return platform::gf_utf16ToUtf8(wide);
}

// Tells options apart by address, each being one global object. A number typed for one of these
// four changes the value in memory, but gf_enterIntValue does not write it to parameters.xml.
bool lf_savedByItsEdit(const IntEditParameter& option)
{
    return &option != &parking_percentage && &option != &TIME_SHIFT_DAYS && &option != &TIME_SHIFT_HOURS &&
           &option != &TIME_SHIFT_MINS;
}

void lf_refuse(const std::string& text, bool log)
{
    gf_showStatus(fmt::format("invalid input: {}", text), log);
}

// The option's effect after its value changed.
void lf_intEditEffect(IntEditParameter& option, int oldValue)
{
    if (&option == &CUSTOM_MAX_PARK) {
        // Runs after gf_enterIntValue has shown the new value; with a park stand file loaded, that
        // text is replaced by the countdown, or cleared under INITIAL_LOAD_ONLY.
        gf_noteParkingChange();
    } else if (&option == &LATERAL_RANGE) {
        g_learnSettingsChanged = true;
        LATERAL_RANGE.setClamped(LATERAL_RANGE.value);
        // Read once, so both range variables below come from the same number.
        const int nm = LATERAL_RANGE.value;
        g_trafficRangeNm = nm;
        g_trafficRangeMetres = gf_rangeMetres(nm);
    } else if (&option == &MAX_LIVE) {
        if (g_parkAirportLoaded)
            g_learnSettingsChanged = true;   // MAX_LIVE belongs to the park airport's learned settings
        else
            g_pendingMaxLive = MAX_LIVE.value.load();
        g_enforceMaxLiveRequested = true;
    } else if (&option == &MATCHING_DEPTH) {
        if (MATCHING_DEPTH.value > oldValue)
            g_clearNoMatchRequested = true;   // the unmatched types get matched again
    } else if (&option == &TIME_SHIFT_DAYS || &option == &TIME_SHIFT_HOURS || &option == &TIME_SHIFT_MINS) {
        // Each of the three boxes sends the whole shift in minutes: 1 day, 2 hours and 30 minutes
        // give 1440 + 120 + 30 = 1590.
        gf_timeShift(TIME_SHIFT_DAYS.value * 1440 + TIME_SHIFT_HOURS.value * 60 + TIME_SHIFT_MINS.value, false);
    }
}

IntEditParameter* lf_intEdit(platform::ui::ControlId id)
{
    for (IntEditParameter* p : {&MATCHING_DEPTH, &LATERAL_RANGE, &AUTO_RANGE_ABOVE_HEIGHT, &TIME_SHIFT_DAYS,
                                &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS, &CUSTOM_MAX_PARK, &MAX_LIVE, &AIRPORT_RANGE,
                                &AIRPORT_HEIGHT, &parking_percentage})
        if (p->controlId == id)
            return p;
    return nullptr;
}

void lf_maxFitEnter()
{
    gf_clearStatus();
    // Without a loaded park stand file the limit has nothing to apply to: the
    // typed text stays in the box.
    if (g_parkAirportLoaded && gf_enterMaxFitValue())
        gf_noteParkingChange();
}

} // namespace

bool gf_enterIntValue(IntEditParameter& option)
{
    bool changed = false;
    const std::optional<std::string> text = lf_boxText(option.controlId, lf_numberBoxChars);
    if (!text) {
        // logged by lf_boxText
    } else if (text->empty()) {
        // An emptied box asks for the default, except that parking_percentage goes to 0 and is not
        // saved.
        option.setClamped(&option == &parking_percentage ? 0 : option.defaultValue);
        if (&option != &parking_percentage)
            gf_saveIntParameter(option);
        changed = true;
    } else {
        try {
            // std::stoi takes the leading number and ignores the rest, so "25 nm" reads as 25.
            const int typed = std::stoi(*text);
            if (typed == option.value) {
                gf_showStatus(fmt::format("Same {} value {}, no changes made", option.name, typed), true);
            } else {
                // A typed value counts as a change even when the clamp brings
                // it back to the current one.
                option.setClamped(typed);
                if (lf_savedByItsEdit(option))
                    gf_saveIntParameter(option);
                changed = true;
            }
        } catch (const std::invalid_argument&) {
            lf_refuse(*text, true);
        } catch (const std::exception& e) {
            // Reached by a number too large for int, such as 99999999999. The line is logged here,
            // so lf_refuse is told not to log the text again.
            gf_logPrefixed(fmt::format("procesTbInt exception {}, h={} ", e.what(), *text));
            lf_refuse(*text, false);
        }
    }
    if (changed)
        gf_showStatus(fmt::format("The new {} is {}", option.name, option.value.load()), false);
    option.showValue();
    return changed;
}

bool gf_enterMaxFitValue()
{
    bool changed = false;
    const std::optional<std::string> text = lf_boxText(MAX_FIT_FL.controlId, lf_numberBoxChars);
    const auto setMaxFit = [](int halfHours) {
        MAX_FIT.setClamped(halfHours);
        gf_saveIntParameter(MAX_FIT);
    };
    if (!text) {
        // logged by lf_boxText
    } else if (text->empty()) {
        // The two defaults are set separately and have to agree by the formula used further down:
        // hours = MAX_FIT * 0.5 + 0.5.
        MAX_FIT_FL.value = MAX_FIT_FL.clamp(MAX_FIT_FL.defaultValue);
        setMaxFit(MAX_FIT.defaultValue);
        changed = true;
    } else {
        try {
            const float typed = std::stof(*text);
            // "nan" and "inf" read as numbers but are none.
            if (!std::isfinite(typed))
                throw std::invalid_argument("stof");
            if (typed == MAX_FIT_FL.value) {
                gf_showStatus(fmt::format("Same {} value {}, no changes made", MAX_FIT_FL.name, typed), true);
            } else {
                const float hours = MAX_FIT_FL.clamp(typed);
                // Hours are rounded to the nearest half and stored as a step: 2.3 gives
                // lround(4.6) - 1 = 4, and the next line turns 4 back into 2.5 hours. Recomputing
                // from MAX_FIT keeps the shown hours in line with the saved step, even when the
                // clamp of MAX_FIT moved it.
                setMaxFit(static_cast<int>(std::lround(2.0f * hours)) - 1);
                MAX_FIT_FL.value = MAX_FIT_FL.clamp(static_cast<float>(MAX_FIT.value) * 0.5f + 0.5f);
                changed = true;
            }
        } catch (const std::exception& e) {
            gf_logLine(fmt::format("procesTbFloat exception {}, h={} ", e.what(), *text));
            lf_refuse(*text, false);
        }
    }
    if (changed)
        gf_showStatus(fmt::format("The new {} is {:.1F}", MAX_FIT_FL.name, MAX_FIT_FL.value.load()), false);
    MAX_FIT_FL.showValue();
    return changed;
}

std::string gf_editText(std::uint16_t controlId)
{
    const std::optional<std::string> text = lf_boxText(controlId, lf_textBoxChars);
    // Text that is not valid UTF-8 gives the same empty result as a blank box, so callers cannot
    // tell the two apart.
    return text ? gf_trim(*text) : std::string();
}

bool gf_onEditEnter(platform::ui::ControlId id)
{
    if (IntEditParameter* option = lf_intEdit(id)) {
        gf_clearStatus();
        // Read before gf_enterIntValue overwrites it; lf_intEditEffect needs it to see whether
        // MATCHING_DEPTH grew.
        const int old = option->value;
        if (gf_enterIntValue(*option))
            lf_intEditEffect(*option, old);
        return true;
    }
    if (id == MAX_FIT_FL.controlId) {
        lf_maxFitEnter();
        return true;
    }
    if (id == BLOCK_CALLSIGN.controlId) {
        gf_clearStatus();
        gf_blockCallsign();
        return true;
    }
    if (id == DESTINATION.controlId) {
        gf_clearStatus();
        gf_destinationEntered();
        return true;
    }
    if (id == ALL_INSTALL_PATH.controlId) {
        gf_clearStatus();
        gf_setInstallPath(gf_editText(id));
        return true;
    }
    return false;
}

} // namespace jvt
