// An AI object created, moved and removed through the session's queues, read
// back from the stepped simulator stand-in; and the frame flush's rules.
#include "sim_link_fixture.h"

#include "simlink/sim_connection.h"

#include <algorithm>
#include <future>
#include <thread>

namespace jvt::test {
namespace {

using namespace platform;

constexpr std::string_view lf_title = "Airbus A320 Test Air";
// A live aircraft's number: the tests expect it back as the event's value, and they expect
// liveAdded for it but staticAdded for the small number 42.
constexpr int lf_liveHexid = 0x4CA123;

// Tests add steps to m_clock and then call run(), which works through them in order; a step that
// returns false is called again later, so returning a condition means waiting for it. Steps
// capture locals by reference, so those locals must live until run() returns.
class AiRequestsTest : public SimSessionTest {
protected:
    void SetUp() override
    {
        SimSessionTest::SetUp();
        makeStandin();
        addSessionReady();
    }
    // Asks for the aircraft around the user; the reply is what turns an announced object id into a
    // liveAdded or staticAdded event. Locks g_simConnectMutex itself, so the caller must not hold
    // it.
    static void requestInRange()
    {
        std::lock_guard lock(g_simConnectMutex);
        SimConnect_RequestDataOnSimObjectType(gf_simHandle(), gf_idNumber(RequestId::inRange),
                                              gf_idNumber(DataDefinitionId::inRange), 50000, SimObjectType::Aircraft);
    }
    // Returns a copy of the first event of that type, made under the lock, so it stays usable
    // while others are added; empty when there is none. Later events of the same type are not
    // looked at.
    static std::optional<SimEvent> findEvent(SimEventType type)
    {
        std::lock_guard lock(g_simEventMutex);
        auto it = std::find_if(g_simEvents.begin(), g_simEvents.end(), [&](const SimEvent& e) { return e.type == type; });
        return it == g_simEvents.end() ? std::nullopt : std::optional<SimEvent>(*it);
    }
};

TEST_F(AiRequestsTest, CreatesMovesAndRemovesAnObjectExactlyAsQueued)
{
    const SimUserAircraft user = m_standin->user();
    AiCreateRequest request;
    // These angles are in degrees, whereas the later position updates carry radians: 270.0 here
    // and 4.71 there are nearly the same heading. The 0.01 degree offsets keep the object near the
    // user, where the in-range request finds it.
    request.initPos = AiInitPosition{user.latitude + 0.01, user.longitude + 0.01, 1500.0, -2.0, 5.0, 270.0, 0, 180};
    request.tailNumber = "TST123";
    request.containerTitle = lf_title;
    request.hexid = lf_liveHexid;

    std::vector<PositionUpdate> sent;
    for (int i = 0; i < 2; ++i) {
        PositionUpdate p;
        p.latitude = request.initPos.latitude + 0.001 * (i + 1);
        p.longitude = request.initPos.longitude - 0.002 * (i + 1);
        p.pitch = -0.03;
        p.bank = 0.1 * (i + 1);
        p.heading = 4.71 + 0.01 * i;
        p.altitude = 1450.0 - 25.0 * i;
        p.verticalSpeed = -12.5;
        p.trueAirspeed = 175.0 + i;
        sent.push_back(p);
    }
    std::uint32_t objectId = 0;

    m_clock->addStep([&] {
        gf_queueCreateAi(request);
        return true;
    });
    // The frame sends it; the simulator announces the object.
    m_clock->addStep([] { return !g_newObjectIds.empty(); });
    m_clock->addStep([&] {
        // The request stays pending although the id is known: it is cleared only when the reply
        // has matched the object, and the list is empty at the end.
        EXPECT_EQ(g_pendingCreates.size(), 1u);
        objectId = g_newObjectIds.front();
        requestInRange();
        return true;
    });
    // The in-range reply recognises it by its tail number.
    m_clock->addStep([&] { return findEvent(SimEventType::liveAdded).has_value(); });
    std::size_t positionIndex = 0;
    m_clock->addStep([&] {
        // One pass's position a frame.
        if (positionIndex == sent.size())
            return true;
        // Sends the next position only when the earlier ones have arrived, since a new hand-over
        // replaces an unsent one. Index 0 goes out with 0 received, index 1 with 1 received, and
        // at index 2 the step is done.
        if (m_standin->object(objectId)->positions.size() == positionIndex) {
            PositionUpdate p = sent[positionIndex];
            p.objectId = objectId;
            g_positionsBack->push_back(p);
            gf_handOverPositions();
            ++positionIndex;
        }
        return false;
    });
    m_clock->addStep([&] { return m_standin->object(objectId)->positions.size() == sent.size(); });
    m_clock->addStep([&] {
        gf_queueRemoveAi(objectId);
        return true;
    });
    m_clock->addStep([&] { return findEvent(SimEventType::removed).has_value(); });
    run();

    const SimEvent added = *findEvent(SimEventType::liveAdded);
    EXPECT_EQ(added.objectId, static_cast<int>(objectId));
    EXPECT_EQ(added.value, lf_liveHexid);
    EXPECT_EQ(added.counter, 0);
    EXPECT_EQ(findEvent(SimEventType::removed)->objectId, static_cast<int>(objectId));
    EXPECT_TRUE(g_pendingCreates.empty());
    EXPECT_TRUE(g_newObjectIds.empty());

    const auto object = m_standin->object(objectId);
    ASSERT_TRUE(object);
    EXPECT_GT(objectId, 1u);
    EXPECT_EQ(object->title, lf_title);
    EXPECT_EQ(object->atcId, "TST123");
    EXPECT_EQ(object->initPosition.latitude, request.initPos.latitude);
    EXPECT_EQ(object->initPosition.longitude, request.initPos.longitude);
    EXPECT_EQ(object->initPosition.altitude, 1500.0);
    EXPECT_EQ(object->initPosition.pitch, -2.0);
    EXPECT_EQ(object->initPosition.bank, 5.0);
    EXPECT_EQ(object->initPosition.heading, 270.0);
    EXPECT_EQ(object->initPosition.onGround, 0u);
    EXPECT_EQ(object->initPosition.airspeed, 180u);

    ASSERT_EQ(object->positions.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const SimPose& pose = object->positions[i].pose;
        // Compared for exact equality: the values must pass through unconverted and unrounded.
        EXPECT_EQ(pose.latitude, sent[i].latitude);
        EXPECT_EQ(pose.longitude, sent[i].longitude);
        EXPECT_EQ(pose.pitchRad, sent[i].pitch);
        EXPECT_EQ(pose.bankRad, sent[i].bank);
        EXPECT_EQ(pose.headingRad, sent[i].heading);
        EXPECT_EQ(pose.altitudeFt, sent[i].altitude);
        EXPECT_EQ(pose.verticalSpeedFps, sent[i].verticalSpeed);
        EXPECT_EQ(pose.trueAirspeedKt, sent[i].trueAirspeed);
    }
    // Recognised: released from the simulator's control and frozen.
    EXPECT_TRUE(object->state.released);
    EXPECT_TRUE(object->state.freezeLatLon && object->state.freezeAltitude && object->state.freezeAttitude);
    // Joined to one string an event, so a single comparison checks names, data, order and that
    // nothing else was sent.
    std::vector<std::string> events;
    for (const SimClientEventSample& e : object->events)
        events.push_back(e.name + " " + std::to_string(e.data));
    EXPECT_EQ(events, (std::vector<std::string>{"FREEZE_LATITUDE_LONGITUDE_SET 1", "FREEZE_ALTITUDE_SET 1",
                                                "FREEZE_ATTITUDE_SET 1"}));
    EXPECT_TRUE(object->removed);
    EXPECT_EQ(m_standin->liveObjectCount(), 0u);
}

TEST_F(AiRequestsTest, ClientEventsGoOutInOrderWithFlapsWrappedInReleases)
{
    std::uint32_t objectId = 0;
    AiCreateRequest request;
    const SimUserAircraft user = m_standin->user();
    request.initPos = AiInitPosition{user.latitude + 0.01, user.longitude, 100.0, 0, 0, 90.0, 1, 0};
    request.tailNumber = "EVT1";
    request.containerTitle = lf_title;
    request.hexid = 42; // a static's counter
    m_clock->addStep([&] {
        gf_queueCreateAi(request);
        return true;
    });
    m_clock->addStep([&] {
        if (g_newObjectIds.empty())
            return false;
        objectId = g_newObjectIds.front();
        requestInRange();
        return true;
    });
    m_clock->addStep([&] { return findEvent(SimEventType::staticAdded).has_value(); });
    // Lets the three freeze events of the recognition pass first; otherwise they could land in the
    // call log after it is cleared.
    m_clock->addStep([&] { return m_standin->object(objectId)->events.size() == 3; }); // the freezes
    m_clock->addStep([&] {
        m_standin->clearCallLog();
        gf_queueLights(objectId, LightsSetting{1, 0, 1, 0, 1, 1, 0});
        {
            // The flaps request goes straight into the shared queue and so needs the lock, which
            // the block gives back before the next queue function is called.
            std::lock_guard lock(g_simConnectMutex);
            g_clientEventQueue.push_back(ClientEventRequest{objectId, gf_idNumber(EventId::flaps), 3072});
        }
        gf_queueEngineShutdown(objectId);
        return true;
    });
    // Three freezes plus nine new events: seven lights, one flaps and one engine shutdown. Control
    // releases are not events and don't count here.
    m_clock->addStep([&] { return m_standin->object(objectId)->events.size() >= 3 + 9; });
    run();

    std::vector<std::string> calls;
    for (const std::string& line : m_standin->callLogLines())
        if (line.starts_with("SimConnect_TransmitClientEvent") || line.starts_with("SimConnect_AIReleaseControl"))
            calls.push_back(line);
    const std::string id = std::to_string(objectId);
    // The seven light values 1, 0, 1, 0, 1, 1, 0 come out in the order given, though the event
    // numbers do not rise in step. Only the flaps event has a release before and after it, which
    // makes eleven calls from nine events.
    const std::vector<std::string> expected{
        "SimConnect_TransmitClientEvent " + id + " 208 1 301", "SimConnect_TransmitClientEvent " + id + " 207 0 301",
        "SimConnect_TransmitClientEvent " + id + " 211 1 301", "SimConnect_TransmitClientEvent " + id + " 209 0 301",
        "SimConnect_TransmitClientEvent " + id + " 210 1 301", "SimConnect_TransmitClientEvent " + id + " 213 1 301",
        "SimConnect_TransmitClientEvent " + id + " 212 0 301", "SimConnect_AIReleaseControl " + id + " 103",
        "SimConnect_TransmitClientEvent " + id + " 218 3072 301", "SimConnect_AIReleaseControl " + id + " 103",
        "SimConnect_TransmitClientEvent " + id + " 222 0 301",
    };
    EXPECT_EQ(calls, expected);
    const auto object = m_standin->object(objectId);
    EXPECT_TRUE(object->state.lightOn(SimLight::Nav));
    EXPECT_FALSE(object->state.lightOn(SimLight::Beacon));
    EXPECT_TRUE(object->state.lightOn(SimLight::Logo));
}

TEST_F(AiRequestsTest, RefusedCreationIsDroppedAndReported)
{
    m_standin->refuseTitle("Refused Title");
    AiCreateRequest request;
    const SimUserAircraft user = m_standin->user();
    request.initPos = AiInitPosition{user.latitude, user.longitude + 0.01, 100.0, 0, 0, 0, 1, 0};
    request.tailNumber = "NOPE1";
    static const std::string title = "Refused Title";
    request.containerTitle = title;
    request.hexid = lf_liveHexid;
    m_clock->addStep([&] {
        gf_queueCreateAi(request);
        return true;
    });
    m_clock->addStep([] { return findEvent(SimEventType::createFailed).has_value(); });
    run();
    // The event names the request by its hexid, as no object was made that could be named. The
    // pending entry must go too.
    EXPECT_EQ(findEvent(SimEventType::createFailed)->value, lf_liveHexid);
    EXPECT_TRUE(g_pendingCreates.empty());
    EXPECT_EQ(m_standin->liveObjectCount(), 0u);
}

TEST_F(AiRequestsTest, StoppedSessionEmptiesTheQueuesUnsentAndRefusesToRemoveTheUser)
{
    m_clock->addStep([&] {
        gf_queueRemoveAi(1); // the user aircraft: refused with a log line
        return true;
    });
    // The refused removal shows in the log, once; the step waits for that line before the session
    // is stopped.
    m_clock->addStep([&] { return logCount("!Simconnect call to remove AI ac with objectId 1") == 1; });
    m_clock->addStep([&] {
        m_standin->clearCallLog();
        g_simConnectStopped = true;
        gf_queueRemoveAi(5000);
        gf_queueNavLights(5000, 1);
        return true;
    });
    m_clock->addStep([&] {
        std::lock_guard lock(g_simConnectMutex);
        return g_removeQueue.empty() && g_clientEventQueue.empty();
    });
    run();
    // Only the closing calls may appear. A removal or light event sent for object 5000 would add a
    // line that fails here.
    for (const std::string& line : m_standin->callLogLines())
        EXPECT_TRUE(line.starts_with("SimConnect_ClearDataDefinition") ||
                    line.starts_with("SimConnect_UnsubscribeFromSystemEvent") || line == "SimConnect_Close")
            << line;
}

// The hand-over of a pass's positions when the frame flush holds the lock.
TEST(PositionHandOver, BusyLockDropsThePassAtLowFrameRates)
{
    // The queues and the frame rate are globals that outlive a test, so this one sets them itself
    // and resets them at the end.
    gf_clearRequestQueues();
    g_simFrameRate = 30.0f;
    g_positionsBack->push_back(PositionUpdate{});
    {
        // The frame flush holds the lock on the link thread.
        std::promise<void> locked;
        // One promise says that the other thread holds the mutex, the other keeps it held until
        // the hand-over has returned. Without them the hand-over could find the lock free.
        std::promise<void> release;
        std::thread flush([&] {
            std::lock_guard lock(g_simConnectMutex);
            locked.set_value();
            release.get_future().wait();
        });
        locked.get_future().wait();
        // Must come back without the lock: waiting for it would hang, as release is set only
        // afterwards. The pass is dropped, not kept for the next try.
        gf_handOverPositions();
        release.set_value();
        flush.join();
    }
    EXPECT_TRUE(g_positionsBack->empty());
    EXPECT_TRUE(g_positionsFront->empty());

    // Free lock: the pass's positions become the front; older unsent ones go.
    g_positionsFront->push_back(PositionUpdate{});
    // Ids 7 and 9 tell the old pass from the new one: after the hand-over the front holds 9 alone.
    g_positionsFront->back().objectId = 7;
    g_positionsBack->push_back(PositionUpdate{});
    g_positionsBack->back().objectId = 9;
    gf_handOverPositions();
    ASSERT_EQ(g_positionsFront->size(), 1u);
    EXPECT_EQ(g_positionsFront->front().objectId, 9u);
    EXPECT_TRUE(g_positionsBack->empty());
    gf_clearRequestQueues();
    g_simFrameRate = 0.0f;
}

} // namespace
} // namespace jvt::test
