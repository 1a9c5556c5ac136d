// The traffic replies read in place give exactly what the tree of the whole
// reply gave, record by record, on every real reply; and the in-place reader
// keeps the rules of the tree reads (any number, null, kinds, status).
#include "feed/live_record.h"
#include "feed/parked_record.h"
#include "frame/util/week_time.h"

#include "feed_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace jvt {
namespace {

// The tuple holds references to the record's members, so it must not outlive the record. Comparing
// two of them is exact, doubles included: both ways of reading must give the same bits of a
// number's value, not merely a close one. A field added to the record is compared only once it is
// listed here.
auto lf_tied(const LiveTrafficRecord& r)
{
    const AircraftIdentity& i = r.identity;
    return std::tie(i.airline, i.type, i.origin, i.destination, i.callsign, i.registration, r.latitude, r.longitude,
                    r.roll, r.rollValid, r.heading, r.headingValid, r.altitude, r.groundSpeed, r.track,
                    r.verticalRate, r.trueAirspeed, r.airborne, r.headingValid2, r.time, r.hexid);
}

// The parked counterpart, which adds the flag, slot and stand that matter for parked aircraft.
auto lf_tied(const ParkedTrafficRecord& r)
{
    const AircraftIdentity& i = r.identity;
    return std::tie(i.airline, i.type, i.callsign, i.registration, i.flag, r.latitude, r.longitude, r.hexid, r.slot,
                    r.stand);
}

// Verdict and record are kept together because the record is compared even when it was dropped:
// both paths must have filled in the same fields before they gave up.
struct LiveOutcome {
    LiveDrop drop;
    LiveTrafficRecord record;
};

// Both paths get a context built anew for each record, so neither the order of the records nor an
// earlier one can influence a result. User and park airport share one position.
LiveParseContext lf_context()
{
    LiveParseContext c;
    c.userPosition = {test::g_eddlLat, test::g_eddlLon};
    c.rangeNm = 100;
    c.parkAirportCode = "EDDL";
    c.parkAirportPosition = {test::g_eddlLat, test::g_eddlLon};
    c.parkAirportAltitude = 147;
    return c;
}

// The reference side: the whole reply is already a tree, and each record is parsed from its node.
std::map<std::string, LiveOutcome> lf_liveByTree(const Json& records)
{
    std::map<std::string, LiveOutcome> out;
    for (const auto& [key, value] : records.items()) {
        LiveOutcome o;
        o.drop = test::parseLive(value, lf_context(), o.record).drop;
        out[key] = o;
    }
    return out;
}

// A null buffer means that the records lie directly in "data"; a name selects the object of that
// name inside "data". The key arrives as a view and is copied into a string the map owns.
std::map<std::string, LiveOutcome> lf_liveInPlace(TrafficReply& reply, const char* buffer)
{
    std::map<std::string, LiveOutcome> out;
    reply.forEachRecord(buffer, [&](std::string_view key, const RecordFields& fields) {
        LiveOutcome o;
        o.drop = gf_parseLiveRecord(fields, lf_context(), o.record).drop;
        out[std::string(key)] = o;
    });
    return out;
}

void lf_expectSame(const std::map<std::string, LiveOutcome>& tree, const std::map<std::string, LiveOutcome>& inPlace)
{
    // A failed ASSERT leaves this helper only, and the calling test goes on. Equal sizes together
    // with finding every tree key below prove that the key sets are the same; at() throws if one
    // is missing.
    ASSERT_EQ(tree.size(), inPlace.size());
    for (const auto& [key, o] : tree) {
        const LiveOutcome& p = inPlace.at(key);
        EXPECT_EQ(o.drop, p.drop) << key;
        EXPECT_TRUE(lf_tied(o.record) == lf_tied(p.record)) << key;
    }
}

TEST(ReplyPaths, LiveAndBufferedRealRepliesReadTheSame)
{
    {
        // In this reply the records lie directly in "data", hence the null buffer name.
        const std::string text = test::readFile(test::realdataDir() / "realtraffic" / "traffic.json");
        TrafficReply reply;
        reply.read(text);
        EXPECT_EQ(reply.status(), 200);
        EXPECT_EQ(reply.intMember("rrl"), gf_jsonInt(gf_jsonMember(Json::parse(text), "rrl")));
        EXPECT_FALSE(reply.dataEmpty());
        lf_expectSame(lf_liveByTree(Json::parse(text)["data"]), lf_liveInPlace(reply, nullptr));
    }
    const std::string text = test::readFile(test::realdataDir() / "realtraffic" / "traffic-buffered.json");
    const Json tree = Json::parse(text);
    TrafficReply reply;
    reply.read(text);
    EXPECT_EQ(reply.status(), 200);
    for (const char* name : {"buffer_4", "buffer_3", "buffer_2", "buffer_1", "buffer_0"}) {
        SCOPED_TRACE(name);
        // A buffer the reply lacks gives a null pointer here, and the in-place reader is then
        // expected to hand out no records instead of throwing.
        const Json* buffer = gf_jsonMember(tree["data"], name);
        lf_expectSame(buffer != nullptr ? lf_liveByTree(*buffer) : std::map<std::string, LiveOutcome>{},
                      lf_liveInPlace(reply, name));
    }
}

TEST(ReplyPaths, ParkedRealReplyReadsTheSame)
{
    const std::string text = test::readFile(test::realdataDir() / "realtraffic" / "traffic-parked.json");
    ParkedParseContext context;
    // With all three switches on, no record is lost to these categories, so more of them are
    // compared in full.
    context.helicopters = context.lightAircraft = context.highPerfAircraft = true;
    std::map<std::string, std::pair<ParkedDrop, ParkedTrafficRecord>> tree, inPlace;
    std::vector<ParkedTrafficRecord> inReplyOrder;
    const Json whole = Json::parse(text);
    for (const auto& [key, value] : whole["data"].items()) {
        // The names bind to the pair inside the map, so the parser writes straight into the entry.
        // If it throws, the fields set up to then stay and are compared too.
        auto& [drop, record] = tree[key];
        try {
            drop = test::parseParked(key, value, context, record);
        } catch (const std::runtime_error&) {
            // A throw is noted as badHexId on both sides, just to have one value to compare: a
            // record that throws on one path must not be kept on the other.
            drop = ParkedDrop::badHexId;
        }
    }
    TrafficReply reply;
    reply.read(text);
    reply.forEachRecord(nullptr, [&](std::string_view key, const RecordFields& fields) {
        auto& [drop, record] = inPlace[std::string(key)];
        try {
            drop = gf_parseParkedRecord(key, fields, context, record);
        } catch (const std::runtime_error&) {
            drop = ParkedDrop::badHexId;
        }
        // Collected in the order of the text, while the maps sort by key; the clean-up is later
        // given both orders.
        if (drop == ParkedDrop::none)
            inReplyOrder.push_back(record);
    });
    ASSERT_EQ(tree.size(), 95u);
    ASSERT_EQ(inPlace.size(), tree.size());
    for (const auto& [key, t] : tree) {
        EXPECT_EQ(t.first, inPlace.at(key).first) << key;
        EXPECT_TRUE(lf_tied(t.second) == lf_tied(inPlace.at(key).second)) << key;
    }
    // The clean-up keeps the same aircraft whether the records come in the
    // reply's order or sorted by hex id, as the tree had them.
    std::vector<ParkedTrafficRecord> inKeyOrder;
    for (const auto& [key, t] : tree)
        if (t.first == ParkedDrop::none)
            inKeyOrder.push_back(t.second);
    // The time of the reply, 20:14:20 UTC, which is slot 40.
    const int now = gf_halfHourOf(1725135260);
    gf_finishParked(inKeyOrder, now, 47, false);
    gf_finishParked(inReplyOrder, now, 47, false);
    ASSERT_EQ(inKeyOrder.size(), inReplyOrder.size());
    // Keyed by hex id, so that the order of the two lists does not enter the comparison, only
    // which aircraft stayed and where.
    std::map<int, std::string> a, b;
    for (const ParkedTrafficRecord& r : inKeyOrder) a[r.hexid] = r.stand;
    for (const ParkedTrafficRecord& r : inReplyOrder) b[r.hexid] = r.stand;
    EXPECT_EQ(a, b);
}

// A status counts only as a whole number that fits an int: the text "200", 200.0 and 4294967296,
// which is 2 to the 32nd, all read as none. Data that is missing, null, {} or [] is empty, and so
// is a reply that is no object at all; none of these throw.
TEST(ReplyPaths, InPlaceReadingKeepsTheRulesOfTheTree)
{
    struct Case {
        const char* reply;
        std::optional<int> status;
        bool dataEmpty;
    } cases[] = {
        {R"({"status":200,"data":{}})", 200, true},
        {R"({"status":"200","data":null})", std::nullopt, true},
        {R"({"status":200.0,"data":[]})", std::nullopt, true},
        {R"({"status":4294967296})", std::nullopt, true},
        {R"([1,2])", std::nullopt, true},
        {R"({"data":{"a":[1]},"status":406,"message":"slow down"})", 406, false},
    };
    for (const Case& c : cases) {
        TrafficReply reply;
        reply.read(c.reply);
        EXPECT_EQ(reply.status(), c.status) << c.reply;
        EXPECT_EQ(reply.dataEmpty(), c.dataEmpty) << c.reply;
    }
    TrafficReply reply;
    reply.read(R"({"data":{"a":[1,2.5,"3",null,"null",true,[[1]],{"x":1},-7],"b":{},"c":null},"message":"m"})");
    // The message stands after the data in the text and is asked for first, so a look-up must not
    // use up what it passes over.
    EXPECT_EQ(reply.message(), "m");
    std::vector<std::string> seen;
    reply.forEachRecord(nullptr, [&](std::string_view key, const RecordFields& f) {
        seen.emplace_back(key);
        if (key == "a") {
            // The nine elements cover each kind of value. A wrong kind or an index past the end
            // gives no number, and a value that is no text gives an empty text, so a record parser
            // can ask without checking first.
            EXPECT_TRUE(f.isArray());
            EXPECT_EQ(f.size(), 9u);
            EXPECT_EQ(f.number(0), 1.0);
            EXPECT_EQ(f.number(1), 2.5);
            EXPECT_EQ(f.number(2), std::nullopt);   // a text is no number
            EXPECT_EQ(f.text(2), "3");
            EXPECT_EQ(f.number(3), std::nullopt);
            EXPECT_EQ(f.number(4), std::nullopt);
            EXPECT_EQ(f.text(5), "");
            EXPECT_EQ(f.number(8), -7.0);           // after nested values, skipped
            EXPECT_EQ(f.number(9), std::nullopt);   // past the end
        } else {
            // A member of "data" that is no array is still handed out; it is for the callback to
            // look at its kind.
            EXPECT_FALSE(f.isArray());
            EXPECT_TRUE(f.isEmpty());
            EXPECT_STREQ(f.kindName(), key == "b" ? "object" : "null");
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));   // the reply's order

    // Malformed and wrongly shaped replies throw, naming no content.
    for (const char* bad : {R"({"status":200,"data":{"a":[1,)", R"({"status":200,"data":[1]})",
                            R"({"status":200,"data":"text"})"}) {
        TrafficReply r;
        EXPECT_THROW(
            {
                r.read(bad);
                r.forEachRecord(nullptr, [](std::string_view, const RecordFields&) {});
            },
            std::runtime_error)
            << bad;
    }
}

// A reply is read whole before it is asked; one that turns out malformed or
// oddly shaped is still answered as far as it reads, in the order asked:
// the buffers before the fault are handed out, then the fault is thrown.
TEST(ReplyPaths, AMalformedReplyIsAnsweredAsFarAsItReads)
{
    // Usable only where no throw is expected, since the keys gathered so far are lost with the
    // vector.
    const auto keysOf = [](TrafficReply& reply, const char* buffer) {
        std::vector<std::string> keys;
        reply.forEachRecord(buffer, [&](std::string_view key, const RecordFields&) { keys.emplace_back(key); });
        return keys;
    };
    using Keys = std::vector<std::string>;
    TrafficReply reply;
    // The number 1.2.3 in record "b" is the fault. Everything after it, "c", buffer_1, the status
    // and the rate limit, is well formed.
    reply.read(R"({"data":{"buffer_0":{"a":[1],"b":[1.2.3],"c":[3]},"buffer_1":{"d":[2]}},"status":200,"rrl":2000})");
    EXPECT_EQ(reply.status(), 200);
    EXPECT_EQ(reply.intMember("rrl"), 2000);
    // buffer_1 lies behind the fault and is still handed out when asked for first.
    EXPECT_EQ(keysOf(reply, "buffer_1"), Keys{"d"});
    Keys seen;
    // The list lives outside the call so that it survives the throw: "a" was delivered, "b"
    // throws, and "c" is not reached.
    EXPECT_THROW(reply.forEachRecord("buffer_0", [&](std::string_view key, const RecordFields&) { seen.emplace_back(key); }),
                 std::runtime_error);
    EXPECT_EQ(seen, Keys{"a"});

    // A name twice at the top: each look-up goes on from where the last one
    // stopped, so the data after "status" is the one read.
    reply.read(R"({"data":{"a":[1]},"rrl":5,"status":200,"data":{"b":[2]}})");
    EXPECT_EQ(reply.status(), 200);
    // This look-up starts after "status", wraps round to the front and stops at "rrl". The next
    // one, for the data, goes on from there and meets the second "data" before the first.
    EXPECT_EQ(reply.intMember("rrl"), 5);
    EXPECT_EQ(keysOf(reply, nullptr), Keys{"b"});

    // The same reply well formed is read whole, and asked in any order.
    reply.read(R"({"data":{"buffer_0":{"a":[1],"b":[1.5],"c":[3]},"buffer_1":{"d":[2]}},"status":200,"rrl":2000})");
    EXPECT_EQ(keysOf(reply, "buffer_1"), Keys{"d"});
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(keysOf(reply, "buffer_0"), (Keys{"a", "b", "c"}));
    EXPECT_EQ(keysOf(reply, "buffer_1"), Keys{"d"});
    // Without a buffer name the members of "data" themselves are the records, so a buffered reply
    // yields its buffer names.
    EXPECT_EQ(keysOf(reply, nullptr), (Keys{"buffer_0", "buffer_1"}));
    EXPECT_EQ(reply.intMember("rrl"), 2000);
    EXPECT_EQ(reply.status(), 200);
}

} // namespace
} // namespace jvt
