/*
 * Hands request paths and form bodies straight to gf_checkRequest, with no HTTP in between, and
 * looks at the endpoint, the parsed values and the problem texts that come back. One table holds
 * bodies that must pass without a problem, another holds bodies that must each draw a certain
 * complaint. A last test covers a value put into a body without URL encoding.
 */
#include <gtest/gtest.h>

#include "rt-standin/request_checks.h"

namespace jvt::standin {
namespace {

// Passed as the software name the checker expects. The table rows spell the same text out in their
// bodies, so a change here has to be made there as well.
constexpr const char* kSoftware = "QORV_P3D_10.4.3";

TEST(StandInRequestChecks, WellFormedRequestsOfEveryKind)
{
    struct Case {
        const char* path;
        const char* body;
        // Three rows share the path /v4/traffic and differ only in their fields: locationtraffic
        // alone gives Traffic, the same with buffercount and buffertime gives Buffered, and
        // parkedtraffic gives Parked.
        Endpoint endpoint;
    } cases[] = {
        {"/v4/auth", "license=abc&software=QORV_P3D_10.4.3", Endpoint::Auth},
        {"/v4/deauth", "GUID=g-1", Endpoint::Deauth},
        {"/v4/nearestmetar", "GUID=g-1&toffset=0&lat=51.2890&lon=6.7668", Endpoint::NearestMetar},
        {"/v4/weather", "GUID=g-1&querytype=locwx&toffset=0&lat=51.2890&lon=-6.7668&alt=0&airports=EDDL",
         Endpoint::Weather},
        {"/v4/traffic", "GUID=g-1&top=52.44&bottom=52.17&left=4.54&right=4.98&querytype=locationtraffic&toffset=0",
         Endpoint::Traffic},
        {"/v4/traffic",
         "GUID=g-1&top=52.44&bottom=52.17&left=4.54&right=4.98&querytype=locationtraffic&toffset=0&buffercount=5&"
         "buffertime=6",
         Endpoint::Buffered},
        {"/v4/traffic", "GUID=g-1&top=51.52&bottom=51.42&left=-0.54&right=-0.38&querytype=parkedtraffic&toffset=30",
         Endpoint::Parked},
    };
    for (const auto& c : cases) {
        CheckedRequest r = gf_checkRequest(c.path, c.body, kSoftware);
        EXPECT_EQ(r.endpoint, c.endpoint) << c.body;
        EXPECT_TRUE(r.problems.empty()) << c.body << ": " << (r.problems.empty() ? "" : r.problems.front());
    }
    // Index 5 is the buffered row, the one that fills the box and both buffer fields. A row
    // inserted above it shifts the index.
    CheckedRequest b = gf_checkRequest(cases[5].path, cases[5].body, kSoftware);
    EXPECT_EQ(b.guid, "g-1");
    EXPECT_DOUBLE_EQ(b.box.top, 52.44);
    EXPECT_DOUBLE_EQ(b.box.left, 4.54);
    EXPECT_EQ(b.bufferCount, 5);
    EXPECT_EQ(b.bufferTime, 6);
}

TEST(StandInRequestChecks, FaultsOfTheProgramAreNamed)
{
    struct Case {
        const char* path;
        const char* body;
        // A fragment that must occur in at least one of the reported problems; the row may cause
        // others too. Several rows sit just past a limit: toffset 40321 against a highest value of
        // 40320, lat with three decimals where 51.2890 passes, top with one where 52.44 passes.
        // The row with guid shows that field names are case-sensitive.
        const char* problem;
    } cases[] = {
        {"/v4/auth", "software=QORV_P3D_10.4.3", "field license missing"},
        {"/v4/auth", "license=abc&software=OTHER_1", "expected \"QORV_P3D_10.4.3\""},
        {"/v4/auth", "license=&software=QORV_P3D_10.4.3", "field license empty"},
        {"/v4/deauth", "guid=g-1", "unexpected field guid"},
        {"/v4/nearestmetar", "GUID=g&toffset=0&lat=51.289&lon=6.7668", "field lat"},
        {"/v4/nearestmetar", "GUID=g&toffset=-5&lat=51.2890&lon=6.7668", "field toffset"},
        {"/v4/nearestmetar", "GUID=g&toffset=40321&lat=51.2890&lon=6.7668", "outside 0..40320"},
        {"/v4/nearestmetar", "GUID=g&toffset=0&lat=91.0000&lon=6.7668", "outside"},
        {"/v4/weather", "GUID=g&querytype=locwx&toffset=0&lat=51.2890&lon=6.7668&alt=-20&airports=EDDL", "field alt"},
        {"/v4/weather", "GUID=g&querytype=locwx&toffset=0&lat=51.2890&lon=6.7668&alt=0&airports=", "airports empty"},
        {"/v4/weather", "GUID=g&querytype=wx&toffset=0&lat=51.2890&lon=6.7668&alt=0&airports=EDDL", "locwx"},
        {"/v4/traffic", "GUID=g&top=52.4&bottom=52.17&left=4.54&right=4.98&querytype=locationtraffic&toffset=0",
         "field top"},
        {"/v4/traffic", "GUID=g&top=52.17&bottom=52.44&left=4.54&right=4.98&querytype=locationtraffic&toffset=0",
         "top is not north"},
        {"/v4/traffic", "GUID=g&top=52.44&bottom=52.17&left=4.54&right=4.98&toffset=0", "querytype missing"},
        {"/v4/traffic",
         "GUID=g&top=52.44&bottom=52.17&left=4.54&right=4.98&querytype=locationtraffic&toffset=0&buffercount=5",
         "field buffertime missing"},
        {"/v4/traffic",
         "GUID=g&top=52.44&bottom=52.17&left=4.54&right=4.98&querytype=parkedtraffic&toffset=0&buffercount=5&"
         "buffertime=6",
         "unexpected field buffercount"},
        {"/v4/traffic", "top=52.44&bottom=52.17&left=4.54&right=4.98&querytype=parkedtraffic&toffset=0",
         "field GUID missing"},
        {"/v4/flights", "GUID=g", "unknown path"},
    };
    for (const auto& c : cases) {
        CheckedRequest r = gf_checkRequest(c.path, c.body, kSoftware);
        bool found = false;
        for (const auto& p : r.problems) found = found || p.find(c.problem) != std::string::npos;
        // The row can fail with no problem reported at all, so the message must not call front()
        // on an empty list.
        EXPECT_TRUE(found) << c.body << " -> " << (r.problems.empty() ? "no problem" : r.problems.front());
    }
}

TEST(StandInRequestChecks, ValueFromTheServerSentRawIsCaught)
{
    // "empty GUID?" sent without URL encoding: a blank and a '?' in the body.
    CheckedRequest r = gf_checkRequest("/v4/deauth", "GUID=empty GUID?", kSoftware);
    // ASSERT ends the test here, because front() on the next line needs at least one element.
    ASSERT_FALSE(r.problems.empty());
    EXPECT_NE(r.problems.front().find("not URL-encoded"), std::string::npos);
    // The same value encoded is fine.
    EXPECT_TRUE(gf_checkRequest("/v4/deauth", "GUID=empty%20GUID%3F", kSoftware).problems.empty());
}

} // namespace
} // namespace jvt::standin
