#pragma once
// What the simulator link's tests share: a clock that moves the stepped
// simulator stand-in on with every sleep of the link thread, a script of
// steps run between those sleeps, a recorder of exit requests, and the reset
// of the link's shared state.
#include "frame/log/log.h"
#include "frame/run/exit.h"
#include "frame/util/clock.h"
#include "platform/simconnect/sim_standin.h"
#include "simlink/ai_requests.h"
#include "simlink/sim_events.h"
#include "simlink/sim_replies.h"
#include "simlink/sim_client.h"
#include "simlink/sim_session.h"
#include "support/paths.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace jvt::test {

// Sleeps move this clock and the stand-in's world by the slept time, then
// run the current step of the script; the last step done (or the time limit)
// requests the stop of the link thread.
class SteppedSimClock : public ClockSource {
public:
    explicit SteppedSimClock(std::shared_ptr<platform::SimStandin> standin) : m_standin(std::move(standin)) {}

    std::chrono::system_clock::time_point systemNow() override
    {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)) + m_elapsed;
    }
    std::chrono::steady_clock::time_point steadyNow() override
    {
        return std::chrono::steady_clock::time_point(std::chrono::hours(1)) + m_elapsed;
    }
    void sleepFor(std::chrono::nanoseconds duration) override
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration);
        if (ms.count() <= 0)
            return;
        m_elapsed += ms;
        m_standin->advance(ms);
        if (m_steps.empty() || m_elapsed >= m_limit) {
            m_stop.request_stop();
            return;
        }
        if (m_steps.front()())
            m_steps.erase(m_steps.begin());
        if (m_steps.empty())
            m_stop.request_stop();
    }

    // A step returns true when it is done; it is called after every sleep
    // until then.
    void addStep(std::function<bool()> step) { m_steps.push_back(std::move(step)); }
    void setLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    std::stop_token token() const { return m_stop.get_token(); }
    std::int64_t nowMs() const { return m_elapsed.count(); }
    std::size_t stepsLeft() const { return m_steps.size(); }

private:
    std::shared_ptr<platform::SimStandin> m_standin;
    std::chrono::milliseconds m_elapsed{0};
    std::chrono::milliseconds m_limit{120'000};
    std::vector<std::function<bool()>> m_steps;
    std::stop_source m_stop;
};

struct ExitCall {
    int reason = 0;
    int seconds = 0;
    bool accepted = false;
};

// Records the exit requests; like the real one it accepts only the first.
inline std::vector<ExitCall>& gf_exitCalls()
{
    static std::vector<ExitCall> calls;
    return calls;
}

inline int gf_recordExit(int reason, int seconds)
{
    const bool accepted = !g_exitRequested.exchange(true);
    gf_exitCalls().push_back(ExitCall{reason, seconds, accepted});
    return accepted ? 0 : 1;
}

inline int gf_acceptedExits(int reason, int seconds)
{
    int n = 0;
    for (const ExitCall& c : gf_exitCalls())
        n += c.accepted && c.reason == reason && c.seconds == seconds;
    return n;
}

// Puts the link's shared state back and captures Log.txt in a scratch
// folder.
class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetShared();
        gf_exitCalls().clear();
        gf_setSimExitRequester(&gf_recordExit);
        gf_openLogAt((m_dir / "Log.txt").string());
    }
    void TearDown() override
    {
        gf_closeLog();
        gf_setSimExitRequester(nullptr);
        resetShared();
    }

    std::string logText() const
    {
        gf_flushLog();
        return readFile(m_dir / "Log.txt");
    }
    int logCount(const std::string& text) const
    {
        const std::string log = logText();
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++n;
        return n;
    }

    TempDir m_dir;

private:
    static void resetShared()
    {
        gf_resetSimSessionForRestart();
        gf_clearRequestQueues();
        gf_resetReplyCounters();
        {
            std::lock_guard lock(g_simEventMutex);
            g_simEvents.clear();
            g_newAiList.clear();
        }
        g_simConnectStopped = false;
        g_simFrameRate = 0.0f;
        g_exitRequested = false;
        g_userOnGround = false;
        g_mainWindow.simConnected = false;
        g_mainWindow.simRunning = false;
        gf_clearErrorLine();
        gf_clearStatus();
    }
};

// A session against a stepped stand-in: the link thread runs in the test's
// own thread (run()), driven by the clock's script; the stand-in must see no
// violation.
class SimSessionTest : public SimLinkTest {
protected:
    std::shared_ptr<platform::SimStandin> makeStandin(platform::SimScenario scenario = platform::gf_defaultSimScenario())
    {
        m_standin = std::make_shared<platform::SimStandin>(std::move(scenario), platform::SimClockMode::Stepped);
        m_installed = std::make_unique<platform::ScopedSimStandin>(m_standin);
        m_clock = std::make_unique<SteppedSimClock>(m_standin);
        m_scopedClock = std::make_unique<ScopedClock>(*m_clock);
        return m_standin;
    }
    void TearDown() override
    {
        if (m_standin) {
            EXPECT_TRUE(m_standin->violations().empty()) << ::testing::PrintToString(m_standin->violations());
        }
        m_scopedClock.reset();
        m_installed.reset();
        SimLinkTest::TearDown();
    }
    // The steps that wait for the running session and the user's first state.
    void addSessionReady()
    {
        m_clock->addStep([] { return g_simRunning.load(); });
        m_clock->addStep([] {
            UserAircraftState state;
            gf_requestUserAcPosition(state);
            return true;
        });
        m_clock->addStep([] { return g_userObjectId.load() == 1; });
    }
    // Runs the link thread's body until the script is done.
    void run()
    {
        SimClient(m_clock->token());
        EXPECT_EQ(m_clock->stepsLeft(), 0u) << "the script did not finish in time";
    }

    std::shared_ptr<platform::SimStandin> m_standin;
    std::unique_ptr<platform::ScopedSimStandin> m_installed;
    std::unique_ptr<SteppedSimClock> m_clock;
    std::unique_ptr<ScopedClock> m_scopedClock;
};

} // namespace jvt::test
