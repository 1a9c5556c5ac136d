// The traffic pass: due passes, matching and thinning of reports, the
// admission of new aircraft, the buffer drain, the creation and removal
// pacing, MAX_LIVE and the initial bearing.
#include "live_traffic_fixture.h"

#include "simlink/sim_event_handling.h"
#include "simlink/sim_events.h"
#include "stands/static_parking.h"

#include <algorithm>
#include <functional>
#include <numbers>

namespace jvt::test {
namespace {

class TrafficPassTest : public LiveTrafficTest {
protected:
    static void takeIn(const LiveTrafficRecord& r) { gf_takeInRecord(r); }
    static std::size_t trackSize() { return g_liveAircraft.empty() ? 0 : g_liveAircraft.front().track.size(); }
    // The park airport at the reports' place, 150 ft high (cleared with the traffic).
    static void parkAt150Ft()
    {
        Airport park;
        park.code = "EDDL";
        park.latitude = 51.0;
        park.longitude = 6.0;
        park.altitude = 150;
        gf_setParkAirport(park);
    }
};

TEST_F(TrafficPassTest, DuePassesSpreadAroundTheMedianInTenthsOfASecond)
{
    std::vector<LiveTrafficRecord> batch(3);
    batch[0].time = 100.0;
    batch[1].time = 99.65;    // 0.35 s older: trunc(-3.5) = -3
    batch[2].time = 100.05;   // 0.05 s newer: the same pass
    gf_stampDuePasses(batch, 0, 700);
    EXPECT_EQ(batch[0].duePass, 700);
    EXPECT_EQ(batch[1].duePass, 670);
    EXPECT_EQ(batch[2].duePass, 700);
    std::vector<LiveTrafficRecord> one(1);
    one[0].time = 5;
    gf_stampDuePasses(one, 6, 700);
    EXPECT_EQ(one[0].duePass, 1300);
}

struct ThinCase {
    const char* name;
    double seconds;     // after the last used report
    double speed;       // knots, of both reports
    double lastTrack;
    double track;
    bool airborne;
    bool used;
};

TEST_F(TrafficPassTest, ReportsTooCloseToTheLastUsedOneAreDropped)
{
    const ThinCase cases[] = {
        {"one second later", 1.0, 250, 90, 95, true, false},
        {"just over a second", 1.01, 250, 90, 95, true, true},
        {"450 m at 480 kt not yet flown", 1.822, 480, 90, 90.5, true, false},
        {"450 m at 480 kt flown", 1.83, 480, 90, 90.5, true, true},
        {"359 and 1 degrees are far apart", 1.5, 480, 359, 1, true, true},
        {"slow in the air is never thinned", 1.5, 110, 90, 90, true, true},
        {"standing still for 15 s", 15.0, 0, 90, 90, false, false},
        {"standing still longer", 15.5, 0, 90, 90, false, true},
        {"20 m at 10 kt not yet rolled", 3.8, 10, 90, 91, false, false},
        {"20 m at 10 kt rolled", 3.9, 10, 90, 91, false, true},
        {"turning on the ground", 2.0, 10, 90, 95, false, true},
    };
    for (const ThinCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_liveAircraft.clear();
        LiveTrafficRecord first = c.airborne ? report(1000.0) : groundReport(1000.0, 51.0, 6.0, c.speed);
        first.groundSpeed = c.speed;
        first.track = c.lastTrack;
        g_liveAircraft.push_back(inSimAircraft(first));
        g_liveAircraft.front().phase = c.airborne ? MovementPhase::airborne : MovementPhase::taxi;
        g_liveAircraft.front().onGround = !c.airborne;
        LiveTrafficRecord next = first;
        next.time = 1000.0 + c.seconds;
        next.track = c.track;
        next.longitude += c.airborne ? 0.01 : 0.0003;   // on the ground 21 m: a taxi's pace
        next.duePass += 100;
        takeIn(next);
        EXPECT_EQ(trackSize(), c.used ? 2u : 1u);
        EXPECT_EQ(g_liveAircraft.size(), 1u);   // matched by hex id either way
    }
}

TEST_F(TrafficPassTest, SpeedJumpsAreDropped)
{
    const double pairs[][3] = {{10, 100, 0}, {100, 10, 0}, {4, 80, 0}, {80, 4, 0}, {10, 90, 1}, {4, 79, 1}};
    for (const auto& p : pairs) {
        g_liveAircraft.clear();
        LiveTrafficRecord first = groundReport(1000.0, 51.0, 6.0, p[0]);
        g_liveAircraft.push_back(inSimAircraft(first));
        g_liveAircraft.front().phase = MovementPhase::taxi;
        g_liveAircraft.front().onGround = true;
        LiveTrafficRecord next = groundReport(1030.0, 51.003, 6.0, p[1]);
        takeIn(next);
        EXPECT_EQ(trackSize(), p[2] == 1 ? 2u : 1u) << p[0] << " -> " << p[1];
    }
}

TEST_F(TrafficPassTest, GroundReportsAreJudgedByWhatTheirPositionsShow)
{
    constexpr double north = 1.0 / 111132.95;   // degrees of latitude per metre
    struct Case {
        const char* what;
        double firstKt;
        double repeatKt;            // a report of the same position in between (-1: none)
        double northM, eastM;       // the report after 2 more seconds
        double reportedKt;
        bool straightOnTrack;       // the track runs north in 100 m legs before it
        std::size_t trackSize;      // queued points afterwards
        double queuedKt;            // the speed queued with it
    };
    const Case cases[] = {
        {"moving on after a repeated position is no jump from standstill", 104, 104, 100, 0, 104, false, 2, 104},
        {"a stale 180 kt for 30 m in 2 s is taken at the positions' speed", 180, -1, 30, 0, 180, false, 2, 29},
        {"a slow taxi's position 300 m away after 2 s is a receiver's jump", 10, -1, 0, 300, 10, false, 1, 0},
        {"straight on along the last legs it is a roll without speed", 0, -1, 300, 0, 0, true, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_liveAircraft.clear();
        g_liveAircraft.push_back(inSimAircraft(groundReport(1000.0, 51.0, 6.0, c.firstKt)));
        LiveAircraft& a = g_liveAircraft.front();
        a.phase = MovementPhase::taxi;
        a.onGround = true;
        double lat = 51.0, time = 1000.0;
        if (c.straightOnTrack) {
            for (int i = 1; i <= 3; ++i) {
                a.track.push_back(gf_trackPointOf(groundReport(time += 2, lat += 100 * north, 6.0, 0)));
                a.track.back().duePass += 200 * i;
            }
            a.lastReportTime = time;
            a.lastReportPosition = {lat, 6.0};
        }
        if (c.repeatKt >= 0) {
            LiveTrafficRecord repeat = groundReport(time += 2, lat, 6.0, c.repeatKt);
            repeat.track = 95;   // turning: not thinned out
            takeIn(repeat);
            ASSERT_TRUE(a.track.back().stationary);
        }
        const double lon = 6.0 + c.eastM * north / std::cos(51.0 * g_degToRad);
        LiveTrafficRecord last = groundReport(time + 2, lat + c.northM * north, lon, c.reportedKt);
        last.track = 0;   // a new direction: not thinned out
        takeIn(last);
        ASSERT_EQ(trackSize(), c.trackSize);
        if (c.trackSize > 1) EXPECT_NEAR(a.track.back().groundSpeed, c.queuedKt, 0.5);
    }
}

// Degrees of longitude per metre at 51 degrees north, about.
constexpr double lf_metreLon = 1.0 / 70070.0;

TEST_F(TrafficPassTest, AMissingSpeedIsJudgedByTheDistanceFlown)
{
    struct Case {
        const char* name;
        bool lastAirborne;
        double lastSpeed;
        double metres;      // flown in the 2 s between the reports
        bool airborne;
        double speed;
        bool used;
    };
    const Case cases[] = {
        {"take-off roll without speed, then airborne at 155 kt", false, 0, 160, true, 155, true},
        {"standing without speed, then 155 kt", false, 0, 0, true, 155, false},
        {"after a fast final, the roll-out without speed", true, 140, 144, false, 0, true},
        {"after a fast final, standing without speed", true, 140, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_liveAircraft.clear();
        LiveTrafficRecord first = c.lastAirborne ? report(1000.0) : groundReport(1000.0, 51.0, 6.0, 0);
        first.groundSpeed = c.lastSpeed;
        first.altitude = c.lastAirborne ? 1600 : 0;
        g_liveAircraft.push_back(inSimAircraft(first));
        g_liveAircraft.front().phase = c.lastAirborne ? MovementPhase::airborne : MovementPhase::taxi;
        g_liveAircraft.front().onGround = !c.lastAirborne;
        LiveTrafficRecord next = c.airborne ? report(1002.0) : groundReport(1002.0, 51.0, 6.0, c.speed);
        next.groundSpeed = c.speed;
        next.track = c.speed > 0 ? 95 : 0;   // a little turn: not thinned
        next.altitude = c.airborne ? 1600 : 0;
        next.longitude -= c.metres * lf_metreLon;
        next.duePass += 200;
        takeIn(next);
        EXPECT_EQ(trackSize(), c.used ? 2u : 1u);
    }
}

TEST_F(TrafficPassTest, AnAltitudeNoAircraftCouldReachIsDropped)
{
    parkAt150Ft();
    struct Case {
        const char* name;
        double lastAltitude;   // 0: on the ground
        double altitude;       // 2 s later
        bool used;
    };
    const Case cases[] = {
        {"36,000 ft in the middle of a roll-out", 0, 36050, false},
        {"lifting off", 0, 350, true},
        {"4,000 ft in 2 s", 5000, 9000, false},
        {"a steep climb", 5000, 5200, true},
        {"back on the ground from 36,000 ft", 36000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_liveAircraft.clear();
        LiveTrafficRecord first = c.lastAltitude > 0 ? report(1000.0) : groundReport(1000.0, 51.0, 6.0, 140);
        first.altitude = c.lastAltitude;
        first.groundSpeed = 140;
        g_liveAircraft.push_back(inSimAircraft(first));
        g_liveAircraft.front().onGround = c.lastAltitude == 0;
        g_liveAircraft.front().phase = c.lastAltitude == 0 ? MovementPhase::taxi : MovementPhase::airborne;
        LiveTrafficRecord next = first;
        next.time = 1002.0;
        next.altitude = c.altitude;
        next.airborne = c.altitude > 0;
        next.track += 5;
        next.longitude -= 144 * lf_metreLon;
        next.duePass += 200;
        takeIn(next);
        EXPECT_EQ(trackSize(), c.used ? 2u : 1u);
    }
    // The glitch leaves nothing behind: the next report is taken.
    LiveTrafficRecord later = groundReport(1004.0, 51.0, 6.0 - 288 * lf_metreLon, 130);
    later.duePass += 400;
    g_liveAircraft.clear();
    g_liveAircraft.push_back(inSimAircraft(groundReport(1000.0, 51.0, 6.0, 140)));
    g_liveAircraft.front().onGround = true;
    g_liveAircraft.front().phase = MovementPhase::taxi;
    LiveTrafficRecord glitch = groundReport(1002.0, 51.0, 6.0 - 144 * lf_metreLon, 140);
    glitch.altitude = 36050;
    glitch.airborne = true;
    takeIn(glitch);
    takeIn(later);
    EXPECT_EQ(trackSize(), 2u);
    EXPECT_FALSE(g_liveAircraft.front().track.back().airborne);
}

TEST_F(TrafficPassTest, TheTouchdownSpeedRepeatedAfterALandingIsNoSpeed)
{
    parkAt150Ft();
    for (const bool landed : {true, false}) {
        SCOPED_TRACE(landed ? "landed" : "taxiing");
        g_liveAircraft.clear();
        // The touchdown's speed, track and descent kept while the aircraft slows down.
        LiveTrafficRecord first = groundReport(1000.0, 51.0, 6.0, 139.8);
        first.verticalRate = -256;
        LiveAircraft a = inSimAircraft(first);
        a.phase = MovementPhase::taxi;
        a.onGround = true;
        a.arrivedByLanding = landed;
        g_liveAircraft.push_back(a);
        // 39 ft above the field at 139.8 kt reads as airborne; the positions show 49 kt.
        LiveTrafficRecord next = first;
        next.time = 1008.0;
        next.altitude = 189;
        next.airborne = true;
        next.longitude -= 200 * lf_metreLon;
        next.duePass += 800;
        takeIn(next);
        const LiveAircraft& b = g_liveAircraft.front();
        ASSERT_EQ(trackSize(), 2u);
        EXPECT_EQ(b.track.back().airborne, !landed);
        EXPECT_EQ(b.track.back().groundSpeed, landed ? 0 : 139.8);
        EXPECT_EQ(b.departing, !landed);   // an airborne report would start a take-off
    }
}

TEST_F(TrafficPassTest, ARollWithoutSpeedIsNotThinnedLikeAStandstill)
{
    struct Case {
        const char* name;
        double eastMetres, northMetres;   // of the report, 4 s after the last point
        bool used;
    };
    const Case cases[] = {
        {"straight on, 300 m further", 600, 0, true},
        {"300 m off to the side", 300, 300, false},
        {"jitter of 100 m", 400, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_liveAircraft.clear();
        LiveAircraft a = inSimAircraft(groundReport(1000.0, 51.0, 6.0, 0));
        a.phase = MovementPhase::taxi;
        a.onGround = true;
        TrackPoint second = a.track.front();
        second.lon += 300 * lf_metreLon;
        second.duePass += 400;
        a.track.push_back(second);
        a.lastReportTime = 1004.0;
        a.lastReportPosition = second.position();
        a.heading = std::numbers::pi / 2;   // rolling east
        g_liveAircraft.push_back(a);
        LiveTrafficRecord next = groundReport(1008.0, 51.0 + c.northMetres / 111195.0, 6.0 + c.eastMetres * lf_metreLon, 0);
        next.duePass += 800;
        takeIn(next);
        EXPECT_EQ(trackSize(), c.used ? 3u : 2u);
    }
}

TEST_F(TrafficPassTest, NewAircraftPassTheTypeCategoryAndAltitudeFilters)
{
    struct Case {
        const char* type;
        double altitude;
        bool lightOption;
        bool admitted;
    };
    Airport park;
    park.code = "EDDL";
    park.altitude = 250;
    gf_setParkAirport(park);
    const Case cases[] = {
        {"A320", 5000, true, true},  {"C172", 5000, false, false}, {"C172", 5000, true, true},
        {"A320", 300, true, false},  {"A320", 371, true, true},    {"A320", 0, true, true},
        {"A320", 12000, true, true}, {"", 5000, true, false},       {"A3!0", 5000, true, false},
    };
    for (const Case& c : cases) {
        g_liveAircraft.clear();
        LIGHT_AIRCRAFT.value = c.lightOption;
        LiveTrafficRecord r = report();
        r.identity.type = c.type;
        r.identity.registration = "ZZ-UNKNOWN";
        r.altitude = c.altitude;
        takeIn(r);
        EXPECT_EQ(g_liveAircraft.size(), c.admitted ? 1u : 0u) << c.type << " at " << c.altitude;
    }
    // A known registration gives an unknown or missing type.
    g_registrations["D-AIZZ"] = RegistrationRecord{"DLH", "A320", "", false};
    g_liveAircraft.clear();
    LiveTrafficRecord r = report();
    r.identity.type = "";
    r.identity.registration = "D-AIZZ";
    takeIn(r);
    ASSERT_EQ(g_liveAircraft.size(), 1u);
    const LiveAircraft& a = g_liveAircraft.front();
    EXPECT_EQ(a.record.identity.type, "A320");
    EXPECT_EQ(a.record.category, 2);
    EXPECT_EQ(a.record.identity.coupledCallsign, "KLM123");
    EXPECT_EQ(a.pushSpeed, 4);
    EXPECT_NEAR(a.turnRate, 0.07 * g_degToRad, 1e-15);
    g_registrations.clear();
}

TEST_F(TrafficPassTest, OneAirframeUnderTwoHexIdsIsTakenOnce)
{
    takeIn(report());
    LiveTrafficRecord twin = report(1'700'000'010.0);
    twin.hexid = 0x4ca124;
    takeIn(twin);
    EXPECT_EQ(g_liveAircraft.size(), 1u);
}

// The intake finds each report's aircraft by hex id through an index of the
// list; the list changes between batches in other places (removals move the
// last aircraft into the gap, the exit and tests replace it whole), and a
// report must still reach its own aircraft, never a neighbour or a new twin.
TEST_F(TrafficPassTest, ABatchFindsItsAircraftAfterTheListChanged)
{
    const auto numbered = [](int n, double time) {
        LiveTrafficRecord r = report(time, 51.0 + 0.1 * n, 6.0 + (time - 1000.0) * 0.002);
        r.hexid = 0x200000 + n;
        r.identity.callsign = "IDX" + std::to_string(n);
        r.duePass = 100000;
        return r;
    };
    const auto handOver = [&](const std::vector<int>& numbers, double time) {
        for (int n : numbers)
            takeIn(numbered(n, time));
    };
    struct Case {
        const char* name;
        std::function<void()> change;   // between the two batches
        std::vector<int> expected;      // the aircraft afterwards, in list order
    };
    const Case cases[] = {
        {"nothing changed", [] {}, {1, 2, 3}},
        {"the first removed, the last moved into its place",
         [] { g_liveAircraft.front() = std::move(g_liveAircraft.back()); g_liveAircraft.pop_back(); }, {3, 2}},
        {"one removed and another added: the same size",
         [&] { g_liveAircraft.erase(g_liveAircraft.begin()); g_liveAircraft.push_back(inSimAircraft(numbered(4, 1000.0))); },
         {2, 3, 4}},
        {"the list replaced in another order",
         [] { std::reverse(g_liveAircraft.begin(), g_liveAircraft.end()); }, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_liveAircraft.clear();
        for (int n : {1, 2, 3})
            g_liveAircraft.push_back(inSimAircraft(numbered(n, 1000.0), 1000 + n));
        handOver({1, 2, 3}, 1005.0);   // the index now describes this list
        c.change();
        handOver({1, 2, 3, 4}, 1010.0);
        // A report whose aircraft is there added a point to it (three
        // points, or two for one added by hand); one whose aircraft left
        // made a new aircraft at the end.
        std::vector<int> order;
        for (const LiveAircraft& a : g_liveAircraft) {
            order.push_back(a.record.hexid - 0x200000);
            EXPECT_EQ(a.record.identity.callsign, "IDX" + std::to_string(order.back()));
            EXPECT_EQ(a.lastReportTime, 1010.0) << "aircraft " << order.back();
        }
        std::vector<int> expected = c.expected;
        for (int n : {1, 2, 3, 4})
            if (std::find(expected.begin(), expected.end(), n) == expected.end())
                expected.push_back(n);
        EXPECT_EQ(order, expected);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(g_liveAircraft[i].track.size(), c.expected[i] == 4 ? 2u : 3u) << "aircraft " << c.expected[i];
    }
}

// Two reports of one new aircraft in the same batch make one aircraft.
TEST_F(TrafficPassTest, ANewAircraftIsFoundByTheNextReportOfItsBatch)
{
    LiveTrafficRecord first = report(1000.0);
    first.duePass = 100000;
    LiveTrafficRecord second = report(1010.0, 51.0, 6.05);
    second.duePass = 100000;
    {
        std::lock_guard lock(g_trafficMutex);
        g_delayedTraffic = {first, second};
    }
    gf_trafficPass();
    ASSERT_EQ(g_liveAircraft.size(), 1u);
    EXPECT_EQ(trackSize(), 2u);
}

// Delayed batches handed over while the main loop has not taken the last
// ones in yet are all taken in at its next pass, in the order they came;
// the records it took in are freed by the hand-over after, not kept.
TEST_F(TrafficPassTest, DelayedBatchesAreTakenInWholeInHandOverOrder)
{
    const auto batchAt = [](std::vector<double> times) {
        std::vector<LiveTrafficRecord> batch;
        for (double t : times) {
            batch.push_back(report(t, 51.0, 6.0 + (t - 1000.0) * 0.01));
            batch.back().duePass = 100000;
        }
        return batch;
    };
    std::vector<LiveTrafficRecord> first = batchAt({1000.0});
    gf_handOverStamped(first, 30);
    EXPECT_TRUE(first.empty());
    gf_trafficPass();
    ASSERT_EQ(trackSize(), 1u);
    std::vector<LiveTrafficRecord> second = batchAt({1010.0, 1020.0});
    std::vector<LiveTrafficRecord> third = batchAt({1030.0});
    gf_handOverStamped(second, 30);
    gf_handOverStamped(third, 30);
    {
        std::lock_guard lock(g_trafficMutex);
        EXPECT_TRUE(g_takenTraffic.empty()) << "the first batch's records are freed by the hand-over";
        EXPECT_EQ(g_delayedTraffic.size(), 3u);
    }
    gf_trafficPass();
    ASSERT_EQ(g_liveAircraft.size(), 1u);
    EXPECT_EQ(g_liveAircraft.front().lastReportTime, 1030.0);
    std::vector<double> lons;   // the points queued after the first one
    for (const TrackPoint& p : g_liveAircraft.front().track)
        if (p.lon > 6.0) lons.push_back(p.lon);
    EXPECT_EQ(lons, (std::vector<double>{6.1, 6.2, 6.3}));
}

TEST_F(TrafficPassTest, TheFirstBufferIsDrainedFromItsEndAfter200Passes)
{
    g_passCounter = 0;
    {
        std::lock_guard lock(g_trafficMutex);
        for (int i = 0; i < 151; ++i) {
            LiveTrafficRecord r = report(1000.0 + i, 51.0 + 0.01 * i, 6.0);
            r.hexid = 0x100000 + i;
            r.identity.callsign = "C" + std::to_string(i);
            r.duePass = 100000;   // far ahead: nothing is created meanwhile
            g_incomingBuffer.push_back(r);
        }
    }
    for (int i = 0; i < 210; ++i)
        gf_trafficPass();
    EXPECT_EQ(g_liveAircraft.size(), 0u);   // the drain starts at wait 210
    gf_trafficPass();
    ASSERT_EQ(g_liveAircraft.size(), 2u);   // two a pass above 150 records
    EXPECT_EQ(g_liveAircraft[0].record.hexid, 0x100000 + 150);
    for (int i = 0; i < 80; ++i)
        gf_trafficPass();
    EXPECT_EQ(g_liveAircraft.size(), 151u);
    std::lock_guard lock(g_trafficMutex);
    EXPECT_TRUE(g_incomingBuffer.empty());
}

TEST_F(TrafficPassTest, OneCreationEvery50PassesLiveFirstAndOneRemovalEvery10)
{
    g_passCounter = 1;
    for (int i = 0; i < 3; ++i) {
        AiCreateRequest live;
        live.tailNumber = "L" + std::to_string(i);
        g_liveCreateQueue.push_back(live);
    }
    AiCreateRequest statik;
    statik.tailNumber = "S*";
    g_staticCreateQueue.push_back(statik);
    g_removalQueue = {1001, 1002};
    std::vector<std::string> created;
    std::vector<std::uint32_t> removed;
    for (int pass = 1; pass <= 200; ++pass) {
        gf_trafficPass();
        std::lock_guard lock(g_simConnectMutex);
        for (const AiCreateRequest& r : g_createQueue)
            created.push_back(std::to_string(pass) + " " + r.tailNumber);
        g_createQueue.clear();
        for (std::uint32_t id : g_removeQueue)
            removed.push_back(id);
        g_removeQueue.clear();
    }
    EXPECT_EQ(created, (std::vector<std::string>{"50 L0", "100 L1", "150 L2", "200 S*"}));
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{1001, 1002}));
}

TEST_F(TrafficPassTest, MaxLiveRemovesTheFarthestAndATieGoesToTheFirstMet)
{
    UserAircraftState user;
    user.latitude = 51.0;
    user.longitude = 6.0;
    gf_setUserState(user);
    // Seven in the simulator 1..7 nm north of the user.
    for (int i = 1; i <= 7; ++i) {
        LiveAircraft a = inSimAircraft(report(), 1000 + i);
        a.latitude = 51.0 + i / 60.0;
        a.longitude = 6.0;
        g_liveAircraft.push_back(a);
    }
    MAX_LIVE.value = 5;
    gf_enforceMaxLive();
    EXPECT_EQ(g_removalQueue, (std::deque<std::uint32_t>{1007, 1006}));

    g_liveAircraft.clear();
    g_removalQueue.clear();
    for (double nm : {20.05, 20.10}) {
        LiveAircraft a = inSimAircraft(report(), g_liveAircraft.empty() ? 2001 : 2002);
        a.latitude = 51.0 + nm / 60.0;
        a.longitude = 6.0;
        g_liveAircraft.push_back(a);
    }
    EXPECT_FALSE(gf_removeFarthestLive(-1));
    EXPECT_EQ(g_removalQueue, (std::deque<std::uint32_t>{2001}));
    // Nothing farther than 25 nm: nothing removed, true.
    EXPECT_TRUE(gf_removeFarthestLive(25));
}

TEST_F(TrafficPassTest, ACreationTheSimulatorNeverAnswersIsGivenUp)
{
    LiveAircraft waiting = aircraftFrom(report());
    waiting.simState = SimState::createRequested;
    waiting.createSentPass = g_passCounter.load() - g_createTimeoutPasses;
    g_liveAircraft = {waiting};
    gf_trafficPass();
    ASSERT_EQ(g_liveAircraft.size(), 1u);   // not yet
    g_liveAircraft.front().createSentPass -= 2;
    gf_trafficPass();
    EXPECT_TRUE(g_liveAircraft.empty());
    EXPECT_EQ(logCount("was not created by the simulator, given up"), 1);
}

// A static waits for its creation as long as a live aircraft does; its
// object turning up after that is removed, not left in the simulator.
TEST_F(TrafficPassTest, AStaticCreationTheSimulatorNeverAnswersIsGivenUpAndItsLateObjectRemoved)
{
    SimAircraft statik;
    statik.record.identity.callsign = "EZY12*";
    statik.record.hexid = 17;
    statik.simState = SimState::createRequested;
    statik.createSentPass = g_passCounter.load() - g_createTimeoutPasses - 2;
    g_staticAircraft = {statik};
    gf_trafficPass();
    EXPECT_TRUE(g_staticAircraft.empty());
    EXPECT_EQ(logCount("was not created by the simulator, given up"), 1);
    SimEvent late;
    late.type = SimEventType::staticAdded;
    late.objectId = 2001;
    late.value = 17;
    gf_queueSimEvent(late);
    gf_processSimEvents();
    {
        std::lock_guard lock(g_simConnectMutex);
        EXPECT_EQ(g_removeQueue, (std::vector<std::uint32_t>{2001}));
    }
    gf_clearRequestQueues();
}

// Once the exit is asked for, no aircraft is created and no creation request
// goes to the simulator.
TEST_F(TrafficPassTest, NothingIsCreatedOnceTheExitIsAskedFor)
{
    g_aiCreationStopped = true;
    LiveAircraft a = aircraftFrom(report());
    TrackPoint next = a.track.front();
    next.lon += 0.001;
    next.duePass = a.track.front().duePass + 100;
    a.track.push_back(next);
    g_liveAircraft = {a};
    AiCreateRequest queued;
    queued.tailNumber = "EZY12*";
    g_staticCreateQueue = {queued};
    for (int i = 0; i < 300; ++i)
        gf_trafficPass();
    EXPECT_EQ(g_liveAircraft.front().simState, SimState::notInSim);
    EXPECT_EQ(g_staticCreateQueue.size(), 1u);
    {
        std::lock_guard lock(g_simConnectMutex);
        EXPECT_TRUE(g_createQueue.empty());
    }
    gf_clearRequestQueues();   // a restart lifts the stop
    EXPECT_FALSE(g_aiCreationStopped);
    g_staticCreateQueue.clear();
}

TEST_F(TrafficPassTest, InitialBearing)
{
    EXPECT_NEAR(gf_initialBearing({0, 0}, {0, 1}), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(gf_initialBearing({0, 0}, {1, 0}), 0, 1e-12);
    EXPECT_NEAR(gf_initialBearing({0, 0}, {0, -1}), 3 * std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(gf_initialBearing({0, 0}, {-1, 0}), std::numbers::pi, 1e-12);
}

} // namespace
} // namespace jvt::test
