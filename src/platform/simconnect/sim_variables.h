#pragma once
// The simulation variables the stand-in knows, their units and how a data
// definition lays them out in a data block. Plain functions over plain data.
#include "platform/simconnect/simconnect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jvt::platform {

// The variables, by their upper-case names ("PLANE LATITUDE"); an index such
// as ":1" is kept apart in SimVariableRef::index.
enum class SimVar {
    PlaneLatitude,
    PlaneLongitude,
    PlanePitch,
    PlaneBank,
    PlaneHeadingTrue,
    PlaneAltitude,
    PlaneAltAboveGround,
    GroundAltitude,
    GroundVelocity,
    VerticalSpeed,
    AirspeedTrue,
    SimOnGround,
    ZuluTime,
    ZuluDayOfYear,
    ZuluYear,
    LightStates,
    LightOnStates,
    StaticCgToGround,
    StaticPitch,
    Title,
    AtcModel,
    AtcId,
    SpoilersHandlePosition,
    ThrottleLeverPosition, // "GENERAL ENG THROTTLE LEVER POSITION:n"
};

// What a unit measures; values are kept in the base unit of their kind.
enum class SimUnitKind { None, Angle, Length, Speed, Time, Plain, Text };

struct SimVariableInfo {
    SimVar var;
    const char* name;      // upper case, without index
    SimUnitKind kind;
    double baseScale;      // one base unit in the kind's reference unit (degree, metre, m/s, second)
    bool writable;         // may be set with SimConnect_SetDataOnSimObject
    bool text;             // a text variable
};

struct SimVariableRef {
    SimVariableInfo info{};
    int index = 0;          // the ":n" suffix, 0 when none
    double factor = 1;      // value in the requested unit = base value * factor
    SimDatumType type = SimDatumType::Float64;
};

// Looks a variable up by name (any case, surrounding blanks ignored) and
// checks its units against it; error receives the reason when it fails.
std::optional<SimVariableRef> gf_resolveSimVariable(std::string_view datumName, std::string_view unitsName,
                                                    SimDatumType type, std::string& error);

// Bytes one variable of the type takes in a block; 0 for STRINGV (variable)
// and for types the stand-in does not serve.
std::size_t gf_datumSize(SimDatumType type);
// Bytes of a STRINGV value: the text, its terminator, zeros up to 4-byte steps.
std::size_t gf_stringVSize(std::string_view text);

// One value in a block: numbers as double (integer types are rounded), texts.
struct SimValue {
    double number = 0;
    std::string text;
};

// Appends a value in the datum type's layout.
void gf_appendDatum(std::vector<std::byte>& block, SimDatumType type, const SimValue& value);
// Reads the fixed-size datum at offset; false when the block is too short.
bool gf_readDatum(const std::byte* block, std::size_t size, std::size_t offset, SimDatumType type,
                  SimValue& value);

} // namespace jvt::platform
