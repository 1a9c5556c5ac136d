/*
 * Pins down the fixed-width texts an aircraft identity produces and the values an aircraft record
 * derives from its type when it is constructed. The identity tests build samples through one
 * helper and compare exact strings, so padding counts as much as content. The record tests set the
 * type first, since the constructor is the step whose results are checked.
 */
#include "feed/aircraft_record.h"
#include "liveries/type_lookups.h"
#include "support/reference_types.h"

#include <gtest/gtest.h>

#include <cmath>

namespace jvt {
namespace {

// Airline and type are preset to KLM and B738; a test that needs others overwrites them
// afterwards.
AircraftIdentity lf_identity(std::string callsign, std::string registration, std::string origin = {},
                             std::string destination = {})
{
    AircraftIdentity id;
    id.airline = "KLM";
    id.type = "B738";
    id.callsign = std::move(callsign);
    id.registration = std::move(registration);
    id.origin = std::move(origin);
    id.destination = std::move(destination);
    return id;
}

TEST(AircraftIdentity, Texts)
{
    AircraftIdentity a = lf_identity("KLM1234", "PH-BXA", "EHAM", "");
    // Each end of the route is padded to at least three characters: the empty destination becomes
    // three blanks, while the four letters of EHAM stay whole, which makes 9 characters.
    EXPECT_EQ(a.routeText(), "EHAM->   ");
    EXPECT_EQ(a.airlineType(), "KLM B738");
    EXPECT_EQ(a.callsignText(), "KLM1234 ");
    EXPECT_EQ(a.describe(), "KLM1234  PH-BXA KLM B738");
    EXPECT_EQ(a.describeWithRegistration(), "KLM B738 PH-BXA");
    EXPECT_EQ(a.describeLong(), "KLM1234  PH-BXA   EHAM->    KLM B738");

    AircraftIdentity b = lf_identity("DLH4", "");
    b.airline = "";
    b.type = "A20N";
    EXPECT_EQ(b.routeText(), std::string(8, ' '));
    EXPECT_EQ(b.airlineType(), "    A20N");
    // Columns stay aligned with an empty registration.
    EXPECT_EQ(b.describeLong(), "DLH4     " + std::string(8, ' ') + " " + std::string(8, ' ') + "     A20N");
    // Both lines have 35 characters: 8 each for callsign, registration, route, and airline with
    // type, plus three separating blanks.
    EXPECT_EQ(b.describeLong().size(), lf_identity("KLM1234", "PH-BXA", "AMS", "DUS").describeLong().size());
    // A longer text is never cut.
    AircraftIdentity c = lf_identity("ABCDEFGHIJ", "");
    EXPECT_EQ(c.callsignText(), "ABCDEFGHIJ");
}

TEST(AircraftIdentity, UsableCallsign)
{
    // One to eight characters are usable, but eight @ signs are refused although seven pass.
    struct Case {
        const char* callsign;
        bool usable;
    } cases[] = {{"@@@@@@@@", false}, {"", false}, {"ABCDEFGHI", false}, {"@@@@@@@", true}, {"A", true},
                 {"KLM1234", true},   {"ABCDEFGH", true}};
    for (const Case& c : cases)
        EXPECT_EQ(lf_identity(c.callsign, "").hasUsableCallsign(), c.usable) << c.callsign;
}

TEST(AircraftIdentity, AirlineFromCallsign)
{
    // The accepted sample has three capital ASCII letters directly followed by a digit. The last
    // entry begins with a two-byte UTF-8 letter, which must not pass as capitals.
    struct Case {
        const char* callsign;
        bool taken;
    } cases[] = {{"KLM1234", true}, {"KL1234", false}, {"KLMX123", false}, {"klm123", false}, {"KLM", false},
                 {"\xC3\x84LM1", false}};
    for (const Case& c : cases) {
        AircraftIdentity id = lf_identity(c.callsign, "");
        id.airline = "XXX";
        EXPECT_EQ(id.airlineFromCallsign(), c.taken) << c.callsign;
        EXPECT_EQ(id.airline, c.taken ? std::string(c.callsign).substr(0, 3) : "XXX") << c.callsign;
    }
}

TEST(AircraftRecord, TimingsAndPitchesByCategory)
{
    test::ScopedReferenceTypes types({{"B744", 3}});
    g_halfSpanByType["B744"] = 0.0174;
    AircraftIdentity id = lf_identity("BAW1", "G-BNLA");
    id.type = "B744";
    const AircraftRecord r(id);
    EXPECT_EQ(r.flareTicks, 450);
    EXPECT_EQ(r.rolloutTicks, 450);
    EXPECT_EQ(r.rotationTicks, 250);
    EXPECT_EQ(r.climbOutTicks, 400);
    EXPECT_DOUBLE_EQ(r.halfSpanNm, 0.0174);
    EXPECT_EQ(r.category, 0);   // set by the constructing code
    EXPECT_TRUE(r.liveryTitle.empty());
}

TEST(AircraftRecord, UnknownTypeIsLightWithVariedPitches)
{
    AircraftIdentity id = lf_identity("DEABC", "D-EABC");
    id.type = "ZZ99";
    bool rotationSeen[2] = {false, false}, climbSeen[2] = {false, false};
    // Each pitch takes one of two values, so many records are built to meet both. If the two were
    // equally likely, 64 tries would miss one with a chance of 2 to the power of -63.
    for (int i = 0; i < 64; ++i) {
        const AircraftRecord r(id);
        EXPECT_EQ(r.flareTicks, 250);
        EXPECT_EQ(r.rolloutTicks, 250);
        EXPECT_EQ(r.rotationTicks, 100);
        EXPECT_EQ(r.climbOutTicks, 200);
        // Pitches are stored in radians and are negative here. Rotation is 9 degrees varied by 2.5
        // percent (8.775 or 9.225), climb is 15 degrees varied by 5 percent (14.25 or 15.75).
        const double rotation = r.rotationPitch * 57.29577951308232;
        const double climb = r.climbPitch * 57.29577951308232;
        ASSERT_TRUE(std::fabs(rotation + 9.225) < 1e-9 || std::fabs(rotation + 8.775) < 1e-9) << rotation;
        ASSERT_TRUE(std::fabs(climb + 15.75) < 1e-9 || std::fabs(climb + 14.25) < 1e-9) << climb;
        // The comparison is the array index: slot 1 records the steeper value, slot 0 the flatter
        // one.
        rotationSeen[rotation < -9.0] = true;
        climbSeen[climb < -15.0] = true;
    }
    EXPECT_TRUE(rotationSeen[0] && rotationSeen[1]);
    EXPECT_TRUE(climbSeen[0] && climbSeen[1]);
}

TEST(AircraftRecord, CategoryNames)
{
    EXPECT_EQ(gf_categoryName(1), "Buzjets");
    EXPECT_EQ(gf_categoryName(5), "Rotorcraft");
    EXPECT_THROW(gf_categoryName(6), std::out_of_range);
}

} // namespace
} // namespace jvt
