#pragma once
// What the live-traffic tests share: the traffic, the queues and the options
// they read put back around every test, a log captured in a scratch folder,
// and small builders of reports and aircraft.
#include "sim_link_fixture.h"

#include "frame/parameters/catalogue.h"
#include "liveries/livery_matching.h"
#include "liveries/uncreatable_liveries.h"
#include "liveries/type_lookups.h"
#include "support/installed_liveries.h"
#include "support/reference_types.h"
#include "simlink/flight_plans.h"
#include "simlink/live_traffic.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "simlink/user_state.h"
#include "stands/park_airports_state.h"
#include "stands/static_parking.h"

#include <optional>

namespace jvt::test {

// The traffic, the queues, the known types and the options the live-traffic
// code reads, put back before and after a test.
class TrafficTestState {
public:
    static void resetTraffic()
    {
        gf_clearTraffic();
        gf_clearRequestQueues();
        g_staticAircraft.clear();
        gf_clearUncreatableLiveries();
        g_flightPlanFolder.clear();
        g_userOnGround = false;
    }
    void setUp()
    {
        resetTraffic();
        const std::vector<std::pair<std::string, int>> types{
            {"C172", 0}, {"C25A", 1}, {"A320", 2}, {"B744", 3}, {"F16", 4}, {"EC35", 5}};
        m_types.emplace(types);
        m_liveries.emplace(genericLiveries(types));
        g_halfSpanByType = {{"A320", 0.0096}, {"B744", 0.0174}, {"C172", 0.003}};
        LOG.value = false;
        GUID_CHANGES.value = true;
        LIGHT_AIRCRAFT.value = true;
        HELICOPTERS.value = true;
        HIGH_PERF_AIRCRAFT.value = true;
        COLLISION_USER_AIR.value = true;
        COLLISION_USER_GND.value = true;
        NAV_LIGHTS_WHILE_PARKED.value = false;
        MAX_LIVE.value = -1;
        BLOCK_CALLSIGN.setValue({});
        g_passCounter = 100000;
        // The user far away, in the air.
        UserAircraftState user;
        user.latitude = 10.0;
        user.longitude = 10.0;
        user.altitude = 30000;
        user.altitudeAboveGround = 30000;
        gf_setUserState(user);
        g_userOnGround = false;
    }
    void tearDown()
    {
        resetTraffic();
        gf_setUserState(UserAircraftState{});
        m_liveries.reset();
        m_types.reset();
    }

private:
    std::optional<ScopedReferenceTypes> m_types;
    std::optional<ScopedInstalledLiveries> m_liveries;
};

class LiveTrafficTest : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        m_traffic.setUp();
    }
    void TearDown() override
    {
        m_traffic.tearDown();
        SimLinkTest::TearDown();
    }
    static void resetTraffic() { TrafficTestState::resetTraffic(); }

    // A report of hex id 0x4ca123 at the pass's position, airborne at 5000 ft.
    static LiveTrafficRecord report(double time = 1'700'000'000.0, double lat = 51.0, double lon = 6.0)
    {
        LiveTrafficRecord r;
        r.identity.callsign = "KLM123";
        r.identity.type = "A320";
        r.identity.registration = "PH-EXA";
        r.identity.origin = "EHAM";
        r.identity.destination = "EDDL";
        r.hexid = 0x4ca123;
        r.time = time;
        r.latitude = lat;
        r.longitude = lon;
        r.altitude = 5000;
        r.groundSpeed = 250;
        r.track = 90;
        r.airborne = true;
        r.duePass = g_passCounter.load();
        return r;
    }
    static LiveTrafficRecord groundReport(double time, double lat, double lon, double speed)
    {
        LiveTrafficRecord r = report(time, lat, lon);
        r.altitude = 0;
        r.airborne = false;
        r.groundSpeed = speed;
        return r;
    }

    // A live aircraft built from the record as the pass builds it.
    static LiveAircraft aircraftFrom(const LiveTrafficRecord& r)
    {
        AircraftRecord record(r.identity);
        record.category = gf_typeCategory(r.identity.type);
        record.hexid = r.hexid;
        return LiveAircraft(record, gf_trackPointOf(r), r.time);
    }
    static LiveAircraft inSimAircraft(const LiveTrafficRecord& r, std::uint32_t objectId = 1001)
    {
        LiveAircraft a = aircraftFrom(r);
        a.simState = SimState::inSim;
        a.objectId = objectId;
        a.phase = MovementPhase::airborne;
        a.latitude = r.latitude;
        a.longitude = r.longitude;
        a.altitude = r.altitude;
        return a;
    }

    static std::vector<ClientEventRequest> queuedEvents()
    {
        std::lock_guard lock(g_simConnectMutex);
        return g_clientEventQueue;
    }
    static void clearQueuedEvents()
    {
        std::lock_guard lock(g_simConnectMutex);
        g_clientEventQueue.clear();
    }

    std::optional<ScopedReferenceTypes> m_types;

    TrafficTestState m_traffic;
};

} // namespace jvt::test
