/*
 * Tests the parser that turns one live traffic record, a JSON array read by position, into a typed
 * record or a reason for dropping it. Most cases change a few entries of one good record and
 * compare the drop reason, then the parsed values. Further tests run recorded replies through the
 * same parser with exact counts, and randomly damaged copies of them to check what holds for
 * whatever is kept. The parse context supplies user position, range and park airport, so the same
 * record can be kept in one context and dropped in another.
 */
#include "feed/live_record.h"

#include "feed_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <random>

namespace jvt {
namespace {

using test::g_eddlLat;
using test::g_eddlLon;

// One degree in radians, pi / 180. The parser gives heading and roll in radians but leaves track
// in degrees.
constexpr double lf_deg = 0.017453292519943295;

// An airborne A320 near Dusseldorf, every field the parser reads present.
Json lf_baseRecord()
{
    // The cases below edit entries by index: 0 hex id, 1 latitude, 2 longitude, 3 track, 4
    // barometric altitude, 5 speed, 7 source, 8 type, 9 registration, 10 time, 11 origin, 12
    // destination, 13 callsign, 15 vertical rate, 17 kind of report, 18 geometric altitude, 20
    // true airspeed, 23 roll, 25 heading and 28 category. There are 29 entries, so a shifted one
    // changes the meaning of those after it.
    return Json::parse(R"(["3c6469",51.3,6.8,46.7,5000,250,"1051","X","A320","D-AICI",1724521883.32,"PMI","DUS",
        "CFG2PL",0,-1248,"DE1517","X_adsb_icao",5100,263,310,0.47,0.03,5.0,44.8,47.95,-1216,"null","A3"])");
}

// The plain context has no park airport, so an aircraft on the ground is dropped as groundAway
// under it.
LiveParseContext lf_context()
{
    LiveParseContext c;
    c.userPosition = {g_eddlLat, g_eddlLon};
    c.rangeNm = 40;
    return c;
}

// Adds the park airport at the user's position. Without an elevation the height above the airport
// is unknown, and the ground cases then rest on speed alone.
LiveParseContext lf_atParkAirport(std::optional<double> elevation = std::nullopt)
{
    LiveParseContext c = lf_context();
    c.parkAirportCode = "EDDL";
    c.parkAirportPosition = {g_eddlLat, g_eddlLon};
    c.parkAirportAltitude = 147;
    c.airportElevation = elevation;
    return c;
}

// One row of the table: change edits a fresh copy of the base record, and context is a function so
// that each row can build its own. Check may stay empty when the drop reason says enough.
struct Case {
    const char* name;
    std::function<void(Json&)> change;
    LiveDrop drop;
    std::function<void(const LiveTrafficRecord&)> check = nullptr;
    std::function<LiveParseContext()> context = lf_context;
};

TEST(LiveRecord, StepsAndFilters)
{
    // Several rows sit on either side of a limit. Hex id 2710 is 10000 in decimal and is refused,
    // while ffffff, the largest 24-bit value, is kept. With the airport at 100 ft, an altitude of
    // 150 at 100 kt is 50 ft up and airborne, but 140 is on the ground, and so is 200 at only 40
    // kt. At QNH 1023 the altitude rises by 10 times 30 ft, from 5000 to 5300.
    const Case cases[] = {
        {"kept as it is", [](Json&) {}, LiveDrop::none,
         [](const LiveTrafficRecord& r) {
             EXPECT_EQ(r.hexid, 0x3c6469);
             EXPECT_EQ(r.identity.callsign, "CFG2PL");
             EXPECT_EQ(r.identity.registration, "D-AICI");
             EXPECT_EQ(r.identity.type, "A320");
             EXPECT_EQ(r.identity.origin, "PMI");
             EXPECT_EQ(r.identity.destination, "DUS");
             // The parser leaves the airline empty even though the callsign begins with three
             // letters; the loop below presets OLD to prove that it is cleared.
             EXPECT_TRUE(r.identity.airline.empty());
             EXPECT_DOUBLE_EQ(r.altitude, 5000);
             EXPECT_TRUE(r.airborne);
             EXPECT_NEAR(r.heading, 47.95 * lf_deg, 1e-12);
             EXPECT_TRUE(r.headingValid && r.headingValid2);
             // The sign is reversed on the way in: a reported roll of 5 becomes -5 degrees. The
             // rows with -1 and 0 show that those values count as no roll.
             EXPECT_NEAR(r.roll, -5.0 * lf_deg, 1e-12);
             EXPECT_TRUE(r.rollValid);
             EXPECT_DOUBLE_EQ(r.trueAirspeed, 310);
             EXPECT_DOUBLE_EQ(r.verticalRate, -1248);
             EXPECT_DOUBLE_EQ(r.track, 46.7);
             EXPECT_DOUBLE_EQ(r.time, 1724521883.32);
         }},
        {"no registration, source F", [](Json& j) { j[9] = ""; j[7] = "F"; }, LiveDrop::noRegistration},
        {"no registration, source G", [](Json& j) { j[9] = "null"; j[7] = "G"; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_EQ(r.identity.registration, ""); }},
        {"registration of 13", [](Json& j) { j[9] = "ABCDEFGHIJKLM"; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_EQ(r.identity.registration, ""); }},
        {"type ZZZZ", [](Json& j) { j[8] = "ZZZZ"; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_EQ(r.identity.type, ""); }},
        {"category A3 with GLID", [](Json& j) { j[8] = "GLID"; }, LiveDrop::unwantedKind},
        {"no category with GLID", [](Json& j) { j[8] = "GLID"; j[28] = ""; }, LiveDrop::none},
        {"five letter type", [](Json& j) { j[8] = "ASW20"; j[28] = "A1"; }, LiveDrop::unwantedKind},
        {"category B2", [](Json& j) { j[28] = "B2"; }, LiveDrop::unwantedKind},
        {"latitude as a whole number", [](Json& j) { j[1] = 51; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_DOUBLE_EQ(r.latitude, 51.0); }},
        {"latitude null", [](Json& j) { j[1] = nullptr; j[2] = 0.01; }, LiveDrop::badPosition},
        {"latitude outside the world", [](Json& j) { j[1] = 95.5; }, LiveDrop::badPosition},
        {"out of range", [](Json& j) { j[1] = 48.0; }, LiveDrop::outOfRange},
        {"heading 0 makes track 360", [](Json& j) { j[25] = 0; j[3] = 0; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) {
             // Zero is turned into a full circle for both values, 2 pi for the heading and 360 for
             // the track, so north has one form.
             EXPECT_DOUBLE_EQ(r.heading, 2 * std::numbers::pi);
             EXPECT_TRUE(r.headingValid);
             EXPECT_DOUBLE_EQ(r.track, 360.0);
         }},
        {"heading 360.5", [](Json& j) { j[25] = 360.5; }, LiveDrop::badHeading},
        {"heading without adsb_icao", [](Json& j) { j[17] = "X_mlat"; j[25] = 500; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_FALSE(r.headingValid); }},
        {"hex id 10000", [](Json& j) { j[0] = "2710"; }, LiveDrop::badHexId},
        {"hex id empty", [](Json& j) { j[0] = ""; }, LiveDrop::badHexId},
        {"hex id not hexadecimal", [](Json& j) { j[0] = "~3c6469"; }, LiveDrop::badHexId},
        {"hex id above 24 bits", [](Json& j) { j[0] = "1000000"; }, LiveDrop::badHexId},
        {"hex id with the sign bit", [](Json& j) { j[0] = "80000000"; }, LiveDrop::badHexId},
        {"hex id of 24 bits", [](Json& j) { j[0] = "ffffff"; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_EQ(r.hexid, 0xffffff); }},
        {"neither registration nor callsign", [](Json& j) { j[9] = "null"; j[13] = "null"; }, LiveDrop::noIdentity},
        {"5000 ft at QNH 1023", [](Json&) {}, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_DOUBLE_EQ(r.altitude, 5300); },
         [] { LiveParseContext c = lf_context(); c.qnh = 1023; return c; }},
        {"barometric null, geometric used", [](Json& j) { j[4] = "null"; j[18] = 3000; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_DOUBLE_EQ(r.altitude, 3000); }},
        {"50 ft above the airport at 100 kt", [](Json& j) { j[4] = 150; j[5] = 100; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_TRUE(r.airborne); }, [] { return lf_atParkAirport(100.0); }},
        {"40 ft above the airport at 100 kt", [](Json& j) { j[4] = 140; j[5] = 100; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_FALSE(r.airborne); EXPECT_EQ(r.altitude, 0); },
         [] { return lf_atParkAirport(100.0); }},
        {"100 ft above the airport at 40 kt", [](Json& j) { j[4] = 200; j[5] = 40; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_FALSE(r.airborne); }, [] { return lf_atParkAirport(100.0); }},
        {"30 kt is on the ground", [](Json& j) { j[5] = 30; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_EQ(r.altitude, 0); EXPECT_FALSE(r.rollValid); },
         [] { return lf_atParkAirport(); }},
        {"ground without a park airport", [](Json& j) { j[5] = 10; }, LiveDrop::groundAway},
        {"ground far from the park airport", [](Json& j) { j[5] = 10; j[1] = 51.5; }, LiveDrop::groundAway,
         nullptr, [] { return lf_atParkAirport(); }},
        {"too high above the park airport", [](Json&) {}, LiveDrop::tooHigh, nullptr,
         [] { LiveParseContext c = lf_atParkAirport(); c.autoRangeTenNm = true; c.parkAirportLoaded = true; return c; }},
        {"roll -1", [](Json& j) { j[23] = -1; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_FALSE(r.rollValid); }},
        {"roll 0", [](Json& j) { j[23] = 0; }, LiveDrop::none, [](const LiveTrafficRecord& r) { EXPECT_FALSE(r.rollValid); }},
        {"roll 10", [](Json& j) { j[23] = 10; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_NEAR(r.roll, -10 * lf_deg, 1e-12); }},
        {"TAS missing at 15000 ft", [](Json& j) { j[20] = nullptr; j[4] = 15000; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_DOUBLE_EQ(r.trueAirspeed, 350); }},
        {"TAS missing at 2000 ft", [](Json& j) { j[20] = nullptr; j[4] = 2000; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_DOUBLE_EQ(r.trueAirspeed, 180); }},
        {"TAS -1 at 9000 ft", [](Json& j) { j[20] = -1; j[4] = 9000; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_DOUBLE_EQ(r.trueAirspeed, 250); }},
        {"tow callsign", [](Json& j) { j[13] = "TOW 12"; }, LiveDrop::callsignRejected},
        {"TOW without blank", [](Json& j) { j[13] = "TOW12"; }, LiveDrop::none},
        {"radar test target", [](Json& j) { j[13] = "ERARMTR0"; }, LiveDrop::callsignRejected},
        {"callsign with @", [](Json& j) { j[13] = "AB@C"; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_EQ(r.identity.callsign, ""); }},
        {"blocked callsign", [](Json&) {}, LiveDrop::blocked, nullptr,
         [] { LiveParseContext c = lf_context(); c.blockCallsign = "CFG2PL"; return c; }},
        {"time as a whole number", [](Json& j) { j[10] = 1724521871; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_DOUBLE_EQ(r.time, 1724521871.0); }},
        {"time 1e300 counts as none", [](Json& j) { j[10] = 1e300; }, LiveDrop::none,
         [](const LiveTrafficRecord& r) { EXPECT_EQ(r.time, 0.0); }},
        {"time -inf on a dropped record counts as none", [](Json& j) { j[10] = -1e300; j[0] = ""; }, LiveDrop::badHexId},
        {"short record", [](Json& j) { j.erase(j.begin() + 14, j.end()); }, LiveDrop::none,
         [](const LiveTrafficRecord& r) {
             EXPECT_FALSE(r.headingValid);
             // A missing or negative airspeed is replaced by one that depends on altitude; the
             // rows show 180 at 2000 ft, 220 at 5000, 250 at 9000 and 350 at 15000.
             EXPECT_DOUBLE_EQ(r.trueAirspeed, 220);   // 5000 ft
             EXPECT_DOUBLE_EQ(r.verticalRate, 0);
         }},
    };
    for (const Case& c : cases) {
        // Each row starts from a new base record, so edits do not add up from row to row.
        Json record = lf_baseRecord();
        c.change(record);
        LiveTrafficRecord out;
        out.identity.airline = "OLD";   // nothing of a previous record survives
        const LiveParseResult result = test::parseLive(record, c.context(), out);
        EXPECT_EQ(result.drop, c.drop) << c.name << ": " << gf_liveDropName(result.drop);
        // The time is returned for dropped records too, and it must match the one in the record.
        // The rows with 1e300 and -1e300 make sure that an absurd time does not get through, not
        // even beside a drop.
        EXPECT_DOUBLE_EQ(result.time, out.time) << c.name;
        EXPECT_TRUE(gf_isSaneRecordTime(result.time)) << c.name;
        // Values are looked at just for kept records; after a drop the record may be filled only
        // in part.
        if (c.check && result.drop == LiveDrop::none) {
            SCOPED_TRACE(c.name);
            c.check(out);
        }
    }
}

TEST(LiveRecord, NotAnArrayThrows)
{
    LiveTrafficRecord out;
    // A record that is no array is an exception, not a drop reason, so callers have to be ready
    // for both.
    EXPECT_THROW(test::parseLive(Json::parse(R"({"a":1})"), lf_context(), out), std::runtime_error);
    EXPECT_THROW(test::parseLive(Json("x"), lf_context(), out), std::runtime_error);
}

TEST(LiveRecord, BlockedCallsignAnnouncedOnceThenReleased)
{
    // The state remembers which callsign was announced, so repeating the same one stays silent.
    // When the option changes, the first step releases the old callsign and the second announces
    // the new one; a caller that steps just once after a change has not yet announced it.
    BlockedCallsignState state;
    BlockStep s = gf_blockedCallsignStep(state, "KLM56A");
    EXPECT_EQ(s.action, BlockAction::announce);
    EXPECT_EQ(s.callsign, "KLM56A");
    EXPECT_EQ(gf_blockedCallsignStep(state, "KLM56A").action, BlockAction::none);
    s = gf_blockedCallsignStep(state, "EXS93G");   // the option changed
    EXPECT_EQ(s.action, BlockAction::noLongerBlocked);
    EXPECT_EQ(s.callsign, "KLM56A");
    s = gf_blockedCallsignStep(state, "EXS93G");
    EXPECT_EQ(s.action, BlockAction::announce);
    EXPECT_EQ(s.callsign, "EXS93G");
}

TEST(LiveRecord, HexIds)
{
    // This function accepts the full 32 bits; the narrower range, above 10000 and up to 24 bits,
    // is enforced by the record parser. Nine digits overflow and are refused, as are blanks, a 0x
    // prefix and empty text.
    EXPECT_EQ(gf_parseHexId("48548e"), 0x48548eu);
    EXPECT_EQ(gf_parseHexId("FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_FALSE(gf_parseHexId("100000000"));
    EXPECT_FALSE(gf_parseHexId("12 4"));
    EXPECT_FALSE(gf_parseHexId("0x12"));
    EXPECT_FALSE(gf_parseHexId(""));
}

// ---- the real replies ----------------------------------------------------------

std::map<std::string, LiveDrop> lf_parseAll(const Json& records, const LiveParseContext& context,
                                            std::vector<LiveTrafficRecord>* kept = nullptr)
{
    // Results are keyed by the record's name in the reply, so a failure can be traced to one
    // aircraft. A caller that wants the parsed records as well passes a vector, which receives the
    // kept ones.
    std::map<std::string, LiveDrop> drops;
    for (const auto& [key, value] : records.items()) {
        // A new record for each entry, so that no value can carry over from the aircraft before.
        LiveTrafficRecord out;
        drops[key] = test::parseLive(value, context, out).drop;
        if (kept != nullptr && drops[key] == LiveDrop::none)
            kept->push_back(out);
    }
    return drops;
}

TEST(LiveRecord, RealLiveReply)
{
    const Json reply = test::readJsonFile(test::realdataDir() / "realtraffic" / "traffic.json");
    std::vector<LiveTrafficRecord> kept;
    const auto drops = lf_parseAll(reply["data"], lf_atParkAirport(), &kept);
    ASSERT_EQ(drops.size(), 18u);
    // Kept but for the glider (5-letter type, category given as the text
    // "null") and the aircraft on the ground at Dortmund, 20 nm from the park
    // airport. Whole-number report times (4ba8c3) are read as they stand.
    std::map<std::string, LiveDrop> expected;
    // Each key found is first expected to be kept, then the exceptions are overwritten. The four
    // exceptions leave 14 of the 18 records, which the size check below confirms.
    for (const auto& [key, drop] : drops)
        expected[key] = LiveDrop::none;
    expected["4d2527"] = LiveDrop::groundAway;
    expected["ff0231"] = LiveDrop::unwantedKind;
    expected["ff19d5"] = LiveDrop::unwantedKind;
    expected["ff1c74"] = LiveDrop::unwantedKind;
    for (const auto& [key, drop] : drops)
        EXPECT_EQ(drop, expected[key]) << key << ": " << gf_liveDropName(drop);
    ASSERT_EQ(kept.size(), 14u);
    // Looking records up by hex id keeps the checks independent of their order in the reply; at()
    // throws if the aircraft was not kept.
    std::map<int, LiveTrafficRecord> byHex;
    for (const LiveTrafficRecord& r : kept) byHex[r.hexid] = r;
    const LiveTrafficRecord& tcjfc = byHex.at(0x4ba8c3);
    EXPECT_DOUBLE_EQ(tcjfc.time, 1724517608.0);
    // On the ground and kept nevertheless, because the context has a park airport near enough; the
    // aircraft at Dortmund fails that same test.
    EXPECT_FALSE(tcjfc.airborne);
    const LiveTrafficRecord& a388 = byHex.at(0x896456);
    EXPECT_TRUE(a388.airborne);
    EXPECT_DOUBLE_EQ(a388.altitude, 25825);
    EXPECT_TRUE(a388.headingValid);   // "X_adsb_icao"
    EXPECT_NEAR(a388.heading, 142.58 * lf_deg, 1e-12);
    // The airline is empty at this stage, so its three blanks and the two separators make five
    // blanks before the type.
    EXPECT_EQ(a388.identity.describeLong(), "UAE31V   A6-EUA   AMS->DXB     A388");
    const LiveTrafficRecord& c172 = byHex.at(0x3d37cd);
    EXPECT_FALSE(c172.headingValid);  // "X_mlat"
    EXPECT_TRUE(c172.identity.origin.empty());   // "null"
    EXPECT_DOUBLE_EQ(c172.trueAirspeed, 180);    // null at 1000 ft
}

TEST(LiveRecord, RealBufferedReply)
{
    const Json reply = test::readJsonFile(test::realdataDir() / "realtraffic" / "traffic-buffered.json");
    const Json& data = reply["data"];
    // Confirms that buffer_3 is the highest buffer in this recording; a further one would
    // otherwise go unnoticed by the loop below.
    ASSERT_FALSE(data.contains("buffer_4"));
    int total = 0, keptCount = 0;
    for (const char* name : {"buffer_3", "buffer_2", "buffer_1", "buffer_0"}) {
        ASSERT_TRUE(data.contains(name)) << name;
        std::vector<LiveTrafficRecord> kept;
        const auto drops = lf_parseAll(data[name], lf_atParkAirport(), &kept);
        for (const auto& [key, drop] : drops) {
            ++total;
            // On the ground away from the park airport: the B738 at Dortmund
            // and the FLARM-reported C206 at 15 kt (registration "null").
            const LiveDrop want = (key == "48c12d" || key == "ff27ed") ? LiveDrop::groundAway : LiveDrop::none;
            EXPECT_EQ(drop, want) << name << " " << key << ": " << gf_liveDropName(drop);
        }
        keptCount += static_cast<int>(kept.size());
        for (const LiveTrafficRecord& r : kept) {
            EXPECT_GT(r.time, 1724521800.0) << name << " " << r.hexid;
            EXPECT_GT(r.hexid, 10000);
        }
    }
    // The totals count an aircraft once per buffer. The two grounded ones are dropped in all four
    // buffers, 8 records, which leaves 27 of 35.
    EXPECT_EQ(total, 35);
    EXPECT_EQ(keptCount, 27);
}

// Mutated real records never crash the parser: it keeps, drops or throws a
// std::exception (logged by the reader), nothing else.
TEST(LiveRecord, FuzzedRealRecords)
{
    const Json reply = test::readJsonFile(test::realdataDir() / "realtraffic" / "traffic.json");
    std::vector<Json> seeds;
    for (const auto& [key, value] : reply["data"].items()) seeds.push_back(value);
    // Values chosen to upset a parser that expects a certain type or range: wrong types, the text
    // "null", huge numbers, integers at the limits of 32 bits and a heading just above 360.
    const Json replacements[] = {nullptr, "null", "", 0, -1, 1e308, -1e308, "ZZZZZZZZZZZZZZZZ", true,
                                 Json::array(), Json::object(), 4294967295u, -2147483648LL, 360.0001, "@@@@"};
    // The fixed seed makes each run produce the same records, so a failure can be repeated. Adding
    // or reordering calls to random changes all later records.
    std::mt19937 random(12345);
    const LiveParseContext contexts[] = {lf_context(), lf_atParkAirport(100.0)};
    int kept = 0, thrown = 0;
    for (int i = 0; i < 20000; ++i) {
        Json record = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 4) {
            // The index reaches up to 28 even if earlier edits have shortened the array, so this
            // relies on Json growing it when written past the end.
            case 0: record[random() % 29] = replacements[random() % std::size(replacements)]; break;
            // Erasing moves all later entries one place forward, so the parser meets values of the
            // wrong kind at many positions at once. The check for an empty array avoids a
            // remainder by zero.
            case 1: if (!record.empty()) record.erase(record.begin() + static_cast<long>(random() % record.size())); break;
            case 2: record.push_back(replacements[random() % std::size(replacements)]); break;
            // The cast to int comes before the subtraction, because the generator's type is
            // unsigned and would wrap. The results lie between about -14286 and 14286.
            default: record[random() % 29] = static_cast<double>(static_cast<int>(random() % 200000) - 100000) / 7.0; break;
            }
        }
        // Now and then the whole record is replaced, mostly by something that is no array. This
        // happens 21 times, from i = 0 to i = 19940, and exercises the exception path.
        if (i % 997 == 0) record = replacements[random() % std::size(replacements)];
        LiveTrafficRecord out;
        try {
            // Even and odd rounds use different contexts, so damaged records pass through the code
            // both with and without a park airport.
            if (test::parseLive(record, contexts[i % 2], out).drop == LiveDrop::none) {
                ++kept;
                // These hold for any kept record, whatever the input. A latitude that is not a
                // number fails the range check too, since comparisons with it are false.
                ASSERT_GT(out.hexid, 10000);
                ASSERT_TRUE(out.latitude >= -90 && out.latitude <= 90);
                ASSERT_GE(out.altitude, 0);
            }
        } catch (const std::exception&) {
            ++thrown;
        }
    }
    // Both outcomes must have occurred; otherwise the loop could pass without having checked a
    // single kept record or a single exception.
    EXPECT_GT(kept, 0);
    EXPECT_GT(thrown, 0);
}

} // namespace
} // namespace jvt
