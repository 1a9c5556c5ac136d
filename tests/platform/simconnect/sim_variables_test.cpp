/*
 * Checks the two steps between a client's request and the bytes it gets. A table of names, units
 * and types is resolved to a reference with a conversion factor, or refused with an error text.
 * Separately, values are appended to a byte block and read back at known offsets, which pins down
 * sizes, rounding, text cutting and the bounds check.
 */
#include "platform/simconnect/sim_variables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jvt::platform;

namespace {

struct ResolveCase {
    const char* name;
    const char* units;
    SimDatumType type;
    bool ok;
    double factor; // when ok
};

TEST(SimVariables, ResolveNamesUnitsAndTypes)
{
    // The factor turns the variable's own unit into the requested one. Heading is held in radians
    // despite its name, so asking for degrees expects about 57.2958, while latitude is held in
    // degrees and expects the inverse for radians.
    const double radToDeg = 180.0 / 3.14159265358979323846;
    // Accepted rows show that case and outer spaces do not matter. Refused rows cover a throttle
    // with no index or with 5, an index on a variable that takes none, a unit of the wrong kind,
    // and text mixed with numeric types or units.
    const ResolveCase cases[] = {
        {"Plane Latitude", "degree", SimDatumType::Float64, true, 1.0},
        {"Plane Latitude", "radians", SimDatumType::Float64, true, 1.0 / radToDeg},
        {"Plane Heading degrees true", "radians", SimDatumType::Float64, true, 1.0},
        {"Plane Heading degrees true", "degrees", SimDatumType::Float64, true, radToDeg},
        {"  plane altitude ", "FEET", SimDatumType::Float64, true, 1.0},
        {"Plane Altitude", "meters", SimDatumType::Float64, true, 0.3048},
        {"Vertical Speed", "feet per second", SimDatumType::Float64, true, 1.0},
        {"Vertical Speed", "feet per minute", SimDatumType::Float64, true, 60.0},
        {"Airspeed True", "knots", SimDatumType::Float64, true, 1.0},
        {"SIM ON GROUND", "Bool", SimDatumType::Int64, true, 1.0},
        {"GENERAL ENG THROTTLE LEVER POSITION:2", "percent", SimDatumType::Float64, true, 1.0},
        {"ATC ID", nullptr, SimDatumType::String32, true, 1.0},
        {"TITLE", "", SimDatumType::StringV, true, 1.0},
        {"GENERAL ENG THROTTLE LEVER POSITION", "percent", SimDatumType::Float64, false, 0},
        {"GENERAL ENG THROTTLE LEVER POSITION:5", "percent", SimDatumType::Float64, false, 0},
        {"Plane Latitude:1", "degree", SimDatumType::Float64, false, 0},
        {"Plane Latitud", "degree", SimDatumType::Float64, false, 0},
        {"Plane Altitude", "degree", SimDatumType::Float64, false, 0},
        {"TITLE", nullptr, SimDatumType::Float64, false, 0},
        {"Plane Altitude", "feet", SimDatumType::String32, false, 0},
        {"ATC ID", "feet", SimDatumType::String32, false, 0},
    };
    for (const auto& c : cases) {
        std::string error;
        // A null unit is passed as an empty string, so both spellings in the table take the same
        // path.
        auto ref = gf_resolveSimVariable(c.name, c.units ? c.units : "", c.type, error);
        EXPECT_EQ(ref.has_value(), c.ok) << c.name << " / " << (c.units ? c.units : "");
        // EXPECT_EQ does not stop the test, so the reference is checked again before its factor is
        // read.
        if (ref && c.ok) {
            EXPECT_NEAR(ref->factor, c.factor, 1e-12) << c.name;
        }
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

TEST(SimVariables, DatumLayout)
{
    std::vector<std::byte> block;
    gf_appendDatum(block, SimDatumType::Float64, {2.5, ""});
    // An integer datum is rounded, not cut: 3.6 reads back as 4.
    gf_appendDatum(block, SimDatumType::Int64, {3.6, ""});
    // Forty characters do not fit the 32-byte field, so 31 are kept and the last byte is the
    // terminator. The block is then 8 + 8 + 32 = 48 bytes.
    gf_appendDatum(block, SimDatumType::String32, {0, std::string(40, 'x')});
    ASSERT_EQ(block.size(), 48u);
    SimValue v;
    ASSERT_TRUE(gf_readDatum(block.data(), block.size(), 0, SimDatumType::Float64, v));
    EXPECT_DOUBLE_EQ(v.number, 2.5);
    ASSERT_TRUE(gf_readDatum(block.data(), block.size(), 8, SimDatumType::Int64, v));
    EXPECT_DOUBLE_EQ(v.number, 4.0);
    ASSERT_TRUE(gf_readDatum(block.data(), block.size(), 16, SimDatumType::String32, v));
    EXPECT_EQ(v.text, std::string(31, 'x')); // always terminated
    // Eight bytes from offset 41 would end at 49, one past the block, so the read must be refused.
    EXPECT_FALSE(gf_readDatum(block.data(), block.size(), 41, SimDatumType::Float64, v));

    // The size counts the terminator and rounds up to a multiple of 4: 1 and 4 bytes both give 4,
    // and 5 gives 8.
    EXPECT_EQ(gf_stringVSize(""), 4u);
    EXPECT_EQ(gf_stringVSize("abc"), 4u);
    EXPECT_EQ(gf_stringVSize("abcd"), 8u);
}

} // namespace
