/*
 * Checks the pure functions around the requests to the traffic service, without any network. On
 * the way out these are the encoding of form values, the check of the service address and the box
 * of the area asked for. On the way back they are the write callback that gathers the reply, and
 * the readings of rate limits, login and QNH, which turn odd or absent values into defaults or a
 * failure text. Times are passed in as arguments, so the two-second login hold and the days left
 * on a license do not depend on the clock.
 */
#include "feed/login_reply.h"
#include "feed/rt_readers.h"
#include "feed/service_client.h"
#include "feed/weather_qnh.h"
#include "frame/run/startup.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace jvt {
namespace {

TEST(ServiceClient, FormValuesAreEncoded)
{
    EXPECT_EQ(gf_urlEncode("a-Z_0.9~"), "a-Z_0.9~");
    // A space becomes %20, not a plus; a real plus becomes %2B.
    EXPECT_EQ(gf_urlEncode("empty GUID?"), "empty%20GUID%3F");
    EXPECT_EQ(gf_urlEncode("a&b=c+d%"), "a%26b%3Dc%2Bd%25");
    // Encoding goes byte by byte, so a character of two bytes in UTF-8 gives two escapes.
    EXPECT_EQ(gf_urlEncode("\xC3\xA4"), "%C3%A4");
    // The & and = inside the value are escaped, so it stays one field and cannot add a querytype
    // of its own.
    EXPECT_EQ(gf_formBody({{"GUID", "x&querytype=parkedtraffic"}, {"lat", "51.2895"}}),
              "GUID=x%26querytype%3Dparkedtraffic&lat=51.2895");
}

// Any host is accepted over https, but plain http only for the machine itself. The host is
// compared whole: a name that merely starts with the loopback address is another host, and a user
// part or an octet of 256 is refused. The base keeps the letter case of the input and loses a
// trailing slash; it is empty on refusal.
TEST(ServiceClient, Addresses)
{
    struct Case {
        const char* url;
        bool accepted;
        const char* base;
    } cases[] = {
        {"https://rtwa.flyrealtraffic.com", true, "https://rtwa.flyrealtraffic.com"},
        {"HTTPS://example.org/api/", true, "HTTPS://example.org/api"},
        {"http://127.0.0.1:8080", true, "http://127.0.0.1:8080"},
        {"http://localhost:9/", true, "http://localhost:9"},
        {"http://[::1]:8080", true, "http://[::1]:8080"},
        {"http://example.org", false, ""},
        {"http://127.0.0.1.example.org", false, ""},
        {"http://user@127.0.0.1", false, ""},
        {"http://127.0.0.256", false, ""},
        {"ftp://127.0.0.1", false, ""},
        {"127.0.0.1:80", false, ""},
    };
    for (const Case& c : cases) {
        const ServiceAddress a = gf_checkServiceAddress(c.url);
        EXPECT_EQ(a.accepted, c.accepted) << c.url << " " << a.problem;
        EXPECT_EQ(a.base, c.base) << c.url;
    }
}

TEST(ServiceClient, WriteCallback)
{
    std::string out = "x";
    // libcurl calls this once for each piece, so the bytes are appended, and size times count (2 *
    // 2 = 4) must come back.
    EXPECT_EQ(gf_curlToString("abcd", 2, 2, &out), 4u);
    EXPECT_EQ(out, "xabcd");
    // A result other than the byte count makes libcurl end the transfer with a write error, which
    // is the outcome when there is no string to fill.
    EXPECT_EQ(gf_curlToString("abcd", 1, 4, nullptr), 0u);
}

// A whole number outside the range is moved to the nearer bound; a text, a fraction type such as
// 1500.0 or a missing member gives the default of 2000 ms.
TEST(ServiceClient, RateLimitsHeldToRange)
{
    EXPECT_EQ(gf_rateLimitOf(Json::parse(R"({"rrl":2500})"), "rrl"), 2500);
    EXPECT_EQ(gf_rateLimitOf(Json::parse(R"({"rrl":0})"), "rrl"), g_minRateLimitMs);
    EXPECT_EQ(gf_rateLimitOf(Json::parse(R"({"rrl":-50})"), "rrl"), g_minRateLimitMs);
    EXPECT_EQ(gf_rateLimitOf(Json::parse(R"({"rrl":86400000})"), "rrl"), g_maxRateLimitMs);
    EXPECT_EQ(gf_rateLimitOf(Json::parse(R"({"rrl":"100"})"), "rrl"), 2000);
    EXPECT_EQ(gf_rateLimitOf(Json::parse(R"({"rrl":1500.0})"), "rrl"), 2000);
    EXPECT_EQ(gf_rateLimitOf(Json::parse(R"({})"), "wrrl"), 2000);
}

// The start-up reads the last access in whole seconds and holds 2 minus the
// seconds passed: with the access rounded up, the next login never comes
// sooner than 2 s after it, whatever the fractions of both moments.
TEST(ServiceClient, LastAccessKeepsTheNextLoginTwoSecondsAway)
{
    using namespace std::chrono;
    // Rounding down would break the rule: access at 0.999 s stored as 0, start at 1.049 s, one
    // second passed, hold 1, login at 2.049 s, only 1.05 s later. Stored as 1, the hold is 2 and
    // the login comes at 3.049 s.
    const system_clock::time_point base{seconds(1'700'000'000)};
    for (const int accessMs : {0, 1, 300, 999, 1000}) {
        const system_clock::time_point access = base + milliseconds(accessMs);
        const long long stored = gf_accessSeconds(access);
        EXPECT_GE(system_clock::time_point(seconds(stored)), access);
        for (int laterMs = 0; laterMs <= 3000; laterMs += 50) {
            const system_clock::time_point start = access + milliseconds(laterMs);
            // The start is cut down to whole seconds, the opposite direction to the stored access,
            // so both roundings lengthen the hold.
            const long long startSeconds = floor<seconds>(start.time_since_epoch()).count();
            const int hold = gf_holdSeconds(static_cast<int>(startSeconds - stored));
            EXPECT_GE(start + seconds(hold), access + seconds(2)) << accessMs << " " << laterMs;
        }
    }
}

TEST(LoginReply, Readings)
{
    const std::int64_t now = 1'700'000'000;
    auto read = [now](const std::string& text) { return gf_readLoginReply(Json::parse(text), now); };

    // The expiry lies 2592000 s after now, which is 30 * 86400 and so 30 days.
    LoginReading r = read(R"({"status":200,"rrl":2000,"wrrl":3000,"type":2,"expiry":1702592000,
                              "GUID":"45518882-b1ed","server":"rtw02a"})");
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.wrrl, 3000);
    EXPECT_TRUE(r.professional);
    EXPECT_EQ(r.guid, "45518882-b1ed");
    EXPECT_EQ(r.server, "rtw02a");
    EXPECT_EQ(r.accountLine, "RT professional license, 30 days left");
    EXPECT_FALSE(r.expirySoon);

    r = read(R"({"status":200})");
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.guid, "empty GUID?");
    EXPECT_EQ(r.server, "?");
    EXPECT_FALSE(r.professional);
    EXPECT_EQ(r.wrrl, 2000);
    // A missing expiry gives a negative day count, which the account line prints in the singular
    // and which counts as expiring soon.
    EXPECT_LT(r.days, 0);   // no expiry
    EXPECT_EQ(r.accountLine, fmt::format("RT standard license, {} day left", r.days));
    EXPECT_TRUE(r.expirySoon);

    // Part days are cut off: 86405 s is 1 day and 100 s is 0 days. One day is singular, zero is
    // plural. The few extra seconds keep the cases off the exact day boundary.
    struct DaysCase {
        std::int64_t seconds;
        const char* line;
        bool soon;
    } days[] = {{86400 + 5, "RT standard license, 1 day left", true},
                {100, "RT standard license, 0 days left", true},
                {3 * 86400 + 5, "RT standard license, 3 days left", false}};
    for (const DaysCase& d : days) {
        // The doubled braces are fmt's way to write a literal brace; the single pair takes the
        // expiry.
        r = read(fmt::format(R"({{"status":200,"expiry":{}}})", now + d.seconds));
        EXPECT_EQ(r.accountLine, d.line);
        EXPECT_EQ(r.expirySoon, d.soon) << d.line;
    }

    // Only 200 is a login: 401, 403, a status of another kind and none fail.
    struct FailCase {
        const char* reply;
        int status;
        const char* failure;
    } fails[] = {
        {R"({"status":401,"GUID":"g"})", 401, "RT login failed, status 401: re-authentication to RT API is needed"},
        {R"({"status":403,"GUID":"g"})", 403, "RT login failed, status 403: No data for this license type"},
        {R"({"GUID":"g"})", 100, "RT login failed: the service's reply has no status"},
        {R"({"status":"200","GUID":"g"})", 100, "RT login failed: the service's reply has no status"},
        {R"({"status":200.0,"GUID":"g"})", 100, "RT login failed: the service's reply has no status"},
        {R"({"status":404})", 404, "RT login failed, status 404: RT did not recognize your license"},
        {R"({"status":418})", 418, "RT login failed, status 418"},
    };
    for (const FailCase& f : fails) {
        r = read(f.reply);
        EXPECT_FALSE(r.accepted) << f.reply;
        EXPECT_EQ(r.status, f.status) << f.reply;
        EXPECT_EQ(r.failure, f.failure);
        // Even when a refused reply carries a GUID it is not passed on, so no later request can
        // use it.
        EXPECT_TRUE(r.guid.empty());
    }
}

TEST(WeatherQnh, Readings)
{
    // A reading can be found and still not be published: -5 and 925 are logged as strange and held
    // back. Text or a boolean that gives no number falls back to 1013 and is published, whereas a
    // null or missing value is not found at all. An unchanged value is not published again, except
    // 1013 in the first case. Fractions are rounded, so 1013.5 gives 1014.
    struct Case {
        const char* reply;
        int lastQnh;
        bool found;
        int qnh;
        bool publish;
        const char* logStart;   // first log line, "" = none
    } cases[] = {
        {R"({"data":{"QNH":2992}})", 1013, true, 1013, true, ""},   // inches, republished at 1013
        {R"({"data":{"QNH":1013.5}})", 1013, true, 1014, true, ""},
        {R"({"data":{"QNH":1012.4}})", 1013, true, 1012, true, ""},
        {R"({"data":{"QNH":"1019"}})", 1013, true, 1019, true, ""},
        {R"({"data":{"QNH":" -5x"}})", 1013, true, -5, false, "Strange QNH -5 found in"},
        {R"({"data":{"QNH":"abc"}})", 1020, true, 1013, true, "QNH string invalid arg: "},
        {R"({"data":{"QNH":"99999999999"}})", 1020, true, 1013, true, "QNH string out of range: "},
        {R"({"data":{"QNH":true}})", 1020, true, 1013, true, "No QNH found in "},
        {R"({"data":{"QNH":1019}})", 1019, true, 1019, false, ""},   // unchanged
        {R"({"data":{"QNH":925}})", 1013, true, 925, false, "Strange QNH 925 found in "},
        // Huge values are out of range, never taken for 1013.
        {R"({"data":{"QNH":2000000000}})", 1013, true, 677306140, false, "Strange QNH 677306140 found in "},
        {R"({"data":{"QNH":2e9}})", 1013, true, 677306140, false, "Strange QNH 677306140 found in "},
        {R"({"data":{"QNH":18446744073709551615}})", 1013, true, 2147483647, false, "Strange QNH 6.247046512066046e+18 found"},
        {R"({"data":{"QNH":-3000000000}})", 1013, true, -2147483648, false, "Strange QNH -3000000000 found in "},
        {R"({"data":{"QNH":1e300}})", 1013, true, 2147483647, false, "Strange QNH 3.3865307e+299 found in "},
        {R"({"data":{"QNH":null}})", 1013, false, 1013, false, "No QNH found in "},
        {R"({"status":200})", 1013, false, 1013, false, "No QNH found in "},
        {R"({"data":[]})", 1013, false, 1013, false, "No QNH found in "},
    };
    for (const Case& c : cases) {
        const QnhReading r = gf_readQnh(Json::parse(c.reply), c.reply, c.lastQnh);
        EXPECT_EQ(r.found, c.found) << c.reply;
        EXPECT_EQ(r.qnh, c.qnh) << c.reply;
        EXPECT_EQ(r.publish, c.publish) << c.reply;
        // An empty logStart demands that nothing was logged; otherwise the first line has to begin
        // with it, which rfind from position 0 tests.
        if (*c.logStart == '\0') {
            EXPECT_TRUE(r.logLines.empty()) << c.reply;
        } else {
            ASSERT_FALSE(r.logLines.empty()) << c.reply;
            EXPECT_EQ(r.logLines.front().rfind(c.logStart, 0), 0u) << r.logLines.front();
        }
    }
    // Hundredths of an inch times about 0.33865: 2992 gives 1013.25 and 3010 gives 1019.35, both
    // rounded to whole hPa.
    EXPECT_EQ(gf_inHgHundredthsToHpa(2992), 1013);
    EXPECT_EQ(gf_inHgHundredthsToHpa(3010), 1019);
}

TEST(TrafficBox, AroundTheUser)
{
    const TrafficBox box = gf_trafficBoxAround({52.3, 4.76}, 40);
    // Forty nautical miles are close to 40 / 60 = 0.66667 degrees of latitude; the expected
    // 0.66619 is slightly less, and the tolerance is tight enough to tell the two apart.
    EXPECT_NEAR(box.top, 52.96619, 5e-6);
    EXPECT_NEAR(box.bottom, 51.63381, 5e-6);
    EXPECT_LT(box.left, 4.76);
    EXPECT_GT(box.right, 4.76);
    EXPECT_NEAR(4.76 - box.left, box.right - 4.76, 1e-9);
    // Meridians draw together away from the equator, so the half width is divided by the cosine of
    // the latitude: 0.66667 / 0.6115 is about 1.09 degrees. The long factor turns degrees into
    // radians.
    EXPECT_NEAR(box.right - 4.76, 40.0 / 60.0 / std::cos(52.3 * 0.017453292519943295), 0.01);
}

} // namespace
} // namespace jvt
