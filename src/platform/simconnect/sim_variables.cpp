/*
 * Turns a variable's name, unit and datum type, as a client writes them, into a checked reference
 * with a conversion factor, and moves single values into and out of packed data blocks. Resolving
 * finds the name in a constant table and runs index, type and unit checks; the first one to fail
 * sets the error text and ends the lookup. The block functions work by datum type alone and do not
 * apply the factor, so numbers go in and out as given. Nothing but the constant table is shared
 * between calls.
 */
#include "platform/simconnect/sim_variables.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>

namespace jvt::platform {

namespace {

// Units are compared through one reference per kind: degree, metre, metre per second, second.
// These constants express other units in it, so a radian counts as about 57.3 and a knot as about
// 0.514.
constexpr double lf_radianInDegrees = 180.0 / std::numbers::pi;
constexpr double lf_footInMetres = 0.3048;
constexpr double lf_knotInMps = 1852.0 / 3600.0;

// Names must be upper case and without index, because the lookup compares them exactly with
// upper-cased input. The scale describes the unit a value is kept in, which differs within a kind:
// latitude is in degrees but pitch in radians, and vertical speed is in feet per second but ground
// velocity in knots. The array size must match the rows: a larger one would leave entries with a
// null name for the lookup to compare.
constexpr std::array<SimVariableInfo, 24> lf_catalogue = {{
    {SimVar::PlaneLatitude, "PLANE LATITUDE", SimUnitKind::Angle, 1.0, true, false},
    {SimVar::PlaneLongitude, "PLANE LONGITUDE", SimUnitKind::Angle, 1.0, true, false},
    {SimVar::PlanePitch, "PLANE PITCH DEGREES", SimUnitKind::Angle, lf_radianInDegrees, true, false},
    {SimVar::PlaneBank, "PLANE BANK DEGREES", SimUnitKind::Angle, lf_radianInDegrees, true, false},
    {SimVar::PlaneHeadingTrue, "PLANE HEADING DEGREES TRUE", SimUnitKind::Angle, lf_radianInDegrees, true, false},
    {SimVar::PlaneAltitude, "PLANE ALTITUDE", SimUnitKind::Length, lf_footInMetres, true, false},
    {SimVar::PlaneAltAboveGround, "PLANE ALT ABOVE GROUND", SimUnitKind::Length, lf_footInMetres, false, false},
    {SimVar::GroundAltitude, "GROUND ALTITUDE", SimUnitKind::Length, lf_footInMetres, false, false},
    {SimVar::GroundVelocity, "GROUND VELOCITY", SimUnitKind::Speed, lf_knotInMps, true, false},
    {SimVar::VerticalSpeed, "VERTICAL SPEED", SimUnitKind::Speed, lf_footInMetres, true, false},
    {SimVar::AirspeedTrue, "AIRSPEED TRUE", SimUnitKind::Speed, lf_knotInMps, true, false},
    {SimVar::SimOnGround, "SIM ON GROUND", SimUnitKind::Plain, 1.0, false, false},
    {SimVar::ZuluTime, "ZULU TIME", SimUnitKind::Time, 1.0, false, false},
    {SimVar::ZuluDayOfYear, "ZULU DAY OF YEAR", SimUnitKind::Plain, 1.0, false, false},
    {SimVar::ZuluYear, "ZULU YEAR", SimUnitKind::Plain, 1.0, false, false},
    {SimVar::LightStates, "LIGHT STATES", SimUnitKind::Plain, 1.0, false, false},
    {SimVar::LightOnStates, "LIGHT ON STATES", SimUnitKind::Plain, 1.0, false, false},
    {SimVar::StaticCgToGround, "STATIC CG TO GROUND", SimUnitKind::Length, lf_footInMetres, false, false},
    {SimVar::StaticPitch, "STATIC PITCH", SimUnitKind::Angle, lf_radianInDegrees, false, false},
    {SimVar::Title, "TITLE", SimUnitKind::Text, 1.0, false, true},
    {SimVar::AtcModel, "ATC MODEL", SimUnitKind::Text, 1.0, false, true},
    {SimVar::AtcId, "ATC ID", SimUnitKind::Text, 1.0, false, true},
    {SimVar::SpoilersHandlePosition, "SPOILERS HANDLE POSITION", SimUnitKind::Plain, 1.0, true, false},
    {SimVar::ThrottleLeverPosition, "GENERAL ENG THROTTLE LEVER POSITION", SimUnitKind::Plain, 1.0, true, false},
}};

// Only the ends are trimmed; blanks inside stay, so "FEET  PER SECOND" with two blanks matches no
// unit.
std::string lf_upperTrimmed(std::string_view text)
{
    // The casts to unsigned char matter here and below: isspace and toupper are undefined for
    // negative values, which a plain char above 127 can have.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// One requested unit in the kind's reference unit; nullopt when it does not
// measure that kind.
std::optional<double> lf_unitScale(SimUnitKind kind, const std::string& unit)
{
    auto is = [&unit](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&unit](const char* n) { return unit == n; });
    };
    switch (kind) {
    case SimUnitKind::Angle:
        if (is({"DEGREE", "DEGREES"}))
            return 1.0;
        if (is({"RADIAN", "RADIANS"}))
            return lf_radianInDegrees;
        return std::nullopt;
    case SimUnitKind::Length:
        if (is({"FEET", "FOOT", "FT"}))
            return lf_footInMetres;
        if (is({"METER", "METERS", "METRE", "METRES", "M"}))
            return 1.0;
        return std::nullopt;
    case SimUnitKind::Speed:
        if (is({"KNOT", "KNOTS", "KTS"}))
            return lf_knotInMps;
        if (is({"FEET PER SECOND", "FEET/SECOND"}))
            return lf_footInMetres;
        // Vertical speed kept in feet per second gets the factor 0.3048 / (0.3048 / 60) = 60 from
        // this, so 10 ft/s is reported as 600 ft/min.
        if (is({"FEET PER MINUTE", "FEET/MINUTE"}))
            return lf_footInMetres / 60.0;
        if (is({"METERS PER SECOND", "METERS/SECOND"}))
            return 1.0;
        return std::nullopt;
    case SimUnitKind::Time:
        if (is({"SECOND", "SECONDS"}))
            return 1.0;
        if (is({"MINUTE", "MINUTES"}))
            return 60.0;
        if (is({"HOUR", "HOURS"}))
            return 3600.0;
        return std::nullopt;
    case SimUnitKind::Plain:
        // No unit is refused for this kind, not even an empty or unknown one.
        return 1.0; // bool, number, mask, percent: kept as given
    case SimUnitKind::Text:
    case SimUnitKind::None:
        // Text has no unit. The caller trims first, so a string of blanks counts as empty too.
        if (unit.empty())
            return 1.0;
        return std::nullopt;
    }
    return std::nullopt;
}

bool lf_isTextType(SimDatumType type)
{
    switch (type) {
    case SimDatumType::String8:
    case SimDatumType::String32:
    case SimDatumType::String64:
    case SimDatumType::String128:
    case SimDatumType::String256:
    case SimDatumType::String260:
    // Accepted as text although gf_datumSize gives 0 for it: its length depends on the value.
    case SimDatumType::StringV:
        return true;
    default:
        return false;
    }
}

bool lf_isNumberType(SimDatumType type)
{
    return type == SimDatumType::Int32 || type == SimDatumType::Int64 || type == SimDatumType::Float32 ||
           type == SimDatumType::Float64;
}

} // namespace

// On failure error names the datum as the client wrote it; on success error is left untouched.
std::optional<SimVariableRef> gf_resolveSimVariable(std::string_view datumName, std::string_view unitsName,
                                                    SimDatumType type, std::string& error)
{
    std::string name = lf_upperTrimmed(datumName);
    int index = 0;
    // The index is split off before the lookup, since the table holds bare names. Blanks around
    // the colon are not trimmed, so "TITLE :1" leaves "TITLE " and is unknown.
    if (auto colon = name.rfind(':'); colon != std::string::npos) {
        std::string digits = name.substr(colon + 1);
        // Digits only and at most two of them: this keeps std::stoi from throwing on text, an
        // empty string or a number too large for int.
        if (digits.empty() || digits.size() > 2 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            error = "bad index in \"" + std::string(datumName) + "\"";
            return std::nullopt;
        }
        index = std::stoi(digits);
        name.resize(colon);
    }
    auto it = std::find_if(lf_catalogue.begin(), lf_catalogue.end(),
                           [&name](const SimVariableInfo& info) { return name == info.name; });
    if (it == lf_catalogue.end()) {
        error = "unknown variable \"" + std::string(datumName) + "\"";
        return std::nullopt;
    }
    bool indexed = it->var == SimVar::ThrottleLeverPosition;
    // An index must be present exactly when the variable takes one. "PLANE LATITUDE:1" fails the
    // first test, a throttle lever without index fails it too, and a throttle lever with ":5"
    // fails the range. A suffix of ":0" counts as no index.
    if (indexed != (index != 0) || (indexed && (index < 1 || index > 4))) {
        error = "variable \"" + std::string(datumName) + "\" takes " + (indexed ? "an index 1..4" : "no index");
        return std::nullopt;
    }
    // Types in neither group are refused for every variable, so a resolved reference holds a type
    // the block functions can lay out.
    if (it->text ? !lf_isTextType(type) : !lf_isNumberType(type)) {
        error = "datum type " + std::to_string(static_cast<unsigned>(type)) + " does not fit \"" +
                std::string(datumName) + "\"";
        return std::nullopt;
    }
    auto scale = lf_unitScale(it->kind, lf_upperTrimmed(unitsName));
    if (!scale) {
        error = "units \"" + std::string(unitsName) + "\" do not fit \"" + std::string(datumName) + "\"";
        return std::nullopt;
    }
    SimVariableRef ref;
    ref.info = *it;
    ref.index = index;
    // Both scales are in the kind's reference unit, which cancels out. Altitude kept in feet and
    // asked for in metres gives 0.3048 / 1.0, so 1000 ft becomes 304.8; asked for in feet it gives
    // exactly 1.
    ref.factor = it->baseScale / *scale;
    ref.type = type;
    return ref;
}

std::size_t gf_datumSize(SimDatumType type)
{
    switch (type) {
    case SimDatumType::Int32:
    case SimDatumType::Float32:
        return 4;
    case SimDatumType::Int64:
    case SimDatumType::Float64:
        return 8;
    case SimDatumType::String8:
        return 8;
    case SimDatumType::String32:
        return 32;
    case SimDatumType::String64:
        return 64;
    case SimDatumType::String128:
        return 128;
    case SimDatumType::String256:
        return 256;
    case SimDatumType::String260:
        return 260;
    default:
        return 0;
    }
}

// Adding 3 before the whole division rounds up to a multiple of 4, with 1 for the terminator:
// "ABC" takes 4 bytes, "ABCD" takes 8 and an empty text still takes 4.
std::size_t gf_stringVSize(std::string_view text) { return (text.size() + 1 + 3) / 4 * 4; }

// Values are packed back to back in the machine's byte order, without alignment padding, so a
// datum's offset is the sum of the sizes before it.
void gf_appendDatum(std::vector<std::byte>& block, SimDatumType type, const SimValue& value)
{
    auto appendRaw = [&block](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::byte*>(p);
        block.insert(block.end(), b, b + n);
    };
    switch (type) {
    case SimDatumType::Int32: {
        // Halves round away from zero, 2.5 to 3 and -2.5 to -3. Rounding goes through a 64-bit
        // integer, so a mask with bit 31 set keeps its bits: 4294967295 is stored as -1. The
        // number must be finite and within 64 bits for the rounding to be defined.
        auto v = static_cast<std::int32_t>(std::llround(value.number));
        appendRaw(&v, sizeof v);
        return;
    }
    case SimDatumType::Int64: {
        auto v = static_cast<std::int64_t>(std::llround(value.number));
        appendRaw(&v, sizeof v);
        return;
    }
    case SimDatumType::Float32: {
        auto v = static_cast<float>(value.number);
        appendRaw(&v, sizeof v);
        return;
    }
    case SimDatumType::Float64:
        appendRaw(&value.number, sizeof value.number);
        return;
    case SimDatumType::StringV: {
        std::size_t n = gf_stringVSize(value.text);
        std::size_t start = block.size();
        // The added room is zeroed, which supplies the terminator and the padding; only the text
        // itself is then copied. The pointer is taken after the resize, because growing may move
        // the block.
        block.resize(start + n, std::byte{0});
        std::memcpy(block.data() + start, value.text.data(), value.text.size());
        return;
    }
    default: {
        std::size_t n = gf_datumSize(type);
        std::size_t start = block.size();
        block.resize(start + n, std::byte{0});
        // A text is cut to n - 1 bytes so that a zero always ends it: String8 holds at most 7
        // characters. A type of size 0 appends nothing, and the test also keeps n - 1 from
        // wrapping round.
        if (n > 0)
            std::memcpy(block.data() + start, value.text.data(), std::min(value.text.size(), n - 1));
        return;
    }
    }
}

// Sets only the member that fits the type, number or text; the other keeps what it held before.
bool gf_readDatum(const std::byte* block, std::size_t size, std::size_t offset, SimDatumType type, SimValue& value)
{
    std::size_t n = gf_datumSize(type);
    // The offset is compared first so that size - offset cannot wrap below zero. With size 10 and
    // offset 8, 2 bytes are left and a 4-byte type is refused. StringV is refused here as well,
    // its size being 0.
    if (n == 0 || offset > size || size - offset < n)
        return false;
    const std::byte* p = block + offset;
    switch (type) {
    case SimDatumType::Int32: {
        std::int32_t v;
        // Copied rather than read through a cast pointer, since a packed datum may sit at an
        // address not aligned for its type.
        std::memcpy(&v, p, sizeof v);
        value.number = v;
        return true;
    }
    case SimDatumType::Int64: {
        std::int64_t v;
        std::memcpy(&v, p, sizeof v);
        // Whole numbers beyond 2^53 may lose their last digits in a double.
        value.number = static_cast<double>(v);
        return true;
    }
    case SimDatumType::Float32: {
        float v;
        std::memcpy(&v, p, sizeof v);
        value.number = v;
        return true;
    }
    case SimDatumType::Float64:
        std::memcpy(&value.number, p, sizeof value.number);
        return true;
    default: {
        const char* c = reinterpret_cast<const char*>(p);
        // Stops at the first zero but never reads past the field, so a text that fills all n bytes
        // without a terminator is taken whole.
        value.text.assign(c, strnlen(c, n));
        return true;
    }
    }
}

} // namespace jvt::platform
