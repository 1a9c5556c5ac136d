/*
 * Checks how one parked-traffic record, a JSON array stored under a hex id, becomes a
 * ParkedTrafficRecord or a drop reason, and how the clean-up then treats a whole list. The parser
 * tests share a fixture that fills the reference types and holds a context, and they alter single
 * elements of one good record. The clean-up tests build records by hand and check which aircraft
 * stay and at what age. The last test runs both stages in order on a real reply: parse, keep what
 * was not dropped, then finish the list against the half hour of the reply's own time.
 */
#include "feed/parked_record.h"

#include "feed_fixture.h"
#include "liveries/type_lookups.h"
#include "support/reference_types.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace jvt {
namespace {

// 2024-08-31 20:14:20 UTC: the real parked reply's "dataepoch".
constexpr double lf_dataEpoch = 1725135260;

class ParkedRecord : public ::testing::Test {
protected:
    // The number after the types is the category the drop rules look at. With the default context
    // C206 (0) and EC35 (5) are dropped as unwanted, while F900 (1) and B789 (2) pass.
    void SetUp() override
    {
        m_types.add({"A319", "A320", "A20N", "A21N", "B738", "B752", "E190", "B788", "B789", "B78X"}, 2);
        m_types.add({"A333", "A359", "A35K", "A388", "B744", "B763", "B764", "B772", "B77L", "B77W", "B777"}, 3);
        m_types.add({"F900", "CL30", "E50P"}, 1);
        m_types.add("EC35", 5);
        m_types.add("C206", 0);
    }
    test::ScopedReferenceTypes m_types;
    ParkedParseContext context;
};

// Elements in order: latitude, longitude, stand, type, registration, time, callsign. The time is a
// Json and not a double so that a test can also pass a text; the 0 in the literal is overwritten
// by it.
Json lf_parked(Json time = 1725130935.3)
{
    Json j = Json::parse(R"([51.472252,-0.475289,"EGLL_563","B789","G-ZBKG",0,"BAW6"])");
    j[5] = std::move(time);
    return j;
}

TEST_F(ParkedRecord, Steps)
{
    ParkedTrafficRecord r;
    ASSERT_EQ(test::parseParked("406f73", lf_parked(), context, r), ParkedDrop::none);
    EXPECT_EQ(r.hexid, 0x406f73);
    EXPECT_EQ(r.stand, "EGLL_563");
    EXPECT_EQ(r.identity.type, "B789");
    EXPECT_EQ(r.identity.registration, "G-ZBKG");
    EXPECT_EQ(r.identity.callsign, "BAW6");
    EXPECT_EQ(r.identity.airline, "");
    // A day has two slots an hour, so 19:02 gives 19 * 2 + 0 = 38 and 19:30 would give 39.
    EXPECT_EQ(r.slot, 38);   // 19:02 UTC
    EXPECT_DOUBLE_EQ(r.latitude, 51.472252);

    // Keys are read as hexadecimal: "2710" is 10000 and is refused, while "ffffff", the largest
    // value of 24 bits, passes. A bad callsign or registration is cleared and the record kept; a
    // bad hex id, position, stand or type costs the whole record. A case without a check has said
    // enough with its drop reason.
    struct Case {
        const char* name;
        std::string key;
        std::function<void(Json&)> change;
        ParkedDrop drop;
        std::function<void(const ParkedTrafficRecord&)> check = nullptr;
    } cases[] = {
        {"hex id 10000", "2710", [](Json&) {}, ParkedDrop::badHexId},
        {"hex id not hexadecimal", "zz", [](Json&) {}, ParkedDrop::badHexId},
        {"hex id above 24 bits", "80000000", [](Json&) {}, ParkedDrop::badHexId},
        {"hex id of 24 bits", "ffffff", [](Json&) {}, ParkedDrop::none,
         [](const ParkedTrafficRecord& p) { EXPECT_EQ(p.hexid, 0xffffff); }},
        {"whole-number time", "406f73", [](Json& j) { j[5] = 1725130935; }, ParkedDrop::none,
         [](const ParkedTrafficRecord& p) { EXPECT_EQ(p.slot, 38); }},
        {"B747 becomes B744", "406f73", [](Json& j) { j[3] = "B747"; j[4] = ""; }, ParkedDrop::none,
         [](const ParkedTrafficRecord& p) { EXPECT_EQ(p.identity.type, "B744"); }},
        {"type ZZZZ is no type", "406f73", [](Json& j) { j[3] = "ZZZZ"; }, ParkedDrop::invalidType},
        {"leading dot", "406f73", [](Json& j) { j[6] = ".ABC12"; }, ParkedDrop::none,
         [](const ParkedTrafficRecord& p) { EXPECT_EQ(p.identity.callsign, "ABC12"); }},
        {"callsign with 00000", "406f73", [](Json& j) { j[6] = "X00000"; }, ParkedDrop::none,
         [](const ParkedTrafficRecord& p) { EXPECT_EQ(p.identity.callsign, ""); }},
        {"callsign of 9", "406f73", [](Json& j) { j[6] = "ABCDEFGHI"; }, ParkedDrop::none,
         [](const ParkedTrafficRecord& p) { EXPECT_EQ(p.identity.callsign, ""); }},
        {"registration null", "406f73", [](Json& j) { j[4] = "null"; }, ParkedDrop::none,
         [](const ParkedTrafficRecord& p) { EXPECT_EQ(p.identity.registration, ""); }},
        {"whole-number position", "406f73", [](Json& j) { j[0] = 51; j[1] = -1; }, ParkedDrop::none,
         [](const ParkedTrafficRecord& p) { EXPECT_DOUBLE_EQ(p.latitude, 51.0); }},
        {"position unknown", "406f73", [](Json& j) { j[0] = 0.0; j[1] = 0.0; }, ParkedDrop::badPosition},
        {"stand not a text", "406f73", [](Json& j) { j[2] = nullptr; }, ParkedDrop::noStand},
        {"light aircraft off", "406f73", [](Json& j) { j[3] = "C206"; }, ParkedDrop::unwantedCategory},
        {"helicopters off", "406f73", [](Json& j) { j[3] = "EC35"; }, ParkedDrop::unwantedCategory},
        {"buzjet", "406f73", [](Json& j) { j[3] = "F900"; }, ParkedDrop::none},
    };
    for (const Case& c : cases) {
        // Each case edits its own copy of the good record and fills a new result, so nothing left
        // by an earlier case can satisfy a check.
        Json value = lf_parked();
        c.change(value);
        ParkedTrafficRecord out;
        EXPECT_EQ(test::parseParked(c.key, value, context, out), c.drop) << c.name;
        if (c.check) {
            // The expectations inside check do not print the case name themselves; the trace adds
            // it to their failures.
            SCOPED_TRACE(c.name);
            c.check(out);
        }
    }
}

TEST_F(ParkedRecord, RegistrationFromReferenceData)
{
    g_registrations["G-ZBKG"] = RegistrationRecord{"BAW", "B78X", "", false};
    g_registrations["PH-BXA"] = RegistrationRecord{"KLM", "B738", "KLC", false};
    ParkedTrafficRecord r;
    ASSERT_EQ(test::parseParked("406f73", lf_parked(), context, r), ParkedDrop::none);
    EXPECT_EQ(r.identity.airline, "BAW");
    EXPECT_EQ(r.identity.type, "B78X");   // the reference data's type wins

    Json j = lf_parked();
    j[4] = "PHBXA";            // found under its variant PH-BXA
    // In Steps the same callsign with a registration unknown to the reference data stays empty;
    // here the registration is known and fills the gap.
    j[6] = "X00000";           // cleared: the registration becomes the callsign
    ASSERT_EQ(test::parseParked("406f73", j, context, r), ParkedDrop::none);
    EXPECT_EQ(r.identity.airline, "KLC");   // the operator code wins
    EXPECT_EQ(r.identity.callsign, "PHBXA");
}

TEST_F(ParkedRecord, UserStandAndEmptyStandNames)
{
    ParkedTrafficRecord r;
    Json j = lf_parked();
    j[2] = "";
    // Not on a stand: an empty stand name equals the user's empty one.
    EXPECT_EQ(test::parseParked("406f73", j, context, r), ParkedDrop::userStand);
    context.userStandName = "EGLL_563";
    context.closestStandName = "EGLL_563";
    // With a stand set for the user, the empty name no longer matches and passes, while the record
    // on EGLL_563 is now the user's own.
    EXPECT_EQ(test::parseParked("406f73", j, context, r), ParkedDrop::none);
    EXPECT_EQ(test::parseParked("406f73", lf_parked(), context, r), ParkedDrop::userStand);
}

TEST_F(ParkedRecord, BadKindsThrow)
{
    ParkedTrafficRecord r;
    // Digits in a text are not converted. A value of the wrong kind throws instead of returning a
    // drop reason, so a caller has two outcomes to handle.
    EXPECT_THROW(test::parseParked("406f73", lf_parked("1725130935"), context, r), std::runtime_error);
    // Times that are no number of seconds never reach the half-hour slot.
    for (double t : {1e300, -1e300, 1e15})
        EXPECT_THROW(test::parseParked("406f73", lf_parked(t), context, r), std::runtime_error) << t;
    EXPECT_THROW(test::parseParked("406f73", Json::object(), context, r), std::runtime_error);
}

// The slot goes in as a half hour of the day; gf_finishParked replaces it with the age in half
// hours.
ParkedTrafficRecord lf_record(std::string stand, std::string callsign, int slot)
{
    ParkedTrafficRecord r;
    r.stand = std::move(stand);
    r.identity.callsign = std::move(callsign);
    r.slot = slot;
    return r;
}

// On stand A1 the ages are 3 and 1, so X2 stays although it comes second. SAME is on two stands
// with ages 2 and 4, so B1 stays. Empty callsigns do not count as equal: C1 and C2 both stay. The
// result is sorted by age, youngest first.
TEST(ParkedFinish, AgesOrderAndDuplicates)
{
    // now slot 10: slots 7 and 9 are ages 3 and 1.
    std::vector<ParkedTrafficRecord> parked{lf_record("A1", "X1", 7), lf_record("A1", "X2", 9),
                                            lf_record("B1", "SAME", 8), lf_record("B2", "SAME", 6),
                                            lf_record("C1", "", 5), lf_record("C2", "", 4)};
    gf_finishParked(parked, 10, 47, false);
    std::vector<std::pair<std::string, int>> got;
    for (const auto& r : parked) got.emplace_back(r.stand, r.slot);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"A1", 1}, {"B1", 2}, {"C1", 5}, {"C2", 6}}));
}

TEST(ParkedFinish, MaxFitAndWrap)
{
    // Seen from slot 10, slot 47 belongs to the day before: 10 - 47 + 48 = 11, over the limit of 4
    // just as the age of 5 is.
    std::vector<ParkedTrafficRecord> parked{lf_record("A", "", 5), lf_record("B", "", 47)};
    // The clean-up changes its list in place, so the second call needs the records as they were.
    auto copy = parked;
    gf_finishParked(parked, 10, 4, false);   // age 5 too old; 47 at slot 0 after midnight... age 11
    EXPECT_TRUE(parked.empty());
    gf_finishParked(copy, 10, 4, true);      // parked traffic only: nothing is too old
    EXPECT_EQ(copy.size(), 2u);
    std::vector<ParkedTrafficRecord> late{lf_record("A", "", 47)};   // 23:50 read at 00:10
    // 0 - 47 + 48 = 1. An age of 47 is the largest that 48 slots can give, so this limit drops
    // nothing.
    gf_finishParked(late, 0, 47, false);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].slot, 1);
}

TEST_F(ParkedRecord, RealParkedReply)
{
    const Json reply = test::readJsonFile(test::realdataDir() / "realtraffic" / "traffic-parked.json");
    const Json& data = reply["data"];
    ASSERT_EQ(data.size(), 95u);
    // With the default empty names, a record without a stand name would be dropped as the user's.
    context.closestStandName = "EGLL_999";   // the user stands elsewhere
    context.userStandName = "EGLL_999";
    std::vector<ParkedTrafficRecord> parked;
    std::map<ParkedDrop, int> drops;
    for (const auto& [key, value] : data.items()) {
        ParkedTrafficRecord r;
        const ParkedDrop d = test::parseParked(key, value, context, r);
        ++drops[d];
        if (d == ParkedDrop::none) parked.push_back(r);
    }
    EXPECT_EQ(drops[ParkedDrop::unwantedCategory], 1);   // the C206 at Fairoaks, light aircraft off
    // 94 kept and one unwanted make up all 95, so no other drop reason occurs.
    EXPECT_EQ(parked.size(), 94u);
    // 20:14:20 lies in slot 40. Taking the reply's own time and not the clock keeps the ages the
    // same on every run.
    gf_finishParked(parked, gf_halfHourOf(static_cast<std::time_t>(lf_dataEpoch)), 47, false);
    // Three stands were reported twice: the younger aircraft stays.
    EXPECT_EQ(parked.size(), 91u);
    std::set<std::string> stands;
    std::map<std::string, int> hexByStand;
    // Below the smallest age, so that a first record of age 0 passes the order check.
    int previousAge = -1;
    for (const ParkedTrafficRecord& r : parked) {
        EXPECT_TRUE(stands.insert(r.stand).second) << r.stand;
        EXPECT_GE(r.slot, previousAge);
        EXPECT_LE(r.slot, 47);
        previousAge = r.slot;
        hexByStand[r.stand] = r.hexid;
    }
    EXPECT_EQ(hexByStand["EGLL_563"], 0x406f73);
    EXPECT_EQ(hexByStand["EGLL_409"], 0x75044a);
    EXPECT_EQ(hexByStand["EGLL_301"], 0x7c4927);
    EXPECT_EQ(parked.front().slot, 0);
}

} // namespace
} // namespace jvt
