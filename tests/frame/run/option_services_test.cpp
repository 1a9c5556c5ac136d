// The window's option commands that the frame calls: the traffic time shift
// (boxes, readers' offsets, status, removals), the destination, and the
// removal of every live aircraft that both the exit and the time shift use.
#include "run_test_support.h"

#include "feed/rt_readers.h"
#include "frame/util/week_time.h"
#include "stands/park_airports_list.h"
#include "window/option_services.h"

namespace jvt::test {
namespace {

// Adds what the option commands change beyond the shared run state, and a helper that builds live
// aircraft in a chosen state.
class OptionServicesTest : public RunTest {
protected:
    // The shared reset doesn't name the readers' offsets, the shift flag or the park airport list,
    // so they are put back here. The base class goes last, because its own reset ends the scratch
    // folder and services.
    void TearDown() override
    {
        g_weatherReader.toffset = 0;
        g_trafficReader.toffset = 0;
        g_timeShiftActive = false;
        gf_withParkAirports([](std::list<ParkAirport>& list) { list.clear(); });
        gf_setParkAirport(Airport{});
        RunTest::TearDown();
    }
    // The callsign is what the removal test tells aircraft apart by. The object id stays 0 for
    // those whose creation is only requested.
    static LiveAircraft liveIn(SimState state, const char* callsign, std::uint32_t objectId = 0)
    {
        LiveAircraft a;
        a.simState = state;
        a.objectId = objectId;
        a.record.identity.callsign = callsign;
        return a;
    }
};

// One call and everything expected of it. `inForce` is the shift left after limiting, and the
// three boxes must add up to it: 3000 minutes is 2 days (2880) and 2 hours (120).
struct ShiftCase {
    int minutes;
    bool quiet;
    int inForce;
    int days, hours, mins;
    const char* status;   // "" = none shown
    bool removes;
};

TEST_F(OptionServicesTest, TimeShiftSetsTheBoxesTheReadersAndTheTraffic)
{
    // The limit is 28 days of 1440 minutes, so 50000 becomes 40320, and -5 becomes 0. Quiet hides
    // the status only for a positive shift: zero shows its text either way, but removes aircraft
    // only when not quiet.
    const ShiftCase cases[] = {
        {90, false, 90, 0, 1, 30, "Time shifted 90 minutes", true},
        {1, false, 1, 0, 0, 1, "Time shifted 1 minute", true},
        {3000, true, 3000, 2, 2, 0, "", false},
        {50000, true, 40320, 28, 0, 0, "", false},
        {0, true, 0, 0, 0, 0, "Time shift = 0", false},
        {0, false, 0, 0, 0, 0, "Time shift = 0", true},
        {-5, false, 0, 0, 0, 0, "Time shift = 0", true},
    };
    for (const ShiftCase& c : cases) {
        // Status, request flag and aircraft start afresh for each row, or a quiet row would still
        // see the text and removal of the row before. Boxes and offsets are left alone, so the
        // rows also show that a new shift replaces the old one, such as 40320 by 0.
        gf_clearStatus();
        g_parkedCycleRequested = false;
        g_liveAircraft = {liveIn(SimState::inSim, "KLM1", 1001)};
        EXPECT_EQ(gf_timeShift(c.minutes, c.quiet), c.inForce) << c.minutes;
        EXPECT_EQ(g_weatherReader.toffset, c.inForce);
        EXPECT_EQ(g_trafficReader.toffset, c.inForce);
        EXPECT_EQ(g_timeShiftActive, c.inForce > 0);
        EXPECT_EQ(TIME_SHIFT_DAYS.value, c.days) << c.minutes;
        EXPECT_EQ(TIME_SHIFT_HOURS.value, c.hours) << c.minutes;
        EXPECT_EQ(TIME_SHIFT_MINS.value, c.mins) << c.minutes;
        EXPECT_EQ(gf_statusLineState().statusText, c.status) << c.minutes;
        // Removal only marks the aircraft here: it stays in the list, so `front()` is still valid
        // after the call.
        EXPECT_EQ(g_liveAircraft.front().simState == SimState::removeRequested, c.removes) << c.minutes;
        EXPECT_EQ(g_parkedCycleRequested.load(), c.removes) << c.minutes;
    }
    EXPECT_TRUE(logHas("Time shifting is limited to 4 weeks\n"));
    // The last row ran with no shift, so the saved value must have come back from the 28 days of
    // the fourth row to 0.
    EXPECT_NE(parametersText().find("name=\"TIME_SHIFT_DAYS\" value=\"0\""), std::string::npos);
}

TEST_F(OptionServicesTest, RemovingAllLiveAircraftHandlesEachOnce)
{
    // Two whose creation is still queued (withdrawn, they leave the list),
    // one whose creation was sent (removed when set up), one in the
    // simulator (removed), one already being removed (left alone).
    g_liveAircraft = {liveIn(SimState::createRequested, "Q1"), liveIn(SimState::inSim, "S1", 1001),
                      liveIn(SimState::createRequested, "SENT"), liveIn(SimState::createRequested, "Q2"),
                      liveIn(SimState::removeRequested, "R1", 1002)};
    {
        std::lock_guard lock(g_simConnectMutex);
        // Only the queued requests set Q1 and Q2 apart from SENT, which has the same state but no
        // request under its tail number.
        for (const char* tail : {"Q1", "Q2"}) {
            AiCreateRequest r;
            r.tailNumber = tail;
            g_createQueue.push_back(r);
        }
    }
    gf_removeAllLiveAircraft();
    std::vector<std::string> left;
    for (const LiveAircraft& a : g_liveAircraft)
        left.push_back(a.record.identity.callsign);
    EXPECT_EQ(left, (std::vector<std::string>{"S1", "SENT", "R1"}));
    // The indexes count on the order checked just above: S1 moved to place 0 once Q1 was
    // withdrawn.
    EXPECT_EQ(g_liveAircraft[0].simState, SimState::removeRequested);
    EXPECT_TRUE(g_liveAircraft[1].removeWhenSetUp);
    // Only S1's id is queued. 1002 must not appear, since R1 was already being removed and would
    // otherwise be handled twice.
    EXPECT_EQ(g_removalQueue, (std::deque<std::uint32_t>{1001}));
    std::lock_guard lock(g_simConnectMutex);
    EXPECT_TRUE(g_createQueue.empty());
}

TEST_F(OptionServicesTest, ADestinationBecomesTheFirstParkAirport)
{
    // EDDL starts second and carries a stand, so both the move to the front and the kept stand can
    // be seen.
    gf_withParkAirports([](std::list<ParkAirport>& list) {
        list = {ParkAirport{"EDDK", "", LatLon{50.86, 7.14}, 20.0}, ParkAirport{"EDDL", "B12", {51.2895, 6.7668}, 10.0}};
    });
    g_rereadButton.enable();
    gf_setDestination("EDDL", LatLon{51.2895, 6.7668});
    EXPECT_EQ(DESTINATION.value(), "EDDL");
    EXPECT_NE(parametersText().find("name=\"DESTINATION\" value=\"EDDL\""), std::string::npos);
    EXPECT_TRUE(logHas("New destination: EDDL\n"));
    std::list<ParkAirport> list = gf_parkAirportsCopy();
    // Still two entries: a known code is moved, not added again. The test stops here on a
    // mismatch, as `front()` needs a list that isn't empty.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front().code, "EDDL");   // moved with its stand
    EXPECT_EQ(list.front().reservedStand, "B12");

    // A code not yet in the list is added at the front with the position given, so two entries
    // become three.
    gf_setDestination("LOWW", LatLon{48.11, 16.57});
    list = gf_parkAirportsCopy();
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.front().code, "LOWW");
    EXPECT_DOUBLE_EQ(list.front().position.latitude, 48.11);
}

} // namespace
} // namespace jvt::test
