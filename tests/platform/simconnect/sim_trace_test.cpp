// The stand-in's trace: lines come out in the order they were noted, whoever
// writes them out, and a position line keeps its documented form.
#include "platform/simconnect/sim_trace.h"
#include "support/paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace jvt::platform;

namespace {

std::vector<std::string> lines(const std::filesystem::path& file)
{
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(SimTraceTest, KindsComeOutInTheOrderNotedAndAPositionKeepsItsForm)
{
    jvt::test::TempDir dir;
    const auto file = dir / "trace.jsonl";
    {
        // The inner scope ends the trace before the file is read back.
        SimTrace trace(file.string());
        ASSERT_TRUE(trace.ok());
        SimPose pose;
        pose.latitude = 47.5;
        pose.longitude = 8.25;
        pose.altitudeFt = 1416;
        // Half a pi in radians must come out as a heading of 90 degrees. The pitch is not set and
        // is expected as 0.
        pose.headingRad = std::numbers::pi / 2;
        // JSON has no NaN, so the bank is expected as null.
        pose.bankRad = std::numeric_limits<double>::quiet_NaN();
        pose.groundSpeedKt = 12.5;
        trace.user(0, 100, 47.0, 8.0, 1400, true);
        trace.create(10, 100, 1000, false, "Airbus A320", "SWR12", pose);
        trace.position(20, 100, 1000, pose, true);
        trace.event(30, 100, 1000, "GEAR_SET", 1);
        trace.position(40, 101, 1000, pose, false);
        trace.dataWrite(50, 101, 1000, 10, 20, 30);
        // Six lines are noted before this flush and one after it, so the order must hold across
        // two separate writes.
        trace.flush();
        trace.remove(60, 101, 1000);
    }   // the rest is written when the trace ends
    const std::vector<std::string> got = lines(file);
    ASSERT_EQ(got.size(), 7u);
    const char* kinds[] = {"user", "create", "position", "event", "position", "data", "remove"};
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NE(got[i].find(std::string("\"kind\":\"") + kinds[i] + "\""), std::string::npos) << got[i];
    // Compares the whole line as text, so key order, number form and spacing count too.
    EXPECT_EQ(got[2], "{\"kind\":\"position\",\"t\":20,\"sim\":100,\"object\":1000,\"lat\":47.5,\"lon\":8.25,"
                      "\"alt_ft\":1416,\"heading_deg\":90,\"pitch_deg\":0,\"bank_deg\":null,\"on_ground\":true,"
                      "\"gs_kt\":12.5}");
}

TEST(SimTraceTest, AWriterOnAnotherThreadKeepsTheOrder)
{
    jvt::test::TempDir dir;
    const auto file = dir / "trace.jsonl";
    constexpr int count = 20000;
    {
        SimTrace trace(file.string());
        std::atomic<bool> done{false};
        // Flushes in a tight loop so that writing overlaps with noting. The lambda holds the trace
        // and the flag by reference, so the thread must be joined before either goes out of scope.
        std::thread writer([&] {
            while (!done)
                trace.flush();
        });
        SimPose pose;
        for (int i = 0; i < count; ++i) {
            // Events fall at i = 0, 100, 200 and so on, 200 among 19800 positions, which shows
            // that both kinds share one order.
            if (i % 100 == 0)
                trace.event(i, 0, 1000, "GEAR_SET", static_cast<std::uint32_t>(i));
            else
                trace.position(i, 0, 1000, pose, false);
        }
        // Set before the join, or the writer would never leave its loop. Lines noted after its
        // last flush are left for the end of the trace.
        done = true;
        writer.join();
    }
    const std::vector<std::string> got = lines(file);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(count));
    // Each line was noted with its loop index as the time, so line i must hold t equal to i. A
    // lost, doubled or swapped line breaks the match.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(nlohmann::json::parse(got[static_cast<std::size_t>(i)])["t"], i) << got[static_cast<std::size_t>(i)];
}

} // namespace
