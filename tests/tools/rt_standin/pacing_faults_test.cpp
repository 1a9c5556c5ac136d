/*
 * Feeds the pacing tracker and the fault queue with made-up times and calls, so no clock or
 * network is involved. noteReply() records when a reply went out and which pace it gave; check()
 * then yields a value for a request that comes too early and nothing for one that is on time. The
 * fault queue is asked once per call through take(), which also counts that call, so the order of
 * the take() lines is part of each test.
 */
#include <gtest/gtest.h>

#include "rt-standin/faults.h"
#include "rt-standin/pacing.h"

namespace jvt::standin {
namespace {

// Builds the pace of a reply; what is left out counts as not given by it. An empty status stands
// for a reply that was dropped.
ReplyPace lf_pace(std::optional<int> status, std::optional<int> rrl = {}, std::optional<int> wrrl = {})
{
    return {status, rrl, wrrl};
}

TEST(StandInPacing, ReadsThePaceAsTheProgramDoes)
{
    ReplyPace p = gf_replyPace(Json::parse(R"({"status":200,"rrl":50,"wrrl":70})"));
    EXPECT_EQ(p.status, 200);
    EXPECT_EQ(p.rrl, 50);
    EXPECT_EQ(p.wrrl, 70);
    // Floats and strings count as absent.
    ReplyPace q = gf_replyPace(Json::parse(R"({"status":200.0,"rrl":"50","wrrl":70.5})"));
    // The JSON kind decides, not the value: 200.0 equals 200 but is a float, so it is not taken.
    EXPECT_FALSE(q.status);
    EXPECT_FALSE(q.rrl);
    EXPECT_FALSE(q.wrrl);
}

TEST(StandInPacing, LoginPacesTheFirstRequestOfBothReaders)
{
    PacingTracker t;
    EXPECT_FALSE(t.check(Endpoint::NearestMetar, 0)); // nothing to keep apart yet
    t.noteReply(Endpoint::Auth, 1000, lf_pace(200, 30, 40));
    // Both readers are due at 1040, the login at 1000 plus its wrrl of 40. The rrl of 30 does not
    // let the Buffered request through at 1030.
    EXPECT_TRUE(t.check(Endpoint::NearestMetar, 1039));
    EXPECT_FALSE(t.check(Endpoint::NearestMetar, 1040));
    EXPECT_TRUE(t.check(Endpoint::Buffered, 1039));
    EXPECT_FALSE(t.check(Endpoint::Buffered, 1040));
    // Parked queries and the logout are not paced.
    EXPECT_FALSE(t.check(Endpoint::Parked, 1001));
    EXPECT_FALSE(t.check(Endpoint::Deauth, 1001));
}

TEST(StandInPacing, EachReaderFollowsItsOwnReplies)
{
    PacingTracker t;
    t.noteReply(Endpoint::Auth, 0, lf_pace(200, 30, 40));
    // Traffic: its own rrl (2000 until a 200 reply gives one).
    t.noteReply(Endpoint::Buffered, 100, lf_pace(200, 25));
    // The buffered reply at 100 gave 25, so traffic is due at 100 + 25 = 125.
    EXPECT_TRUE(t.check(Endpoint::Traffic, 124));
    EXPECT_FALSE(t.check(Endpoint::Traffic, 125));
    t.noteReply(Endpoint::Traffic, 200, lf_pace(406));      // not a 200: rrl stays 25
    // 200 + 25 = 225 is on time, which shows that the refused reply did not put the pace back to
    // 2000.
    EXPECT_FALSE(t.check(Endpoint::Traffic, 225));
    t.noteReply(Endpoint::Traffic, 300, lf_pace(200));      // 200 without rrl: 2000
    // Due at 300 + 2000 = 2300, so 2299 is one too early.
    EXPECT_TRUE(t.check(Endpoint::Traffic, 2299));
    EXPECT_FALSE(t.check(Endpoint::Traffic, 2300));
    t.noteReply(Endpoint::Traffic, 2300, lf_pace(std::nullopt)); // dropped reply: pace unchanged
    EXPECT_EQ(t.trafficRrl(), 2000);
    // Weather: wrrl of the login, then of each weather 200 reply; nearest METAR keeps it.
    t.noteReply(Endpoint::NearestMetar, 100, lf_pace(200, std::nullopt, 5));
    // 100 + 40 = 140: the 40 is still that of the login, as the 5 in the METAR reply is not taken
    // over.
    EXPECT_TRUE(t.check(Endpoint::Weather, 139));
    EXPECT_FALSE(t.check(Endpoint::Weather, 140));
    t.noteReply(Endpoint::Weather, 140, lf_pace(200, std::nullopt, 10));
    // The weather reply at 140 did set the pace, to 10, and it holds for the METAR request too:
    // due at 150.
    EXPECT_FALSE(t.check(Endpoint::NearestMetar, 150));
    EXPECT_TRUE(t.check(Endpoint::NearestMetar, 149));
    // The readers do not pace each other.
    EXPECT_FALSE(t.check(Endpoint::Traffic, 4400));
}

TEST(StandInPacing, RefusedLoginAndRevisitRule)
{
    // The second argument is the least distance between two logins; it holds even though the first
    // login was refused.
    PacingTracker t(0, 2000);
    t.noteReply(Endpoint::Auth, 0, lf_pace(404));
    EXPECT_FALSE(t.check(Endpoint::NearestMetar, 1)); // no session: nothing paced
    EXPECT_TRUE(t.check(Endpoint::Auth, 1999));
    EXPECT_FALSE(t.check(Endpoint::Auth, 2000));
    // The first argument is a tolerance: due at 0 + 100, a request may come 5 early, so 95 passes
    // and 94 does not.
    PacingTracker tolerant(5);
    tolerant.noteReply(Endpoint::Auth, 0, lf_pace(200, 100, 100));
    EXPECT_FALSE(tolerant.check(Endpoint::Weather, 95));
    EXPECT_TRUE(tolerant.check(Endpoint::Weather, 94));
}

// after is the number of calls let through first, count the number then hit; -1 means without end.
Fault lf_fault(Endpoint e, int status, int count, int after = 0)
{
    Fault f;
    f.endpoint = e;
    f.status = status;
    f.count = count;
    f.after = after;
    return f;
}

TEST(StandInFaults, NextCallsOfOneEndpoint)
{
    FaultQueue q;
    q.add(lf_fault(Endpoint::Traffic, 401, 2, 1));
    q.add(lf_fault(Endpoint::Weather, 403, 1));
    EXPECT_FALSE(q.take(Endpoint::Traffic)); // the first call passes
    EXPECT_FALSE(q.take(Endpoint::Buffered)); // other endpoints are not counted
    // The weather call in between does not use up a traffic fault: the 401 still hits two traffic
    // calls, the second and the third.
    EXPECT_EQ(q.take(Endpoint::Traffic)->status, 401);
    EXPECT_EQ(q.take(Endpoint::Weather)->status, 403);
    EXPECT_EQ(q.take(Endpoint::Traffic)->status, 401);
    EXPECT_FALSE(q.take(Endpoint::Traffic));
    EXPECT_FALSE(q.take(Endpoint::Weather));
    // A fault that has hit its last call leaves the queue.
    EXPECT_EQ(q.size(), 0u);
}

TEST(StandInFaults, QueuedFaultsApplyInTurnAndForEver)
{
    FaultQueue q;
    // Faults of one endpoint wait for each other: the 500 takes the first call, and only then does
    // the 405 begin.
    q.add(lf_fault(Endpoint::Auth, 500, 1));
    q.add(lf_fault(Endpoint::Auth, 405, -1));
    q.add(lf_fault(Endpoint::Auth, 402, 0)); // no calls: ignored
    EXPECT_EQ(q.take(Endpoint::Auth)->status, 500);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(q.take(Endpoint::Auth)->status, 405);
    // A fault without end goes away only by clearing the queue.
    q.clear();
    EXPECT_FALSE(q.take(Endpoint::Auth));
}

} // namespace
} // namespace jvt::standin
