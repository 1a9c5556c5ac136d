// The main loop's side of the event channel and the set-up of a new live
// object: events applied to the aircraft they name, the set-up countdown,
// the flight plan, the light set by height.
#include "live_traffic_fixture.h"

#include "simlink/live_setup.h"
#include "simlink/sim_event_handling.h"

#include <fstream>

namespace jvt::test {
namespace {

// Tests post events into the shared queue, run gf_processSimEvents() by hand as many times as the
// main loop would, then read g_liveAircraft and the outgoing queues. Nothing runs in the
// background, so pass counts are exact.
class SimEventHandlingTest : public LiveTrafficTest {
protected:
    // The meaning of value, a and b depends on the type. For liveAdded, createFailed and blocked,
    // value is the hex id; for inRangeData it is the on-ground flag, with a the ground altitude
    // and b the height above ground. For staticCg, a is the CG height in feet and b the pitch in
    // radians.
    static void post(SimEventType type, int objectId, int value, double a = 0, double b = 0)
    {
        SimEvent e;
        e.type = type;
        e.objectId = objectId;
        e.value = value;
        e.a = a;
        e.b = b;
        gf_queueSimEvent(e);
    }
    // Keeps the queue order, so comparing with an expected list checks the sequence of the events
    // as well as their data.
    static std::vector<std::string> eventNames(std::uint32_t objectId)
    {
        std::vector<std::string> out;
        for (const ClientEventRequest& e : queuedEvents())
            if (e.objectId == objectId)
                out.push_back(std::to_string(e.eventId) + "=" + std::to_string(e.data));
        return out;
    }
    // A live aircraft whose creation was sent.
    LiveAircraft& requested(const LiveTrafficRecord& r)
    {
        LiveAircraft a = aircraftFrom(r);
        a.simState = SimState::createRequested;
        a.phase = r.airborne ? MovementPhase::airborne : MovementPhase::taxi;
        g_liveAircraft.push_back(a);
        return g_liveAircraft.back();
    }
    static std::size_t newAiCount()
    {
        // g_newAiList is guarded by the same mutex as the event queue, so its size is read under
        // that lock.
        std::lock_guard lock(g_simEventMutex);
        return g_newAiList.size();
    }
};

TEST_F(SimEventHandlingTest, ANewLiveObjectIsSetUpAfter200PassesAndAnUnknownOneIsDropped)
{
    const LiveTrafficRecord r = report();
    requested(r);
    // The hex id matches no live aircraft, so object 1001 must end up in g_removeQueue, while 1002
    // is tied to the waiting aircraft by its hex id.
    post(SimEventType::liveAdded, 1001, 0x777777, 0, 3000);   // nobody's
    post(SimEventType::liveAdded, 1002, r.hexid, 0, 3000);
    gf_processSimEvents();
    EXPECT_EQ(newAiCount(), 1u);
    LiveAircraft& a = g_liveAircraft.front();
    EXPECT_EQ(a.objectId, 1002u);
    EXPECT_EQ(a.agl, 3000);
    {
        std::lock_guard lock(g_simConnectMutex);
        EXPECT_EQ(g_removeQueue, (std::vector<std::uint32_t>{1001}));   // nobody waits for it
    }
    // The set-up: passes 1..199 count, the 200th sets up.
    for (int pass = 1; pass < 200; ++pass)
        gf_processSimEvents();
    // The first call takes the event and is not counted. The 199 calls of the loop leave the
    // aircraft waiting, and the next one, the 201st in all, sets it up.
    EXPECT_EQ(a.simState, SimState::createRequested);
    // Emptied just before the deciding pass, so the list compared below holds what that pass
    // queued.
    clearQueuedEvents();
    gf_processSimEvents();
    EXPECT_EQ(a.simState, SimState::inSim);
    EXPECT_EQ(newAiCount(), 0u);
    // Airborne at 5000 ft, 3000 ft above ground: engines, spoilers in, landing
    // and logo on below 10000 ft, cabin on from 2000 ft.
    EXPECT_EQ(eventNames(1002), (std::vector<std::string>{"221=0", "219=0", "208=1", "207=1", "211=1", "209=0",
                                                          "210=1", "213=1", "212=1"}));
}

TEST_F(SimEventHandlingTest, TheLightSetFollowsHeightAndTheGroundSetFollowsThePhase)
{
    struct Case {
        const char* name;
        bool airborne;
        double altitude;
        double agl;
        MovementPhase phase;
        std::vector<std::string> events;
    };
    // Between the airborne cases, 211 and 213 drop to 0 at 12000 ft and 212 drops to 0 at 1500 ft
    // above ground. On the ground 212 stays 1 although the height is 0, because there the phase
    // picks the set and not the height.
    const Case cases[] = {
        {"above 10000 ft", true, 12000, 11000, MovementPhase::airborne,
         {"221=0", "219=0", "208=1", "207=1", "211=0", "209=0", "210=1", "213=0", "212=1"}},
        {"1500 ft above ground", true, 2000, 1500, MovementPhase::airborne,
         {"221=0", "219=0", "208=1", "207=1", "211=1", "209=0", "210=1", "213=1", "212=0"}},
        {"taxiing", false, 0, 0, MovementPhase::taxi,
         {"219=0", "221=0", "208=1", "207=1", "211=0", "209=1", "210=0", "213=1", "212=1", "223=0", "218=3072"}},
        {"at a stand", false, 0, 0, MovementPhase::atStand,
         {"219=0", "222=0", "208=0", "207=0", "211=0", "209=0", "210=0", "213=1", "212=1", "223=0", "218=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share object id 1001, so events left from one case would show up in the next
        // one's list.
        clearQueuedEvents();
        LiveTrafficRecord r = c.airborne ? report() : groundReport(1000, 51, 6, 0);
        LiveAircraft a = aircraftFrom(r);
        a.objectId = 1001;
        a.phase = c.phase;
        a.altitude = c.altitude;
        a.agl = c.agl;
        // Called directly, without the countdown, so the result depends on the phase and heights
        // set above.
        gf_setUpNewLiveAi(a);
        EXPECT_EQ(a.simState, SimState::inSim);
        EXPECT_EQ(eventNames(1001), c.events);
    }
}

TEST_F(SimEventHandlingTest, AStaleEntryDoesNotSetUpALaterAircraftOfTheSameHexId)
{
    const LiveTrafficRecord r = report();
    requested(r);
    post(SimEventType::liveAdded, 1002, r.hexid);
    gf_processSimEvents();
    // The aircraft goes and comes back under the same hex id, not yet created.
    g_liveAircraft.clear();
    // The entry left in g_newAiList still carries object 1002, while this aircraft has the same
    // hex id but object id 0. A match on the hex id alone would mark it as in the simulator before
    // it was created.
    requested(r).objectId = 0;
    for (int pass = 0; pass < 200; ++pass)
        gf_processSimEvents();
    EXPECT_EQ(g_liveAircraft.front().simState, SimState::createRequested);
    EXPECT_EQ(newAiCount(), 0u);
}

TEST_F(SimEventHandlingTest, ARemovalRequestedBeforeTheObjectWasKnownIsServedAtTheSetUp)
{
    const LiveTrafficRecord r = report();
    LiveAircraft& a = requested(r);
    // The request is kept in two places: the state changes at once, and removeWhenSetUp remembers
    // that the removal has yet to be queued when an object id arrives.
    gf_removeAc(a);   // no object yet: nothing can be queued
    EXPECT_EQ(a.simState, SimState::removeRequested);
    EXPECT_TRUE(g_removalQueue.empty());
    EXPECT_TRUE(a.removeWhenSetUp);
    post(SimEventType::liveAdded, 1005, r.hexid);
    // Counts 0 to 200 inclusive, thus 201 calls: one to take the event and 200 for the countdown.
    for (int pass = 0; pass <= 200; ++pass)
        gf_processSimEvents();
    EXPECT_EQ(g_removalQueue, (std::deque<std::uint32_t>{1005}));
    gf_removeAc(g_liveAircraft.front());   // a second request adds nothing
    EXPECT_EQ(g_removalQueue.size(), 1u);
}

TEST_F(SimEventHandlingTest, ObjectRemovedErasesOrRecreatesTheAircraft)
{
    g_flightPlanFolder = m_dir / "orig_dest";
    std::filesystem::create_directories(g_flightPlanFolder);
    // The plan file is named after the object id. It is written by hand here so that its deletion
    // on removal can be seen.
    std::ofstream(g_flightPlanFolder / "1001.pln") << "plan";
    LiveAircraft gone = inSimAircraft(report(), 1001);
    gone.flightPlanLoaded = true;
    LiveAircraft again = inSimAircraft(report(), 1002);
    // Both aircraft come from the same report, so the second gets a hex id of its own.
    again.record.hexid = 0x111111;
    // This state makes the difference when the object goes: an aircraft marked recreate stays in
    // the list without an object, the other one is erased.
    again.simState = SimState::recreate;
    // Chosen to differ from the 5 and 4 expected below, so the checks prove that both indexes were
    // reset.
    again.throttleIndex = 2;
    again.flapsIndex = 1;
    g_liveAircraft = {gone, again};
    post(SimEventType::removed, 1001, 0);
    post(SimEventType::removed, 1002, 0);
    post(SimEventType::removed, 4242, 0);   // nobody's
    gf_processSimEvents();
    ASSERT_EQ(g_liveAircraft.size(), 1u);
    const LiveAircraft& kept = g_liveAircraft.front();
    EXPECT_EQ(kept.simState, SimState::notInSim);
    EXPECT_TRUE(kept.recreated);
    EXPECT_EQ(kept.objectId, 0u);
    EXPECT_EQ(kept.throttleIndex, 5);
    EXPECT_EQ(kept.flapsIndex, 4);
    EXPECT_FALSE(std::filesystem::exists(g_flightPlanFolder / "1001.pln"));
}

TEST_F(SimEventHandlingTest, InRangeDataAndStaticCg)
{
    LiveAircraft a = inSimAircraft(groundReport(1000, 51, 6, 0), 1001);
    a.onGround = true;
    a.record.staticCgHeightFt = 8;
    g_liveAircraft = {a};
    post(SimEventType::inRangeData, 1001, 1, 150, 7);
    post(SimEventType::staticCg, 1001, 0, 0.5, -1 * g_degToRad);
    gf_processSimEvents();
    LiveAircraft& b = g_liveAircraft.front();
    EXPECT_FALSE(b.landed);   // already on the ground: no touchdown again
    EXPECT_EQ(b.agl, 7);
    // On the ground the altitude is the ground altitude plus the static CG height, 150 + 8 = 158.
    // The reported 7 ft goes to agl and is not added.
    EXPECT_EQ(b.altitude, 158);
    EXPECT_EQ(b.record.staticCgHeightFt, 8);   // 0.5 ft refused
    // The posted pitch was -1 degree and 0.7 degree is stored. The second event's 2.5 degrees is
    // taken unchanged, together with its 12 ft.
    EXPECT_NEAR(b.record.staticPitch, 0.7 * g_degToRad, 1e-15);
    EXPECT_EQ(logCount("static CG 0.5ft wrong?"), 1);
    post(SimEventType::staticCg, 1001, 0, 12, 2.5 * g_degToRad);
    gf_processSimEvents();
    EXPECT_EQ(b.record.staticCgHeightFt, 12);
    EXPECT_NEAR(b.record.staticPitch, 2.5 * g_degToRad, 1e-15);
}

TEST_F(SimEventHandlingTest, CreateFailedAndBlockedFindTheirAircraft)
{
    LiveAircraft live = aircraftFrom(report());
    live.record.hexid = 10001;
    live.record.liveryTitle = "Refused Title";
    live.simState = SimState::createRequested;
    SimAircraft statik;
    statik.record.hexid = 10000;
    statik.record.liveryTitle = "Static Title";
    g_liveAircraft = {live};
    g_staticAircraft = {statik};
    // No object exists after a failed creation, so the object id is 0 and the hex id in value is
    // the key. It is looked up among static and live aircraft alike; 10000 must leave the live
    // 10001 alone.
    post(SimEventType::createFailed, 0, 10000);
    gf_processSimEvents();
    EXPECT_TRUE(g_staticAircraft.empty());
    EXPECT_EQ(g_liveAircraft.size(), 1u);
    post(SimEventType::createFailed, 0, 10001);
    gf_processSimEvents();
    EXPECT_TRUE(g_liveAircraft.empty());
    // The title of the failed live aircraft is remembered, so that it can be recognised as
    // uncreatable later.
    EXPECT_TRUE(gf_isUncreatableTitle("Refused Title"));
    EXPECT_TRUE(logText().find("KLM123 \"Refused Title\" could not be created by your Sim!") != std::string::npos);

    g_liveAircraft = {inSimAircraft(report(), 1001)};
    post(SimEventType::blocked, 0, report().hexid);
    // The second event finds the aircraft already in removeRequested and must add neither a queue
    // entry nor a log line.
    post(SimEventType::blocked, 0, report().hexid);
    gf_processSimEvents();
    EXPECT_EQ(g_liveAircraft.front().simState, SimState::removeRequested);
    EXPECT_EQ(g_removalQueue.size(), 1u);
    EXPECT_EQ(logCount("removed from simulator immediately while blocked"), 1);
}

TEST_F(SimEventHandlingTest, TheFlightPlanNeedsBothEndsOfTheRoute)
{
    g_flightPlanFolder = m_dir / "orig_dest";
    std::filesystem::create_directories(g_flightPlanFolder);
    LiveAircraft a = aircraftFrom(report());
    a.objectId = 1001;
    // With one end of the route empty, loadFlightPlan() gives up before it writes the file, and it
    // reports no failure.
    a.record.identity.origin = "";
    a.loadFlightPlan();
    EXPECT_FALSE(a.flightPlanLoaded);
    EXPECT_FALSE(std::filesystem::exists(g_flightPlanFolder / "1001.pln"));
    EXPECT_EQ(logCount("creating a flight plan failed"), 0);
    // Both known but no session to hand it to: the status line tells, and the
    // written file is deleted again with its object.
    a.record.identity.origin = "EHAM";
    a.loadFlightPlan();
    // The file is written before it is handed over, so it exists even though the hand-over fails.
    EXPECT_TRUE(std::filesystem::exists(g_flightPlanFolder / "1001.pln"));
    EXPECT_EQ(logCount(" creating a flight plan failed !"), 1);
}

} // namespace
} // namespace jvt::test
