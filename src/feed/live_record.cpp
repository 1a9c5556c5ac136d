/*
 * Turns one record of a traffic reply into a LiveTrafficRecord through a fixed chain of checks.
 * The first check that fails ends the reading with its drop reason, and later steps build on what
 * earlier ones wrote: altitude needs the ground speed, the ground test needs the altitude, and the
 * track may need the heading. Results go to out and to a small LiveParseResult, and the parser
 * keeps nothing between records. The hex id helpers stand alone and can be used on any text. The
 * blocked-callsign step is separate too, and works on a state its caller keeps from call to call.
 */
#include "feed/live_record.h"

#include "frame/util/week_time.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace jvt {

namespace {

constexpr double lf_twoPi = 2.0 * std::numbers::pi;

double lf_numberOr(const RecordFields& record, std::size_t index, double fallback)
{
    return record.number(index).value_or(fallback);
}

// A text field, "null" read as none.
std::string_view lf_textOrNone(const RecordFields& record, std::size_t index)
{
    const std::string_view text = record.text(index);
    return text == "null" ? std::string_view() : text;
}

bool lf_isAdsbIcaoSource(std::string_view source)
{
    // The service writes the source with its feed's letter in front
    // ("X_adsb_icao"); the bare form is accepted too.
    static constexpr std::string_view suffix = "_adsb_icao";
    // The size test asks for at least one character before the suffix, so "_adsb_icao" alone is
    // refused.
    return source == "adsb_icao" || (source.size() > suffix.size() && source.ends_with(suffix));
}

bool lf_isUnwantedCategory(std::string_view c)
{
    return c == "B1" || c == "B2" || c == "B4" || c == "C1" || c == "C2";
}

bool lf_isUnwantedType(std::string_view t)
{
    // ICAO type designators have at most four characters, so a longer text is no aircraft type.
    return t.size() > 4 || t == "GRND" || t == "GLID" || t == "SERV" || t == "BALL" || t == "PARA" || t == "SHIP";
}

// Step 11: the altitude corrected by the QNH, 0 on the ground.
double lf_altitude(const RecordFields& record, const LiveParseContext& context, double groundSpeed)
{
    // Field 4 wins whenever it is a number, even 0; field 18 is read only when field 4 holds none.
    double a = 0.0;
    if (auto baro = record.number(4))
        a = *baro;
    else if (auto geo = record.number(18))
        a = *geo;
    if (!(a > 0.0))   // also a value that is not a number
        return 0.0;
    // About 30 ft per hPa away from the standard 1013: with QNH 1003 a reported 5000 becomes 4700.
    // The result is held at 0 or above.
    a = std::max(a + (context.qnh - 1013) * 30.0, 0.0);
    if (a > 0.0 && a < 14000.0) {
        // Without a known elevation, -1000 puts every altitude more than 1000 ft above the field,
        // so none of the tests below can match. With elevation 400 and altitude 480, the height is
        // 80: a speed of 75 makes it ground, a speed of 100 leaves it airborne.
        const double e = context.airportElevation.value_or(-1000.0);
        const double d = a - e;
        const double ad = std::fabs(d);
        if (d <= 0.0 || (ad <= 45.0 && groundSpeed <= 120.0) || (ad <= 90.0 && groundSpeed <= 80.0) ||
            (ad <= 120.0 && groundSpeed <= 43.0))
            a = 0.0;
    }
    // This holds at any altitude. A record without a ground speed arrives here with 0 and
    // therefore counts as on the ground.
    if (groundSpeed <= 35.0)
        a = 0.0;
    return a;
}

} // namespace

const char* gf_liveDropName(LiveDrop drop)
{
    switch (drop) {
    case LiveDrop::none: return "kept";
    case LiveDrop::noRegistration: return "no registration (source F)";
    case LiveDrop::unwantedKind: return "unwanted kind";
    case LiveDrop::badPosition: return "bad position";
    case LiveDrop::outOfRange: return "out of range";
    case LiveDrop::badHeading: return "bad heading";
    case LiveDrop::badHexId: return "bad hex id";
    case LiveDrop::noIdentity: return "no registration and no callsign";
    case LiveDrop::tooHigh: return "too high above the park airport";
    case LiveDrop::callsignRejected: return "callsign rejected";
    case LiveDrop::blocked: return "blocked";
    case LiveDrop::groundAway: return "on the ground away from the park airport";
    }
    return "?";
}

std::optional<std::uint32_t> gf_parseHexId(std::string_view text)
{
    // Eight hexadecimal digits are the most that 32 bits can hold.
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no sign, space or "0x" prefix for an unsigned value and stops at the first
    // foreign character, so comparing ptr with end refuses a text that is only partly hexadecimal.
    auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<int> gf_hexIdOf(std::string_view text)
{
    const auto hex = gf_parseHexId(text);
    // "2710" is 10000 and refused, "2711" is the first id accepted. The upper bound also keeps the
    // cast to int in range.
    if (!hex || *hex <= 10000u || *hex > g_maxHexId)
        return std::nullopt;
    return static_cast<int>(*hex);
}

LiveParseResult gf_parseLiveRecord(const RecordFields& record, const LiveParseContext& context, LiveTrafficRecord& out)
{
    if (!record.isArray())
        throw std::runtime_error(std::string("a traffic record must be an array, not ") + record.kindName());

    LiveParseResult result;
    // Clears what an earlier record left in out. After a drop, out holds only the fields written
    // up to that step, so look at result.drop before using it.
    out = LiveTrafficRecord{};

    // 1. Report time, kept for every record; one that is no real number of
    // seconds counts as none, so that no consumer converts it.
    out.time = lf_numberOr(record, 10, 0.0);
    if (!gf_isSaneRecordTime(out.time))
        out.time = 0.0;
    result.time = out.time;

    // 2. Registration.
    std::string_view registration = lf_textOrNone(record, 9);
    // A text over 12 characters is discarded whole, not cut, and from here on the record counts as
    // having no registration.
    if (registration.size() > 12)
        registration = {};
    out.identity.registration.assign(registration);
    if (registration.empty() && record.text(7) == "F") {
        result.drop = LiveDrop::noRegistration;
        return result;
    }

    // 3. Type.
    std::string_view type = record.text(8);
    if (type == "0" || type == "ZZZZ")
        type = {};
    out.identity.type.assign(type);

    // 4. Kind.
    const std::string_view category = record.text(28);
    // The type is judged only when the record carries a category; with an empty category even
    // "GLID" passes this step.
    if (!category.empty() && (lf_isUnwantedCategory(category) || (!type.empty() && lf_isUnwantedType(type)))) {
        result.drop = LiveDrop::unwantedKind;
        return result;
    }

    // 5. Position.
    out.latitude = lf_numberOr(record, 1, 0.0);
    out.longitude = lf_numberOr(record, 2, 0.0);
    const LatLon position{out.latitude, out.longitude};
    // The comparisons are negated so that a value that is not a number fails them too. Missing
    // coordinates were read as 0, and 0, 0 is the unknown position.
    if (!(out.latitude >= -90.0 && out.latitude <= 90.0) || !(out.longitude >= -180.0 && out.longitude <= 180.0) ||
        !gf_isPositionKnown(position)) {
        result.drop = LiveDrop::badPosition;
        return result;
    }

    // 6. Range.
    if (gf_distanceNm(context.userPosition, position) > context.rangeNm) {
        result.drop = LiveDrop::outOfRange;
        return result;
    }

    // 7. Heading.
    if (lf_isAdsbIcaoSource(record.text(17))) {
        const double h = lf_numberOr(record, 25, 0.0);
        // North is stored as a full turn, not as 0. A negative value matches none of the branches:
        // the heading stays invalid and the record goes on.
        if (h == 0.0) {
            out.heading = lf_twoPi;
            out.headingValid = out.headingValid2 = true;
        } else if (h > 360.0) {
            result.drop = LiveDrop::badHeading;
            return result;
        } else if (h > 0.0) {
            out.heading = h * g_degToRad;
            out.headingValid = out.headingValid2 = true;
        }
    }

    // 8. Hex id.
    const auto hex = gf_hexIdOf(record.text(0));
    if (!hex) {
        result.drop = LiveDrop::badHexId;
        return result;
    }
    out.hexid = *hex;

    // 9. Ground speed.
    out.groundSpeed = lf_numberOr(record, 5, 0.0);

    // 10. Identity.
    std::string_view callsign = record.text(13);
    // A callsign containing '@' counts as none; with a registration the record is still kept, its
    // callsign empty.
    const bool noCallsign = callsign.empty() || callsign == "null" || callsign.find('@') != std::string_view::npos;
    if (registration.empty() && noCallsign) {
        result.drop = LiveDrop::noIdentity;
        return result;
    }

    // 11. Altitude.
    out.altitude = lf_altitude(record, context, out.groundSpeed);
    // Altitude 0 is the one mark for being on the ground; the steps for height, ground traffic and
    // roll all follow from this flag.
    out.airborne = out.altitude > 0.0;

    // 12. Height near the park airport.
    if (out.airborne && context.autoRangeTenNm && context.parkAirportLoaded &&
        out.altitude - context.parkAirportAltitude > 3000.0) {
        result.drop = LiveDrop::tooHigh;
        return result;
    }

    // 13. Callsign.
    if (noCallsign) {
        callsign = {};
    } else if (callsign.starts_with("TOW ") || callsign == "ERARMTR0") {
        // Written before the return, so the dropped record still names its callsign.
        out.identity.callsign.assign(callsign);
        result.drop = LiveDrop::callsignRejected;
        return result;
    } else if (!context.blockCallsign.empty() && context.blockCallsign == callsign) {
        out.identity.callsign.assign(callsign);
        result.drop = LiveDrop::blocked;
        return result;
    }
    out.identity.callsign.assign(callsign);
    // Set before the ground check, so a record dropped as groundAway still reports that it passed
    // this step.
    result.passedCallsignStep = true;

    // 15. Ground traffic only at the park airport.
    if (!out.airborne && (context.parkAirportCode.empty() ||
                          gf_distanceNm(context.parkAirportPosition, position) > 5.0)) {
        // Without a park airport code, every record on the ground ends here.
        result.drop = LiveDrop::groundAway;
        return result;
    }

    // 16. - 18. Track, vertical rate, route.
    out.track = lf_numberOr(record, 3, 0.0);
    // A track of 0 or a missing one is replaced by the heading from step 7, turned back into
    // degrees; a heading stored as a full turn gives 360.
    if (out.track == 0.0 && out.headingValid)
        out.track = out.heading * g_radToDeg;
    out.verticalRate = lf_numberOr(record, 15, 0.0);
    out.identity.origin.assign(lf_textOrNone(record, 11));
    out.identity.destination.assign(lf_textOrNone(record, 12));

    // 19. Roll, airborne only.
    if (out.airborne) {
        // 0 and -1 both count as no roll. The sign is reversed on the way to radians, so 30
        // becomes about -0.52.
        if (auto roll = record.number(23); roll && *roll != 0.0 && *roll != -1.0) {
            out.roll = -*roll * g_degToRad;
            out.rollValid = true;
        }
    }

    // 20. True airspeed.
    out.trueAirspeed = lf_numberOr(record, 20, -1.0);
    // A missing airspeed, or a reported -1, is estimated from the altitude: 180 on the ground, 350
    // at 12000.
    if (out.trueAirspeed == -1.0) {
        const double alt = out.altitude;
        out.trueAirspeed = alt <= 2000.0 ? 180.0 : alt <= 5000.0 ? 220.0 : alt <= 10000.0 ? 250.0 : alt <= 20000.0 ? 350.0 : 430.0;
    }
    return result;
}

BlockStep gf_blockedCallsignStep(BlockedCallsignState& state, const std::string& blockCallsign)
{
    // With the option at "AAA", the first blocked record announces it and further ones do nothing.
    // After a change to "BBB", the next blocked record reports "AAA" as no longer blocked, and the
    // one after that announces "BBB".
    if (state.announcePending) {
        state.announcePending = false;
        state.lastBlocked = blockCallsign;
        return {BlockAction::announce, state.lastBlocked};
    }
    if (blockCallsign == state.lastBlocked)
        return {};
    // The old callsign must be copied into the step before lastBlocked is cleared below.
    BlockStep step{BlockAction::noLongerBlocked, state.lastBlocked};
    state.announcePending = true;
    state.lastBlocked.clear();
    return step;
}

} // namespace jvt
