#include "platform/simconnect/sim_standin_world.h"
#include "platform/system/clock.h"
#include "platform/system/thread_name.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace jvt::platform {

void SimStandin::Impl::frame()
{
    ++frames;
    forSubscribers("Frame", [&](SimSession& s, std::uint32_t eventId) {
        SimRecvEventFrame f;
        f.eventId = eventId;
        f.frameRate = static_cast<float>(frameRate);
        f.simSpeed = 1;
        queue(s, gf_makeSimRecord(f, SimRecvId::EventFrame));
    });
    sendPeriodic(SimPeriod::SimFrame);
    sendPeriodic(SimPeriod::VisualFrame);
}

std::int64_t SimStandin::Impl::nextFrameUs() const
{
    // Worked out from the index each time, so rounding doesn't add up: at 30 frames a second,
    // indexes 1, 2 and 3 fall 33,333, 66,667 and 100,000 µs after the base.
    return frameBaseUs + static_cast<std::int64_t>(std::llround(static_cast<double>(frameIndex) * 1e6 / frameRate));
}

std::int64_t SimStandin::Impl::nextDueUs() const
{
    // The next second is always set, so there is a due time even when a frame rate of 0 turns
    // frames off.
    std::int64_t next = nextSecondUs;
    auto consider = [&next](std::int64_t t) { next = std::min(next, t); };
    if (startAtUs)
        consider(*startAtUs);
    if (quitAtUs)
        consider(*quitAtUs);
    if (!timed.empty())
        consider(timed.begin()->first);
    if (frameRate > 0)
        consider(nextFrameUs());
    return next;
}

std::int64_t SimStandin::Impl::realTimeNowUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(gf_steadyNow() - *realTimeStart).count();
}

void SimStandin::Impl::advanceTo(std::int64_t targetUs)
{
    while (true) {
        const std::int64_t next = nextDueUs();
        if (next > targetUs)
            break;
        nowUs = std::max(nowUs, next);

        // The start comes first so that a second or frame due at the same moment already runs.
        // Each step also moves or clears its own due time, without which the loop would never end.
        if (startAtUs && *startAtUs <= nowUs) {
            startAtUs.reset();
            started = true;
        }
        if (quitAtUs && *quitAtUs <= nowUs) {
            quitAtUs.reset();
            quit();
        }
        while (!timed.empty() && timed.begin()->first <= nowUs) {
            SimTimedRecord t = std::move(timed.begin()->second);
            timed.erase(timed.begin());
            // The session may have closed during the delay; its record is then dropped.
            if (SimSession* s = session(t.session); s && s->open)
                queue(*s, std::move(t.record));
        }
        if (nextSecondUs <= nowUs) {
            nextSecondUs += 1'000'000;
            if (trace && realTimeStart)
                traceDue = true;
            else if (trace)
                trace->flush();
            if (started && running && !quitState) {
                sendPeriodic(SimPeriod::Second);
                sendSystemEvent("1sec", 0);
            }
        }
        if (frameRate > 0 && nextFrameUs() <= nowUs) {
            // The index advances even while paused, so frames missed then are not made up in a
            // burst later; frames counts just those that ran.
            ++frameIndex;
            if (started && running && !quitState)
                frame();
        }
    }
    nowUs = std::max(nowUs, targetUs);
}

SimStandin::SimStandin(SimScenario scenario, SimClockMode mode) : m_mode(mode), m_impl(std::make_unique<Impl>())
{
    Impl& w = *m_impl;
    w.scenario = scenario;
    w.user = scenario.user;
    w.frameRate = scenario.frameRate;
    w.running = scenario.running;
    w.started = scenario.startDelayMs <= 0;
    // A delay of 1500 ms gives a start at 1,500,000 µs; with 0 or less the world is started from
    // the beginning.
    if (!w.started)
        w.startAtUs = scenario.startDelayMs * 1000;
    if (scenario.quitAtMs)
        w.quitAtUs = *scenario.quitAtMs * 1000;
    w.nextObjectId = scenario.firstAiObjectId;
    w.failingCalls = scenario.failingCalls;
    w.refusedTitles.insert(scenario.refusedTitles.begin(), scenario.refusedTitles.end());
    w.helicopterTitles.insert(scenario.helicopterTitles.begin(), scenario.helicopterTitles.end());
    w.zuluEpochAtZero = scenario.zuluStartEpoch != 0
                            ? scenario.zuluStartEpoch
                            : std::chrono::duration_cast<std::chrono::seconds>(gf_systemNow().time_since_epoch()).count();
    for (const auto& f : scenario.foreignAircraft)
        w.addForeign(f);
    if (mode == SimClockMode::RealTime) {
        w.recordLimit = 200;
        // Must be set before the ticker starts, as realTimeNowUs reads it without a check.
        w.realTimeStart = gf_steadyNow();
        m_ticker = std::jthread([this](std::stop_token stop) { runTicker(stop); });
    }
}

SimStandin::~SimStandin()
{
    if (m_ticker.joinable()) {
        // The ticker uses m_impl, so it has to finish before the members are destroyed; the join
        // may have to wait out one sleep, about 50 ms.
        m_ticker.request_stop();
        m_ticker.join();
    }
}

// Sleeps until the next frame or whatever else is due (a second, a delayed
// record), at most 50 ms so that a stop is noticed soon. A record a call
// queues for a time before the ticker wakes goes out at that wake-up, no
// later than the next frame. The trace is written out here, without the
// world lock, whichever thread's call moved the world past the second.
void SimStandin::runTicker(std::stop_token stop)
{
    gf_nameThisThread("sim-standin");
    constexpr std::int64_t maxSleepUs = 50'000;
    while (!stop.stop_requested()) {
        std::int64_t sleepUs = 0;
        std::shared_ptr<SimTrace> due;
        {
            std::lock_guard lock(m_impl->mutex);
            const std::int64_t now = m_impl->realTimeNowUs();
            m_impl->advanceTo(now);
            // A due time 16,667 µs away sleeps that long, one 400,000 away is cut to 50,000, and
            // one 30 away is raised to 100 so the loop doesn't spin.
            sleepUs = std::clamp<std::int64_t>(m_impl->nextDueUs() - now, 100, maxSleepUs);
            if (std::exchange(m_impl->traceDue, false))
                due = m_impl->trace;
        }
        if (due)
            due->flush();
        gf_sleepFor(std::chrono::microseconds(sleepUs));
    }
}

void SimStandin::advance(std::chrono::milliseconds duration)
{
    std::lock_guard lock(m_impl->mutex);
    if (m_mode == SimClockMode::RealTime)
        m_impl->violation("advance() on a real-time stand-in");
    else
        m_impl->advanceTo(m_impl->nowUs + duration.count() * 1000);
}

std::int64_t SimStandin::nowMs() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->nowMs();
}

std::uint64_t SimStandin::frameCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->frames;
}

} // namespace jvt::platform
