// The stand-in's call log under a record limit (the program's real-time
// stand-in keeps 200 calls).
#include "platform/simconnect/sim_standin.h"
#include "platform/simconnect/simconnect.h"
#include "sim_test_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace jvt::platform;
using jvt::test::SimTestClient;

namespace {

// Under a record limit the log keeps the newest calls, oldest first, also
// when the limit changes after it filled.
TEST(StandinCallLogTest, ALimitedLogKeepsTheNewestCallsInOrder)
{
    auto sim = std::make_shared<SimStandin>();
    ScopedSimStandin installed{sim};
    SimTestClient client;
    sim->setRecordLimit(3);
    ASSERT_EQ(client.open(), S_OK);
    for (std::uint32_t id = 201; id <= 205; ++id)
        SimConnect_SubscribeToSystemEvent(client.handle, id, "Frame");
    const auto subscribe = [](int id) { return "SimConnect_SubscribeToSystemEvent " + std::to_string(id) + " Frame"; };
    EXPECT_EQ(sim->callLogLines(), (std::vector<std::string>{subscribe(203), subscribe(204), subscribe(205)}));
    EXPECT_EQ(sim->callLog().back().packetId, 5u);

    sim->setRecordLimit(4);
    SimConnect_SubscribeToSystemEvent(client.handle, 206, "Frame");
    EXPECT_EQ(sim->callLogLines(),
              (std::vector<std::string>{subscribe(203), subscribe(204), subscribe(205), subscribe(206)}));
    sim->setRecordLimit(2);
    SimConnect_SubscribeToSystemEvent(client.handle, 207, "Frame");
    EXPECT_EQ(sim->callLogLines(), (std::vector<std::string>{subscribe(206), subscribe(207)}));
}

} // namespace
