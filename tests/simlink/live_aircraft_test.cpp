// The live aircraft record: construction, the merge of a newer report's
// identity, re-creation under a new identity, the phase rule and the
// per-category table.
#include "live_traffic_fixture.h"

namespace jvt::test {
namespace {

// Works on single LiveAircraft objects without running a traffic pass. Each test builds one from a
// report, changes the fields that matter and then checks what setPhase, mergeRecord or
// requestRecreate leaves in the aircraft, its track and the global removal queue.
class LiveAircraftTest : public LiveTrafficTest {};

TEST_F(LiveAircraftTest, ANewAircraftStartsUnplacedWithNothingSent)
{
    const LiveTrafficRecord r = report();
    const LiveAircraft a = aircraftFrom(r);
    EXPECT_EQ(a.simState, SimState::notInSim);
    EXPECT_EQ(a.phase, MovementPhase::notPlaced);
    EXPECT_EQ(a.previousPhase, MovementPhase::notPlaced);
    // Throttle index 5 is the state in which setThrottle(5) sends no event, so a fresh aircraft is
    // not told what it is taken to have already.
    EXPECT_EQ(a.throttleIndex, 5);
    EXPECT_EQ(a.flapsIndex, 4);
    EXPECT_EQ(a.takeOffCounter, 1);
    EXPECT_EQ(a.agl, 2500);
    EXPECT_EQ(a.dueSlackBack, 1000);
    EXPECT_FALSE(a.hasCurve());
    ASSERT_EQ(a.track.size(), 1u);
    EXPECT_EQ(a.track.front().lat, r.latitude);
    EXPECT_EQ(a.lastReportTime, r.time);
}

// The second change to taxi must not copy taxi into previousPhase, or the phase that came before
// it, notPlaced, would be lost.
TEST_F(LiveAircraftTest, PhaseChangesRememberTheOldPhaseOnlyWhenTheyChangeIt)
{
    LiveAircraft a = aircraftFrom(report());
    a.setPhase(MovementPhase::taxi);
    a.setPhase(MovementPhase::taxi);
    EXPECT_EQ(a.previousPhase, MovementPhase::notPlaced);
    a.setPhase(MovementPhase::takeOff);
    EXPECT_EQ(a.previousPhase, MovementPhase::taxi);
}

// One row holds the aircraft before the merge, the report's route and callsign, and the expected
// outcome. A false result means that the aircraft has to be created again; in the table it goes
// together with the state recreate.
struct MergeCase {
    const char* name;
    SimState state;
    MovementPhase phase;
    const char* origin;        // the aircraft's before the merge
    const char* destination;
    const char* reportOrigin;
    const char* reportDestination;
    const char* reportCallsign;
    bool guidChanges;
    bool result;
    const char* origin2;       // after
    const char* destination2;
    const char* callsign2;
    SimState state2;
};

TEST_F(LiveAircraftTest, MergeOfANewerReport)
{
    const SimState no = SimState::notInSim, in = SimState::inSim, re = SimState::recreate;
    const MovementPhase air = MovementPhase::airborne, push = MovementPhase::pushBackDone;
    // The callsign before each merge is the report default, KLM123. In the first row the report
    // brings LFPG and XXX9: the empty destination is filled, but KLM123 stays because a callsign
    // is already there. In the second row EGLL replaces EHAM, while the empty destination in the
    // report does not wipe out EDDL.
    const MergeCase cases[] = {
        {"not in sim fills only empty fields", no, MovementPhase::notPlaced, "EHAM", "", "", "LFPG", "XXX9", true,
         true, "EHAM", "LFPG", "KLM123", no},
        {"not in sim: a non-empty route replaces", no, MovementPhase::notPlaced, "EHAM", "EDDL", "EGLL", "", "", true,
         true, "EGLL", "EDDL", "KLM123", no},
        {"callsign equal to the registration changes nothing", in, air, "EHAM", "EDDL", "", "", "PH-EXA", true, true,
         "EHAM", "EDDL", "KLM123", in},
        {"first origin re-creates with GUID_CHANGES", in, air, "", "EDDL", "EHAM", "", "", true, false, "EHAM",
         "EDDL", "KLM123", re},
        {"first origin in place without GUID_CHANGES", in, air, "", "EDDL", "EHAM", "", "", false, true, "EHAM",
         "EDDL", "KLM123", in},
        {"new callsign re-creates", in, air, "EHAM", "EDDL", "", "", "KLM999", true, false, "EHAM", "EDDL", "KLM999",
         re},
        {"same route and callsign", in, air, "EHAM", "EDDL", "EHAM", "EDDL", "KLM123", true, true, "EHAM", "EDDL",
         "KLM123", in},
        {"push back done is left alone", in, push, "", "", "EHAM", "EDDL", "KLM999", true, true, "", "", "KLM123",
         in},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so that the size checked at the end counts this row's removal
        // alone.
        g_removalQueue.clear();
        GUID_CHANGES.value = c.guidChanges;
        LiveTrafficRecord r = report();
        LiveAircraft a = aircraftFrom(r);
        a.simState = c.state;
        a.phase = c.phase;
        // Rows that start in the simulator need an object id, as re-creation has to remove that
        // object first.
        a.objectId = c.state == in ? 1001 : 0;
        a.record.identity.origin = c.origin;
        a.record.identity.destination = c.destination;
        r.identity.origin = c.reportOrigin;
        r.identity.destination = c.reportDestination;
        r.identity.callsign = c.reportCallsign;
        EXPECT_EQ(a.mergeRecord(r), c.result);
        EXPECT_EQ(a.record.identity.origin, c.origin2);
        EXPECT_EQ(a.record.identity.destination, c.destination2);
        EXPECT_EQ(a.record.identity.callsign, c.callsign2);
        EXPECT_EQ(a.simState, c.state2);
        // Re-creation queues one removal of the old object; a merge in place queues none.
        EXPECT_EQ(g_removalQueue.size(), c.state2 == re ? 1u : 0u);
    }
}

// The aircraft holds DUS to PMI and the report says PMI to DUS, with DUS the park airport's IATA
// code. The reversed route is not taken over, and the true result shows that no re-creation
// follows.
TEST_F(LiveAircraftTest, AFlightBackToTheParkAirportKeepsItsRoute)
{
    Airport park;
    park.code = "EDDL";
    park.iata = "DUS";
    gf_setParkAirport(park);
    LiveTrafficRecord r = report();
    LiveAircraft a = inSimAircraft(r);
    a.record.identity.origin = "DUS";
    a.record.identity.destination = "PMI";
    r.identity.origin = "PMI";
    r.identity.destination = "DUS";
    EXPECT_TRUE(a.mergeRecord(r));
    EXPECT_EQ(a.record.identity.origin, "DUS");
    EXPECT_EQ(a.record.identity.destination, "PMI");
}

// The aircraft was due to move from 51.0 to 51.001, but it is parked. Both points are therefore
// rebuilt as stationary ones, starting at the stand latitude 51.0, and the pending move is
// dropped.
TEST_F(LiveAircraftTest, RecreatingAParkedAircraftKeepsOnlyItsStandPoint)
{
    LiveAircraft a = inSimAircraft(groundReport(1.0, 51.0, 6.0, 0));
    a.phase = MovementPhase::atStand;
    a.heading = 1.0;
    a.track.push_back(gf_trackPointOf(groundReport(2.0, 51.001, 6.0, 5)));
    a.requestRecreate();
    // Two points are needed because gf_considerCreate gives up an aircraft that has a single one.
    ASSERT_EQ(a.track.size(), 2u);
    EXPECT_TRUE(a.track[0].stationary);
    EXPECT_TRUE(a.track[1].stationary);
    EXPECT_EQ(a.track[0].lat, 51.0);
    // The heading is kept in radians and a point's track in degrees, so 1.0 becomes about 57.3.
    EXPECT_NEAR(a.track[1].track, 1.0 * g_radToDeg, 1e-12);
    // The first point falls due at the very next pass, so the new creation need not wait.
    EXPECT_EQ(a.track[0].duePass, g_passCounter.load() + 1);
    EXPECT_EQ(a.simState, SimState::recreate);
}

// The aircraft has flown from longitude 6.0 to 6.004 on its way to 6.01. The track grows from two
// points to three, with the current pose in front, so that the new object appears where the old
// one was and not at a reported position.
TEST_F(LiveAircraftTest, RecreatingAMovingAircraftStartsItFromWhereItIs)
{
    LiveAircraft a = inSimAircraft(report(1.0, 51.0, 6.0));
    a.track.push_back(gf_trackPointOf(report(2.0, 51.0, 6.01)));
    a.latitude = 51.0;
    a.longitude = 6.004;
    a.altitude = 5100;
    a.bank = 0.2;
    a.requestRecreate();
    ASSERT_EQ(a.track.size(), 3u);
    EXPECT_EQ(a.track[0].lon, 6.004);
    EXPECT_EQ(a.track[0].altitude, 5100);
    EXPECT_EQ(a.track[0].roll, 0.2);
    // The current bank counts as a valid roll, so the new object can start in the same bank.
    EXPECT_TRUE(a.track[0].rollValid);
    EXPECT_FALSE(a.track[1].stationary);
}

} // namespace
} // namespace jvt::test
