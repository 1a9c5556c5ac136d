// The SimConnect-shaped layer against a stepped stand-in: the world moves
// only when the test advances it.
#include "platform/simconnect/sim_standin.h"
#include "platform/simconnect/simconnect.h"
#include "sim_test_client.h"
#include "support/paths.h"

#include "frame/util/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

using namespace jvt::platform;
using jvt::test::SimTestClient;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The start time is fixed rather than taken from the machine's clock, so that each run of a test
// sees the same simulated date.
SimScenario scenarioAt(std::int64_t zulu = 1704067200 /* 2024-01-01 00:00:00 */)
{
    SimScenario s = gf_defaultSimScenario();
    s.zuluStartEpoch = zulu;
    return s;
}

struct StandinTest : ::testing::Test {
    std::shared_ptr<SimStandin> sim = std::make_shared<SimStandin>(scenarioAt());
    ScopedSimStandin installed{sim};
    SimTestClient client;

    // The dispatch takes the open record off the queue, so later dispatches bring just what the
    // test itself causes. The record stays in client.received, so tests filter by kind or clear
    // the list.
    void openSession()
    {
        ASSERT_EQ(client.open(), S_OK);
        ASSERT_EQ(client.dispatch(), S_OK);
    }
    // Advances in 10 ms steps, dispatching after each.
    void run(int ms)
    {
        // The time is rounded up to whole steps: run(190) makes 19 steps, while run(25) would
        // advance by 30 ms.
        for (int t = 0; t < ms; t += 10) {
            sim->advance(std::chrono::milliseconds(10));
            client.dispatch();
        }
    }
    // The order of the calls for one definition fixes the layout of its data block. Texts pass a
    // null unit. A failed ASSERT leaves just this helper, not the test that called it.
    void define(std::uint32_t def, const char* name, const char* units, SimDatumType type = SimDatumType::Float64)
    {
        ASSERT_EQ(SimConnect_AddToDataDefinition(client.handle, def, name, units, type, 0, SIMCONNECT_UNUSED), S_OK);
    }
    // Eight doubles in this order make the 64-byte block that the tests write with
    // SimConnect_SetDataOnSimObject. A change of order here shifts the meaning of each block[8] in
    // the tests.
    void definePosition()
    {
        define(402, "Plane Latitude", "degree");
        define(402, "Plane Longitude", "degree");
        define(402, "Plane Pitch degrees", "radians");
        define(402, "Plane Bank degrees", "radians");
        define(402, "Plane Heading degrees true", "radians");
        define(402, "Plane Altitude", "feet");
        define(402, "Vertical Speed", "feet per second");
        define(402, "Airspeed True", "knots");
    }
    // The reply's offsets follow from this order: height above ground at 0, ground at 8, the
    // on-ground flag at 16 and the ATC id at 24, in all 8 + 8 + 8 + 32 = 56 bytes.
    void defineInRange()
    {
        define(404, "Plane Alt Above Ground", "feet");
        define(404, "Ground Altitude", "feet");
        define(404, "SIM ON GROUND", "Bool", SimDatumType::Int64);
        define(404, "ATC ID", nullptr, SimDatumType::String32);
    }
    // Returns the send id of the call, which an exception would name, and not the object's id.
    // That one arrives in an AssignedObjectId record with request id 104 at a later dispatch. The
    // default altitude of 93 ft lies 10 ft above the ground at 83 ft.
    std::uint32_t create(const char* title, const char* tail, double lat = 51.4710, double lon = -0.4870,
                         double altFt = 93, bool onGround = true)
    {
        SIMCONNECT_DATA_INITPOSITION init;
        init.latitude = lat;
        init.longitude = lon;
        init.altitude = altFt;
        init.heading = 90;
        init.onGround = onGround ? 1 : 0;
        // This has to be an EXPECT, as ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(SimConnect_AICreateNonATCAircraft(client.handle, title, tail, init, 104), S_OK);
        return client.lastSendId();
    }
};

// ---- open ----

TEST(SimStandinOpen, LateSimulatorRefusesOpenUntilReady)
{
    // The test stops 10 ms short of the 3000 ms delay and then steps exactly onto it, which shows
    // that the simulator is ready at the limit itself and not one step later.
    SimScenario s = scenarioAt();
    s.startDelayMs = 3000;
    auto sim = std::make_shared<SimStandin>(s);
    ScopedSimStandin installed(sim);
    SimTestClient client;
    EXPECT_NE(client.open(), S_OK);
    sim->advance(std::chrono::milliseconds(2990));
    EXPECT_NE(client.open(), S_OK);
    sim->advance(std::chrono::milliseconds(10));
    ASSERT_EQ(client.open(), S_OK);
    ASSERT_EQ(client.dispatch(), S_OK);
    auto opens = client.of(SimRecvId::Open);
    // The two refused attempts leave nothing behind: one open record arrives and one session is
    // counted.
    ASSERT_EQ(opens.size(), 1u);
    const auto& open = opens[0].as<SimRecvOpen>();
    EXPECT_STREQ(open.applicationName, "Prepar3D\xC2\xAE v5");
    EXPECT_EQ(open.applicationVersionMajor, 5u);
    EXPECT_EQ(sim->openSessionCount(), 1u);
    EXPECT_TRUE(sim->violations().empty());
}

TEST(SimStandinOpen, InjectedFailuresAndQuitRefuseOpen)
{
    auto sim = std::make_shared<SimStandin>(scenarioAt());
    ScopedSimStandin installed(sim);
    // The injected failures are counted down, so the third attempt succeeds without any time
    // passing. The refusal after quit() is of another kind and needs no count.
    sim->failNextCalls("SimConnect_Open", 2);
    SimTestClient client;
    EXPECT_NE(client.open(), S_OK);
    EXPECT_NE(client.open(), S_OK);
    EXPECT_EQ(client.open(), S_OK);
    sim->quit();
    SimTestClient late;
    EXPECT_NE(late.open(), S_OK);
}

// ---- registrations ----

TEST_F(StandinTest, RegistrationsAreLoggedInOrderWithoutViolations)
{
    // The session is opened without a dispatch, so that the open record is still queued and its
    // order against the first "Sim" record can be checked further down.
    ASSERT_EQ(client.open(), S_OK);
    SimConnect_SubscribeToSystemEvent(client.handle, 201, "Sim");
    SimConnect_SubscribeToSystemEvent(client.handle, 204, "Frame");
    define(407, "TITLE", nullptr, SimDatumType::StringV);
    define(409, "SIM ON GROUND", "Bool", SimDatumType::Int64);
    SimConnect_MapClientEventToSimEvent(client.handle, 220, "GEAR_SET");
    SimConnect_MapClientEventToSimEvent(client.handle, 221, "ENGINE_AUTO_START");
    SimConnect_AddClientEventToNotificationGroup(client.handle, 301, 220, true);
    SimConnect_SetNotificationGroupPriority(client.handle, 301, SIMCONNECT_GROUP_PRIORITY_HIGHEST);

    // A log line holds the call's name, its ids and its text or value. Units and data types are
    // left out, and the flag true appears as 1.
    std::vector<std::string> expected = {
        "SimConnect_Open QORV_P3D",
        "SimConnect_SubscribeToSystemEvent 201 Sim",
        "SimConnect_SubscribeToSystemEvent 204 Frame",
        "SimConnect_AddToDataDefinition 407 TITLE",
        "SimConnect_AddToDataDefinition 409 SIM ON GROUND",
        "SimConnect_MapClientEventToSimEvent 220 GEAR_SET",
        "SimConnect_MapClientEventToSimEvent 221 ENGINE_AUTO_START",
        "SimConnect_AddClientEventToNotificationGroup 301 220 1",
        "SimConnect_SetNotificationGroupPriority 301 1",
    };
    EXPECT_EQ(sim->callLogLines(), expected);
    EXPECT_TRUE(sim->violations().empty());

    // "Sim" tells the running state at once, after the open record.
    client.dispatch();
    // Subscribing to "Sim" queued an event without any time having passed. Its data of 1 means
    // that the simulation runs.
    ASSERT_EQ(client.received.size(), 2u);
    EXPECT_EQ(client.received[0].id(), SimRecvId::Open);
    ASSERT_EQ(client.received[1].id(), SimRecvId::Event);
    EXPECT_EQ(client.received[1].as<SimRecvEvent>().eventId, 201u);
    EXPECT_EQ(client.received[1].as<SimRecvEvent>().data, 1u);
}

TEST_F(StandinTest, UnknownNamesAreExceptionsAndViolations)
{
    openSession();
    SimConnect_SubscribeToSystemEvent(client.handle, 201, "Simm");
    // The send id has to be fetched right after the call it belongs to, before the next call takes
    // over as the last one sent.
    std::uint32_t subscribeId = client.lastSendId();
    SimConnect_MapClientEventToSimEvent(client.handle, 220, "GEAR_SETT");
    SimConnect_AddToDataDefinition(client.handle, 402, "Plane Latitud", "degree");
    // The name is right and the unit is not, which counts as an error of its own: the four calls
    // give four exceptions and four violations.
    SimConnect_AddToDataDefinition(client.handle, 402, "Plane Latitude", "furlongs");
    client.dispatch();
    auto exceptions = client.of(SimRecvId::Exception);
    ASSERT_EQ(exceptions.size(), 4u);
    EXPECT_EQ(exceptions[0].as<SimRecvException>().exception, static_cast<std::uint32_t>(SimException::NameUnrecognized));
    EXPECT_EQ(exceptions[0].as<SimRecvException>().sendId, subscribeId);
    EXPECT_EQ(sim->violations().size(), 4u);
}

// ---- time: seconds and frames ----

TEST_F(StandinTest, SecondRequestRepliesOncePerSimulatedSecondWhileRunning)
{
    openSession();
    define(409, "SIM ON GROUND", "Bool", SimDatumType::Int64);
    SimConnect_SubscribeToSystemEvent(client.handle, 201, "Sim");
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(client.handle, 108, 409, SIMCONNECT_OBJECT_ID_USER, SimPeriod::Second),
              S_OK);
    // The 500 steps of 10 ms make five simulated seconds and so five replies, however often the
    // client dispatches in between.
    run(5000);
    auto replies = client.dataOf(108);
    ASSERT_EQ(replies.size(), 5u);
    for (const auto& r : replies) {
        EXPECT_EQ(r.as<SimRecvObjectData>().objectId, 1u); // the user's real id
        EXPECT_EQ(r.as<SimRecvObjectData>().dataSize(), 8u);
        EXPECT_EQ(r.value<std::int64_t>(0), 1);
    }

    // A paused flight gives no ticks; "Sim" 0 and 1 mark the change.
    sim->setRunning(false);
    // Three seconds pass while the simulation stands still, and they are not made up for later:
    // after two more running seconds the count goes from 5 to 7, not to 10.
    run(3000);
    EXPECT_EQ(client.dataOf(108).size(), 5u);
    sim->setRunning(true);
    run(2000);
    EXPECT_EQ(client.dataOf(108).size(), 7u);
    std::vector<std::uint32_t> simStates;
    for (const auto& e : client.of(SimRecvId::Event))
        if (e.as<SimRecvEvent>().eventId == 201)
            simStates.push_back(e.as<SimRecvEvent>().data);
    // The first 1 is the state told on subscribing; the 0 and the second 1 come from the two
    // setRunning calls.
    EXPECT_EQ(simStates, (std::vector<std::uint32_t>{1, 0, 1}));

    // Never ends the request.
    SimConnect_RequestDataOnSimObject(client.handle, 108, 409, SIMCONNECT_OBJECT_ID_USER, SimPeriod::Never);
    // Had the request lived on, these two seconds would have raised the count from 7 to 9.
    run(2000);
    EXPECT_EQ(client.dataOf(108).size(), 7u);
    EXPECT_TRUE(sim->violations().empty());
}

TEST_F(StandinTest, FramesArriveAtTheConfiguredRate)
{
    openSession();
    SimConnect_SubscribeToSystemEvent(client.handle, 204, "Frame");
    run(1000);
    auto frames = client.of(SimRecvId::EventFrame);
    // The default scenario runs at 30 frames per second, so one second gives exactly 30.
    EXPECT_EQ(frames.size(), 30u);
    ASSERT_FALSE(frames.empty());
    EXPECT_FLOAT_EQ(frames[0].as<SimRecvEventFrame>().frameRate, 30.0f);
    EXPECT_EQ(frames[0].as<SimRecvEventFrame>().eventId, 204u);

    sim->setFrameRate(60);
    client.received.clear();
    run(1000);
    // The rate changes during the run, so the first frame at the new rate may fall to either side
    // of the second's edge. One frame of tolerance covers that.
    EXPECT_NEAR(static_cast<double>(client.of(SimRecvId::EventFrame).size()), 60.0, 1.0);

    // One large step queues the same frames as many small ones.
    client.received.clear();
    // 60 seconds at 60 frames per second queue some 3600 records, and the single dispatch that
    // follows has to deliver them all.
    sim->advance(std::chrono::seconds(60));
    client.dispatch();
    EXPECT_NEAR(static_cast<double>(client.of(SimRecvId::EventFrame).size()), 3600.0, 1.0);
}

// ---- data about the user ----

TEST_F(StandinTest, UserStateOnceGivesTheNinetySixByteBlock)
{
    openSession();
    // Twelve values of 8 bytes give the 96 bytes, and each value lies at 8 times its place in this
    // list: the heading, fifth, is at 32 and the zulu time, ninth, at 64.
    define(403, "Plane Latitude", "degree");
    define(403, "Plane Longitude", "degree");
    define(403, "Plane Pitch degrees", "radians");
    define(403, "Plane Bank degrees", "radians");
    define(403, "Plane Heading degrees true", "radians");
    define(403, "Plane Altitude", "feet");
    define(403, "Plane Alt Above Ground", "feet");
    define(403, "Ground Velocity", "knots");
    define(403, "ZULU TIME", "Seconds", SimDatumType::Int64);
    define(403, "ZULU DAY OF YEAR", "Number", SimDatumType::Int64);
    define(403, "ZULU YEAR", "Number", SimDatumType::Int64);
    define(403, "LIGHT STATES", "Mask", SimDatumType::Int64);
    // The test changes a copy of the user's aircraft and hands it back as a whole, so members it
    // does not touch keep their values.
    SimUserAircraft user = sim->user();
    user.groundSpeedKt = 12.5;
    user.lightMask = 0x5;
    sim->setUser(user);
    sim->setZuluEpoch(1709164800 + 3600); // 2024-02-29 01:00
    SimConnect_RequestDataOnSimObject(client.handle, 109, 403, SIMCONNECT_OBJECT_ID_USER, SimPeriod::Once);
    // A request for Once needs no simulated time: its reply is there at the next dispatch, without
    // an advance.
    client.dispatch();
    auto replies = client.dataOf(109);
    ASSERT_EQ(replies.size(), 1u);
    const auto& r = replies[0];
    ASSERT_EQ(r.as<SimRecvObjectData>().dataSize(), 96u);
    EXPECT_EQ(r.as<SimRecvObjectData>().defineCount, 12u);
    EXPECT_DOUBLE_EQ(r.value<double>(0), user.latitude);
    EXPECT_DOUBLE_EQ(r.value<double>(8), user.longitude);
    EXPECT_DOUBLE_EQ(r.value<double>(32), user.headingRad);
    EXPECT_DOUBLE_EQ(r.value<double>(40), 90.0);
    // The height above ground is worked out from the altitude of 90 ft and the ground at 83 ft,
    // which gives 7.
    EXPECT_DOUBLE_EQ(r.value<double>(48), 90.0 - 83.0);
    EXPECT_DOUBLE_EQ(r.value<double>(56), 12.5);
    EXPECT_EQ(r.value<std::int64_t>(64), 3600);
    // The day of the year counts from 1: 31 days of January plus 29 of February give 60. The zulu
    // time above counts from midnight, so 01:00 is 3600.
    EXPECT_EQ(r.value<std::int64_t>(72), 60);
    EXPECT_EQ(r.value<std::int64_t>(80), 2024);
    EXPECT_EQ(r.value<std::int64_t>(88), 5);
}

TEST_F(StandinTest, TitleAndModelTexts)
{
    openSession();
    define(407, "TITLE", nullptr, SimDatumType::StringV);
    define(408, "ATC MODEL", nullptr, SimDatumType::String32);
    SimUserAircraft user = sim->user();
    user.title = "A title of exactly thirty-one ch";
    user.model = "B738.0.text";
    sim->setUser(user);
    SimConnect_RequestDataOnSimObject(client.handle, 106, 407, SIMCONNECT_OBJECT_ID_USER, SimPeriod::Once);
    SimConnect_RequestDataOnSimObject(client.handle, 107, 408, SIMCONNECT_OBJECT_ID_USER, SimPeriod::Once);
    client.dispatch();
    ASSERT_EQ(client.dataOf(106).size(), 1u);
    ASSERT_EQ(client.dataOf(107).size(), 1u);
    EXPECT_EQ(client.dataOf(106)[0].text(0), user.title);
    // A StringV value varies in length, so the test asks for a size that is a multiple of 4 and
    // not for a fixed number.
    EXPECT_EQ(client.dataOf(106)[0].as<SimRecvObjectData>().dataSize() % 4, 0u);
    EXPECT_EQ(client.dataOf(107)[0].text(0), "B738.0.text");
    // A String32 field takes its full 32 bytes even though this text has 11 characters.
    EXPECT_EQ(client.dataOf(107)[0].as<SimRecvObjectData>().dataSize(), 32u);
}

// ---- AI objects ----

TEST_F(StandinTest, CreateMoveAndRemoveAnAiObject)
{
    openSession();
    SimConnect_SubscribeToSystemEvent(client.handle, 202, "ObjectAdded");
    SimConnect_SubscribeToSystemEvent(client.handle, 203, "ObjectRemoved");
    definePosition();
    defineInRange();
    SimConnect_MapClientEventToSimEvent(client.handle, 220, "GEAR_SET");
    SimConnect_MapClientEventToSimEvent(client.handle, 211, "LANDING_LIGHTS_SET");
    SimConnect_MapClientEventToSimEvent(client.handle, 214, "ALL_LIGHTS_TOGGLE");
    SimConnect_MapClientEventToSimEvent(client.handle, 215, "FREEZE_LATITUDE_LONGITUDE_SET");

    std::uint32_t sendId = create("Airliner Livery One", "BAW123");
    EXPECT_GT(sendId, 0u);
    client.dispatch();
    auto assigned = client.of(SimRecvId::AssignedObjectId);
    // The caller learns the object's id from this record, and the request id of 104 tells which
    // creation it answers.
    ASSERT_EQ(assigned.size(), 1u);
    std::uint32_t id = assigned[0].as<SimRecvAssignedObjectId>().objectId;
    EXPECT_EQ(assigned[0].as<SimRecvAssignedObjectId>().requestId, 104u);
    EXPECT_GT(id, 1u);
    auto added = client.of(SimRecvId::EventObjectAddRemove);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].as<SimRecvEventObjectAddRemove>().eventId, 202u);
    EXPECT_EQ(added[0].as<SimRecvEventObjectAddRemove>().data, id);
    EXPECT_EQ(added[0].as<SimRecvEventObjectAddRemove>().objectType, static_cast<std::uint32_t>(SimObjectType::Aircraft));

    // In range: the user and the new object, each with its ATC id.
    SimConnect_RequestDataOnSimObjectType(client.handle, 101, 404, 195200, SimObjectType::Aircraft);
    client.dispatch();
    auto inRange = client.dataOf(101);
    ASSERT_EQ(inRange.size(), 2u);
    // Each reply by type tells how many there are in all and its own place, counted from 1, so the
    // second of two has entry number 2 and a client can tell when the list is complete.
    EXPECT_EQ(inRange[0].as<SimRecvObjectData>().outOf, 2u);
    EXPECT_EQ(inRange[1].as<SimRecvObjectData>().entryNumber, 2u);
    EXPECT_EQ(inRange[1].as<SimRecvObjectData>().objectId, id);
    EXPECT_EQ(inRange[1].as<SimRecvObjectData>().dataSize(), 56u);
    EXPECT_DOUBLE_EQ(inRange[1].value<double>(0), 93.0 - 83.0); // agl
    EXPECT_DOUBLE_EQ(inRange[1].value<double>(8), 83.0);        // ground
    EXPECT_EQ(inRange[1].value<std::int64_t>(16), 1);           // within the static CG of 10 ft
    EXPECT_EQ(inRange[1].text(24), "BAW123");

    // Positions, client events and a release come back exactly as sent.
    double block[8] = {51.4720, -0.4860, -0.05, 0.1, 1.5, 300.0, 8.5, 140.0};
    ASSERT_EQ(SimConnect_SetDataOnSimObject(client.handle, 402, id, 0, 0, 64, block), S_OK);
    // The same buffer is changed and sent again. The first entry of the history still shows
    // 51.4720 below, which holds because the call copied the values instead of keeping the
    // pointer.
    block[0] = 51.4730;
    ASSERT_EQ(SimConnect_SetDataOnSimObject(client.handle, 402, id, 0, 0, 64, block), S_OK);
    SimConnect_AIReleaseControl(client.handle, id, 103);
    SimConnect_TransmitClientEvent(client.handle, id, 215, 1, 301, 0);
    SimConnect_TransmitClientEvent(client.handle, id, 220, 0, 301, 0);
    SimConnect_TransmitClientEvent(client.handle, id, 211, 1, 301, 0);
    SimConnect_TransmitClientEvent(client.handle, id, 214, 0, 301, 0);

    // No dispatch has run since the writes, so the calls act on the world at once; the dispatch
    // matters just for what comes back to the client.
    auto obj = sim->object(id);
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->title, "Airliner Livery One");
    EXPECT_EQ(obj->atcId, "BAW123");
    EXPECT_EQ(obj->createSendId, sendId);
    EXPECT_DOUBLE_EQ(obj->initPosition.heading, 90.0);
    ASSERT_EQ(obj->positions.size(), 2u);
    EXPECT_DOUBLE_EQ(obj->positions[0].pose.latitude, 51.4720);
    EXPECT_DOUBLE_EQ(obj->positions[1].pose.latitude, 51.4730);
    EXPECT_DOUBLE_EQ(obj->positions[1].pose.pitchRad, -0.05);
    EXPECT_DOUBLE_EQ(obj->positions[1].pose.headingRad, 1.5);
    EXPECT_DOUBLE_EQ(obj->positions[1].pose.altitudeFt, 300.0);
    EXPECT_DOUBLE_EQ(obj->positions[1].pose.verticalSpeedFps, 8.5);
    EXPECT_DOUBLE_EQ(obj->positions[1].pose.trueAirspeedKt, 140.0);
    EXPECT_LT(obj->positions[0].sequence, obj->positions[1].sequence);
    // The release is not among the events, which leaves the four transmitted ones in the order
    // sent: 215, 220, 211 and 214. GEAR_SET, sent second, is therefore at place 1.
    ASSERT_EQ(obj->events.size(), 4u);
    EXPECT_EQ(obj->events[1].name, "GEAR_SET");
    EXPECT_EQ(obj->events[1].data, 0u);
    EXPECT_TRUE(obj->state.released);
    EXPECT_TRUE(obj->state.freezeLatLon);
    EXPECT_FALSE(obj->state.gearDown);
    // landing on, then everything toggled
    EXPECT_FALSE(obj->state.lightOn(SimLight::Landing));
    // The toggle flips each light for itself: the landing light, switched on by event 211, goes
    // off, while the navigation light was off and comes on.
    EXPECT_TRUE(obj->state.lightOn(SimLight::Nav));

    // Removal: ObjectRemoved, and the object is gone from the range.
    ASSERT_EQ(SimConnect_AIRemoveObject(client.handle, id, 105), S_OK);
    client.received.clear();
    SimConnect_RequestDataOnSimObjectType(client.handle, 101, 404, 195200, SimObjectType::Aircraft);
    client.dispatch();
    auto removed = client.of(SimRecvId::EventObjectAddRemove);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].as<SimRecvEventObjectAddRemove>().eventId, 203u);
    EXPECT_EQ(removed[0].as<SimRecvEventObjectAddRemove>().data, id);
    EXPECT_EQ(client.dataOf(101).size(), 1u);
    // A removed object can still be looked up, with its flag set, so that a test can examine its
    // history. It no longer counts as live.
    EXPECT_TRUE(sim->object(id)->removed);
    EXPECT_EQ(sim->liveObjectCount(), 0u);
    EXPECT_TRUE(sim->violations().empty());
}

TEST_F(StandinTest, ControlWritesAndFlightPlanAreRecorded)
{
    openSession();
    // The three percentages make a block of 24 bytes in this order. The throttles below are set to
    // -20, so negative values must pass through unchanged.
    define(401, "SPOILERS HANDLE POSITION", "percent");
    define(401, "GENERAL ENG THROTTLE LEVER POSITION:1", "percent");
    define(401, "GENERAL ENG THROTTLE LEVER POSITION:2", "percent");
    create("Airliner Livery One", "DLH4");
    client.dispatch();
    // With at(0) a missing record throws and ends the test here, instead of reading past the end
    // of an empty list.
    std::uint32_t id = client.of(SimRecvId::AssignedObjectId).at(0).as<SimRecvAssignedObjectId>().objectId;

    double controls[3] = {100.0, -20.0, -20.0};
    ASSERT_EQ(SimConnect_SetDataOnSimObject(client.handle, 401, id, 0, 0, 24, controls), S_OK);

    jvt::test::TempDir dir;
    std::string plan = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SimBase.Document Type=\"AceXML\" version=\"4,3\">\n"
                       "<FlightPlan.FlightPlan>\n<FPType>IFR</FPType>\n<DepartureID>EDDF</DepartureID>\n"
                       "<DestinationID>EGLL</DestinationID>\n</FlightPlan.FlightPlan>\n</SimBase.Document>\n";
    jvt::test::writeFile(dir / "1000.pln", plan);
    ASSERT_EQ(SimConnect_AISetAircraftFlightPlan(client.handle, id, (dir / "1000.pln").c_str(), 110), S_OK);
    // A missing file comes back as exception 23 with that call's send id.
    SimConnect_AISetAircraftFlightPlan(client.handle, id, (dir / "missing.pln").c_str(), 110);
    std::uint32_t missingId = client.lastSendId();
    client.dispatch();

    auto obj = sim->object(id);
    ASSERT_EQ(obj->controlWrites.size(), 1u);
    EXPECT_DOUBLE_EQ(obj->controlWrites[0].spoilersPercent, 100.0);
    EXPECT_DOUBLE_EQ(obj->controlWrites[0].throttle2Percent, -20.0);
    ASSERT_EQ(obj->flightPlans.size(), 1u);
    // What is recorded is the plan's text and not its path, so it can still be checked when the
    // file itself is gone.
    EXPECT_EQ(obj->flightPlans[0].text, plan);
    auto exceptions = client.of(SimRecvId::Exception);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0].as<SimRecvException>().exception, static_cast<std::uint32_t>(SimException::LoadFlightplanFailed));
    EXPECT_EQ(exceptions[0].as<SimRecvException>().sendId, missingId);
    // A plan that cannot be loaded is reported to the client but is not held against it as a
    // violation, unlike the misspelt names in the test further up.
    EXPECT_TRUE(sim->violations().empty());
}

// With a record limit (as the program's real-time stand-in has) changing
// traffic does not make the world grow: only the last removed objects keep
// their histories.
TEST_F(StandinTest, RemovedObjectsAreForgottenUnderARecordLimit)
{
    sim->setRecordLimit(100);
    openSession();
    std::uint32_t last = 0;
    for (int i = 0; i < 200; ++i) {
        // Without this, at(0) would return the first round's id each time, and the later rounds
        // would try to remove an object that is already gone.
        client.received.clear();
        create("Airliner Livery One", ("C" + std::to_string(i)).c_str());
        client.dispatch();
        last = client.of(SimRecvId::AssignedObjectId).at(0).as<SimRecvAssignedObjectId>().objectId;
        ASSERT_EQ(SimConnect_AIRemoveObject(client.handle, last, 105), S_OK);
    }
    // The 200 rounds leave 64 objects, so the number of removed objects kept is not the record
    // limit of 100 set above.
    EXPECT_EQ(sim->objects().size(), 64u);
    EXPECT_TRUE(sim->object(last)->removed);
    // The object was never moved, so the empty history follows from the test itself and not from
    // forgetting.
    EXPECT_TRUE(sim->object(last)->positions.empty());
    EXPECT_TRUE(sim->violations().empty());
}

TEST_F(StandinTest, RefusedTitleAndObjectLimitComeBackAsExceptions)
{
    openSession();
    SimConnect_SubscribeToSystemEvent(client.handle, 202, "ObjectAdded");
    sim->refuseTitle("Broken Livery");
    std::uint32_t refusedId = create("Broken Livery", "EZY1");
    std::uint32_t emptyId = create("", "EZY2");
    // The limit is set after the two refused creations, and neither they nor the user's aircraft
    // use it up: EZY3 still gets the one place and EZY4 is the first to go over it.
    sim->setObjectLimit(1);
    create("Good Livery", "EZY3");
    std::uint32_t overLimitId = create("Good Livery", "EZY4");
    client.dispatch();

    auto exceptions = client.of(SimRecvId::Exception);
    ASSERT_EQ(exceptions.size(), 3u);
    // The exceptions come in the order of the calls at fault, so each place can be matched with
    // the send id kept above. The successful EZY3 leaves no gap.
    auto ex = [&](int i) { return exceptions[i].as<SimRecvException>(); };
    EXPECT_EQ(ex(0).exception, static_cast<std::uint32_t>(SimException::CreateObjectFailed));
    EXPECT_EQ(ex(0).sendId, refusedId);
    EXPECT_EQ(ex(1).exception, static_cast<std::uint32_t>(SimException::CreateObjectFailed));
    EXPECT_EQ(ex(1).sendId, emptyId);
    EXPECT_EQ(ex(2).exception, static_cast<std::uint32_t>(SimException::TooManyObjects));
    EXPECT_EQ(ex(2).sendId, overLimitId);
    // Of the four creations just the successful one raises ObjectAdded; a client must not count on
    // that event after a refusal.
    EXPECT_EQ(client.of(SimRecvId::EventObjectAddRemove).size(), 1u);
    EXPECT_EQ(sim->liveObjectCount(), 1u);
    EXPECT_FALSE(sim->objectByTail("EZY1"));
    EXPECT_TRUE(sim->objectByTail("EZY3"));
}

TEST_F(StandinTest, HelicoptersForeignTrafficAndAlteredIds)
{
    openSession();
    SimConnect_SubscribeToSystemEvent(client.handle, 202, "ObjectAdded");
    defineInRange();
    sim->setHelicopterTitle("Rotor Livery");
    create("Rotor Livery", "HELI1");
    create("Plane Livery", "A_VERY_LONG_TAIL_NUMBER_OF_40_CHARACTERS");
    // Traffic that the client did not create raises ObjectAdded as well, so the client has to tell
    // it from its own objects by the id.
    std::uint32_t foreign = sim->addForeignAircraft({"Their Livery", "N123", 51.48, -0.45, 2000, 0, false});
    client.dispatch();
    // The tail number is cut to its first 31 characters, which leaves the last byte of a 32-byte
    // field for the ending zero. The look-up needs the shortened form.
    std::uint32_t plane = sim->objectByTail("A_VERY_LONG_TAIL_NUMBER_OF_40_C")->objectId;
    auto added = client.of(SimRecvId::EventObjectAddRemove);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].as<SimRecvEventObjectAddRemove>().objectType, static_cast<std::uint32_t>(SimObjectType::Helicopter));
    EXPECT_EQ(added[2].as<SimRecvEventObjectAddRemove>().data, foreign);

    // An override with an empty text is not the same as none: the reply then carries an empty ATC
    // id, though the object was created with a tail number.
    sim->setAtcIdOverride(plane, std::string());
    // The foreign aircraft is at 2000 ft and would count as flying, so the flag of 1 read below
    // can come from this override alone.
    sim->forceOnGround(foreign, true);
    SimConnect_RequestDataOnSimObjectType(client.handle, 101, 404, 195200, SimObjectType::Aircraft);
    client.dispatch();
    auto inRange = client.dataOf(101);
    ASSERT_EQ(inRange.size(), 3u); // user, plane, foreign: the helicopter is not an AIRCRAFT
    EXPECT_EQ(inRange[1].as<SimRecvObjectData>().objectId, plane);
    EXPECT_EQ(inRange[1].text(24), "");
    EXPECT_EQ(inRange[2].text(24), "N123");
    EXPECT_EQ(inRange[2].value<std::int64_t>(16), 1);

    // A radius of 1 km leaves out the foreign aircraft some 2.8 km away.
    client.received.clear();
    SimConnect_RequestDataOnSimObjectType(client.handle, 101, 404, 1000, SimObjectType::Aircraft);
    client.dispatch();
    // What is left is the user and the plane at the default position, a few hundred metres from
    // the user's stand.
    EXPECT_EQ(client.dataOf(101).size(), 2u);
    EXPECT_TRUE(sim->violations().empty());
}

TEST_F(StandinTest, DelayedObjectAddedAndByTypeReplies)
{
    openSession();
    SimConnect_SubscribeToSystemEvent(client.handle, 202, "ObjectAdded");
    defineInRange();
    sim->setObjectAddedDelay(std::chrono::milliseconds(500));
    sim->setByTypeDelay(std::chrono::milliseconds(200));
    create("Plane Livery", "DLY1");
    SimConnect_RequestDataOnSimObjectType(client.handle, 101, 404, 195200, SimObjectType::Aircraft);
    // The reply is held back for 200 ms, so at 190 ms nothing may have come. The next 20 ms bring
    // it, and at 510 ms in all the ObjectAdded delayed by 500 ms has arrived too.
    run(190);
    EXPECT_TRUE(client.dataOf(101).empty());
    EXPECT_TRUE(client.of(SimRecvId::EventObjectAddRemove).empty());
    run(20);
    // The new object is already in the range reply while its ObjectAdded is still to come, so a
    // client may meet an object there before it is announced.
    EXPECT_EQ(client.dataOf(101).size(), 2u);
    run(300);
    EXPECT_EQ(client.of(SimRecvId::EventObjectAddRemove).size(), 1u);
}

// ---- violations ----

TEST_F(StandinTest, WrongSizesUnknownIdsAndTheUserAreViolations)
{
    openSession();
    definePosition();
    SimConnect_MapClientEventToSimEvent(client.handle, 220, "GEAR_SET");
    create("Plane Livery", "V1");
    client.dispatch();
    std::uint32_t id = sim->objectByTail("V1")->objectId;
    double block[8] = {};
    // The list is emptied so that the exceptions read below stem from the eight wrong calls alone.
    client.received.clear();

    // The definition holds eight doubles, so 64 bytes are due and 56 is one value short.
    SimConnect_SetDataOnSimObject(client.handle, 402, id, 0, 0, 56, block);        // size
    SimConnect_SetDataOnSimObject(client.handle, 402, 1, 0, 0, 64, block);         // the user
    SimConnect_SetDataOnSimObject(client.handle, 402, 4711, 0, 0, 64, block);      // unknown object
    SimConnect_SetDataOnSimObject(client.handle, 499, id, 0, 0, 64, block);        // unknown definition
    SimConnect_TransmitClientEvent(client.handle, id, 299, 0, 301, 0);             // unmapped event
    SimConnect_TransmitClientEvent(client.handle, 4711, 220, 0, 301, 0);           // dead object
    SimConnect_AIRemoveObject(client.handle, 1, 105);                              // the user
    SimConnect_RequestDataOnSimObject(client.handle, 102, 405, id, SimPeriod::Once); // unknown definition
    client.dispatch();

    std::vector<std::uint32_t> numbers;
    for (const auto& e : client.of(SimRecvId::Exception))
        numbers.push_back(e.as<SimRecvException>().exception);
    // The numbers follow the order of the calls: 19 answers the wrong size and 3 each of the other
    // seven, so a write to the user's aircraft is answered in the same way as one to an unknown
    // id.
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{19, 3, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(sim->violations().size(), 8u);
    // The first of the wrong writes named a living object, yet nothing of it was stored: a refused
    // block is dropped as a whole.
    EXPECT_TRUE(sim->object(id)->positions.empty());
}

TEST_F(StandinTest, CallsAfterCloseFailAndAreViolations)
{
    openSession();
    ASSERT_EQ(SimConnect_Close(client.handle), S_OK);
    EXPECT_EQ(sim->openSessionCount(), 0u);
    // Closing is itself no violation, so the five counted at the end are exactly the five calls
    // made after it, the second close among them.
    EXPECT_TRUE(sim->violations().empty());
    EXPECT_NE(SimConnect_CallDispatch(client.handle, nullptr, nullptr), S_OK);
    EXPECT_NE(SimConnect_SubscribeToSystemEvent(client.handle, 201, "Sim"), S_OK);
    EXPECT_NE(SimConnect_AIRemoveObject(client.handle, 1000, 105), S_OK);
    std::uint32_t sendId = 0;
    EXPECT_NE(SimConnect_GetLastSentPacketID(client.handle, &sendId), S_OK);
    EXPECT_NE(SimConnect_Close(client.handle), S_OK);
    EXPECT_EQ(sim->violations().size(), 5u);
}

TEST_F(StandinTest, InjectedCallFailureIsNotSent)
{
    openSession();
    // The count of 1 fails the next call of this name and no other, so the second creation goes
    // through with the same arguments.
    sim->failNextCalls("SimConnect_AICreateNonATCAircraft", 1);
    SIMCONNECT_DATA_INITPOSITION init;
    EXPECT_NE(SimConnect_AICreateNonATCAircraft(client.handle, "Plane Livery", "F1", init, 104), S_OK);
    EXPECT_EQ(SimConnect_AICreateNonATCAircraft(client.handle, "Plane Livery", "F2", init, 104), S_OK);
    EXPECT_FALSE(sim->objectByTail("F1"));
    EXPECT_TRUE(sim->objectByTail("F2"));
    auto log = sim->callLog();
    ASSERT_GE(log.size(), 2u);
    // The failed call is still logged, but with packet id 0, as it was never sent. The call after
    // it has a real id, which tells the two apart.
    EXPECT_EQ(log[log.size() - 2].packetId, 0u);
    EXPECT_NE(log.back().packetId, 0u);
}

// ---- simulator events ----

TEST_F(StandinTest, QuitRecordEndsTheDispatch)
{
    openSession();
    SimConnect_SubscribeToSystemEvent(client.handle, 204, "Frame");
    run(100);
    sim->quit();
    // The dispatch that delivers the quit record still succeeds; the one after it fails. A client
    // therefore has to act on the record itself or on the later failure.
    ASSERT_EQ(client.dispatch(), S_OK);
    ASSERT_FALSE(client.received.empty());
    EXPECT_EQ(client.received.back().id(), SimRecvId::Quit);
    EXPECT_NE(client.dispatch(), S_OK);
    std::size_t before = client.received.size();
    run(1000);
    EXPECT_EQ(client.received.size(), before); // no frames after a quit
    // The 100 dispatches that run() made after the quit all failed without being held against the
    // client, and closing the session still works.
    EXPECT_TRUE(sim->violations().empty());
    EXPECT_EQ(SimConnect_Close(client.handle), S_OK);
}

TEST_F(StandinTest, QuitAtAScenarioTime)
{
    SimScenario s = scenarioAt();
    s.quitAtMs = 2000;
    auto timed = std::make_shared<SimStandin>(s);
    ScopedSimStandin swap(timed);
    SimTestClient c;
    ASSERT_EQ(c.open(), S_OK);
    // The time is reached in two steps, 1990 ms and then 10 ms, so the quit has to come exactly at
    // 2000 ms and not before.
    timed->advance(std::chrono::milliseconds(1990));
    c.dispatch();
    EXPECT_TRUE(c.of(SimRecvId::Quit).empty());
    timed->advance(std::chrono::milliseconds(10));
    c.dispatch();
    EXPECT_EQ(c.of(SimRecvId::Quit).size(), 1u);
}

TEST_F(StandinTest, PositionChangedFlightLoadedAndCommandedExceptions)
{
    openSession();
    SimConnect_SubscribeToSystemEvent(client.handle, 205, "PositionChanged");
    SimConnect_SubscribeToSystemEvent(client.handle, 206, "FlightLoaded");
    sim->positionChanged();
    sim->flightLoaded("C:\\Users\\me\\Documents\\Prepar3D v5 Files\\flight.fxml");
    sim->sendException(SimException::VersionMismatch, 0, 7);
    client.dispatch();
    auto events = client.of(SimRecvId::Event);
    // Two events were raised but one is found here: FlightLoaded carries a path and so arrives as
    // a record of its own kind, which a handler for plain events would miss.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].as<SimRecvEvent>().eventId, 205u);
    auto files = client.of(SimRecvId::EventFilename);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].as<SimRecvEventFilename>().eventId, 206u);
    EXPECT_STREQ(files[0].as<SimRecvEventFilename>().fileName,
                 "C:\\Users\\me\\Documents\\Prepar3D v5 Files\\flight.fxml");
    auto exceptions = client.of(SimRecvId::Exception);
    ASSERT_EQ(exceptions.size(), 1u);
    // The number is written out because it is what a client sees on the wire, and it must not move
    // when the enumeration changes. The index passed in comes back unchanged.
    EXPECT_EQ(exceptions[0].as<SimRecvException>().exception, 5u);
    EXPECT_EQ(exceptions[0].as<SimRecvException>().index, 7u);
}

// The procedure may call back into the layer; what it causes comes next time.
TEST_F(StandinTest, DispatchProcedureMayCallTheLayer)
{
    openSession();
    SimConnect_SubscribeToSystemEvent(client.handle, 204, "Frame");
    define(409, "SIM ON GROUND", "Bool", SimDatumType::Int64);
    // The dispatch procedure is a plain function pointer, so the lambda below may capture nothing,
    // and its counters and the handle travel through the context pointer.
    struct Ctx {
        SimConnectHandle handle;
        int frames = 0;
        int replies = 0;
    } ctx{client.handle};
    auto proc = [](const SimRecv* r, std::uint32_t, void* c) {
        auto* x = static_cast<Ctx*>(c);
        if (r->recvId() == SimRecvId::EventFrame) {
            ++x->frames;
            SimConnect_RequestDataOnSimObject(x->handle, 108, 409, SIMCONNECT_OBJECT_ID_USER, SimPeriod::Once);
        } else if (r->recvId() == SimRecvId::SimObjectData) {
            ++x->replies;
        }
    };
    // 100 ms at 30 frames per second make three frames, at about 33, 67 and 100 ms.
    sim->advance(std::chrono::milliseconds(100));
    ASSERT_EQ(SimConnect_CallDispatch(client.handle, proc, &ctx), S_OK);
    EXPECT_EQ(ctx.frames, 3);
    // Each of the three frames asked for a reply during the dispatch, yet none was delivered in
    // it. Without that rule a procedure that answers each record with a new request would keep the
    // dispatch from ever ending.
    EXPECT_EQ(ctx.replies, 0);
    ASSERT_EQ(SimConnect_CallDispatch(client.handle, proc, &ctx), S_OK);
    EXPECT_EQ(ctx.replies, 3);
}

// Several threads calling at once, as the session thread and the main loop do.
TEST_F(StandinTest, CallsFromSeveralThreads)
{
    openSession();
    definePosition();
    SimConnect_SubscribeToSystemEvent(client.handle, 204, "Frame");
    create("Plane Livery", "T1");
    client.dispatch();
    std::uint32_t id = sim->objectByTail("T1")->objectId;
    std::jthread writer([&] {
        double block[8] = {51.47, -0.48, 0, 0, 0, 100, 0, 0};
        for (int i = 0; i < 500; ++i)
            SimConnect_SetDataOnSimObject(client.handle, 402, id, 0, 0, 64, block);
    });
    for (int i = 0; i < 200; ++i) {
        sim->advance(std::chrono::milliseconds(10));
        client.dispatch();
    }
    // The writer has to finish before its writes are counted; the loop may well end first.
    writer.join();
    EXPECT_EQ(sim->object(id)->positions.size(), 500u);
    // 200 steps of 10 ms are two seconds, or 60 frames. Neither these nor the 500 writes may be
    // lost or doubled by the other thread.
    EXPECT_EQ(client.of(SimRecvId::EventFrame).size(), 60u);
    EXPECT_TRUE(sim->violations().empty());
}

// A client that gives its session an event sleeps until the simulator has a
// record for it: every queued record raises it, nothing else does, and a
// closed session raises it no more.
TEST(SimStandinEvent, EveryQueuedRecordRaisesTheSessionsEvent)
{
    auto sim = std::make_shared<SimStandin>(scenarioAt());
    ScopedSimStandin installed(sim);
    WaitEvent event;
    SimTestClient client;
    // The session is opened by the call itself and not by client.open(), because the event has to
    // be handed over at this point. The handle still goes into the client, so that it can
    // dispatch.
    ASSERT_EQ(SimConnect_Open(&client.handle, "QORV_P3D", nullptr, 0, &event, 0), S_OK);
    // Taking the event also clears it, so each later check speaks of the records queued since the
    // last one.
    EXPECT_TRUE(event.take());   // the open record
    client.dispatch();
    SimConnect_SubscribeToSystemEvent(client.handle, 204, "Frame");
    sim->advance(std::chrono::milliseconds(20));   // less than a frame at 30 per second
    EXPECT_FALSE(event.take());
    // The two steps add up to 40 ms, past the first frame at about 33 ms and short of the second
    // at about 67 ms.
    sim->advance(std::chrono::milliseconds(20));
    EXPECT_TRUE(event.take());
    client.dispatch();
    EXPECT_EQ(client.of(SimRecvId::EventFrame).size(), 1u);
    EXPECT_FALSE(event.take());   // dispatching raises nothing
    SimConnect_Close(client.handle);
    // An open session would have been sent some 30 frames in this second.
    sim->advance(std::chrono::seconds(1));
    EXPECT_FALSE(event.take());
}

// The clock seam's wait: the real clock sleeps until the event is raised; a
// test's clock is moved on by at most a millisecond per wait, as the polling
// client it stands for.
TEST(SimStandinEvent, WaitsFollowTheClockSeam)
{
    WaitEvent event;
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.raise();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(gf_waitFor(event, std::chrono::seconds(30)));
    // The limit lies far above the 20 ms of the raising thread, to bear a slow machine, but below
    // the 30 seconds of the wait, so a wait that ran to its end would be noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    raiser.join();
    EXPECT_FALSE(gf_waitFor(event, std::chrono::milliseconds(5)));   // cleared by the wait

    jvt::ManualClock clock;
    jvt::ScopedClock scoped(clock);
    const auto before = gf_steadyNow();
    // A return of false does not mean that the 100 ms have passed: under the manual clock it comes
    // after one millisecond, so callers have to wait in a loop.
    EXPECT_FALSE(gf_waitFor(event, std::chrono::milliseconds(100)));
    EXPECT_EQ(gf_steadyNow() - before, std::chrono::milliseconds(1));
    event.raise();
    // An event raised before the wait begins is not lost: the wait finds it raised and reports
    // true.
    EXPECT_TRUE(gf_waitFor(event, std::chrono::milliseconds(100)));
}

// ---- real time ----

TEST(SimStandinRealTime, TickerProducesFramesFromTheClock)
{
    jvt::ManualClock clock;
    jvt::ScopedClock scoped(clock);
    auto sim = std::make_shared<SimStandin>(scenarioAt(), SimClockMode::RealTime);
    ScopedSimStandin installed(sim);
    SimTestClient client;
    ASSERT_EQ(client.open(), S_OK);
    SimConnect_SubscribeToSystemEvent(client.handle, 204, "Frame");
    // The ticker's own sleeps move the manual clock, so this takes no real time.
    for (int i = 0; i < 200000 && client.of(SimRecvId::EventFrame).size() < 30; ++i) {
        client.dispatch();
        // Gives the ticker's thread a chance to run. The bounded loop lets the test fail rather
        // than hang if no frames come.
        std::this_thread::yield();
    }
    EXPECT_GE(client.of(SimRecvId::EventFrame).size(), 30u);
    sim->advance(std::chrono::milliseconds(10));
    EXPECT_EQ(sim->violations().size(), 1u); // advance() belongs to stepped mode
}

TEST(SimStandinInstall, OpenWithoutAStandinInstallsTheProgramOne)
{
    // Takes out whatever an earlier test installed, so that the open below finds none and has to
    // put one in place itself.
    gf_installSimStandin(nullptr);
    SimTestClient client;
    ASSERT_EQ(client.open(), S_OK);
    auto installed = gf_installedSimStandin();
    ASSERT_TRUE(installed);
    // The one installed in this way follows the clock, so nobody has to call advance() on it as
    // the stepped tests do.
    EXPECT_EQ(installed->mode(), SimClockMode::RealTime);
    EXPECT_EQ(SimConnect_Close(client.handle), S_OK);
    gf_installSimStandin(nullptr);
    // The handle outlives its stand-in: calls fail, nothing crashes.
    installed.reset();
    EXPECT_NE(SimConnect_CallDispatch(client.handle, nullptr, nullptr), S_OK);
}

} // namespace
