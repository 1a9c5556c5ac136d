/*
 * Checks how a request body is split into named fields and decoded, which problems are reported,
 * and the helpers that mask secrets and judge number formats. The parser reports faults in the
 * problems list of its result instead of throwing, so tests of good bodies also check that this
 * list is empty.
 */
#include <gtest/gtest.h>

#include "rt-standin/form.h"

namespace jvt::standin {
namespace {

// Only the first '=' of an item separates, so the GUID keeps its second one. "x=" is a field with
// an empty value, while "lon", which was not sent, has no value at all.
TEST(StandInForm, SplitsOnAmpersandAndFirstEquals)
{
    ParsedForm f = gf_parseForm("GUID=ab=cd&lat=51.2000&x=");
    ASSERT_EQ(f.fields.size(), 3u);
    EXPECT_TRUE(f.problems.empty());
    EXPECT_EQ(f.fields[0].name, "GUID");
    EXPECT_EQ(f.fields[0].value, "ab=cd");
    EXPECT_EQ(f.value("lat"), "51.2000");
    EXPECT_EQ(f.value("x"), "");
    EXPECT_FALSE(f.value("lon"));
}

TEST(StandInForm, DecodesPercentButKeepsPlus)
{
    // Splitting must come before decoding: %26 turns into an '&' inside the license and must not
    // start a new field. The plus stays a plus instead of becoming a space.
    ParsedForm f = gf_parseForm("license=a%2Bb%26c+d&GUID=empty%20GUID%3F");
    EXPECT_TRUE(f.problems.empty());
    EXPECT_EQ(f.value("license"), "a+b&c+d");
    EXPECT_EQ(f.value("GUID"), "empty GUID?");
}

TEST(StandInForm, ReportsMalformedItems)
{
    struct Case {
        const char* body;
        const char* problem;
    } cases[] = {
        {"", "empty body"},
        {"GUID=a&&lat=1", "empty field"},
        {"GUID=a&lat", "without '='"},
        {"=a", "without a name"},
        {"GUID=a&GUID=b", "given twice"},
        {"GUID=empty GUID?", "not URL-encoded"},
        {"GUID=a%2", "bad percent escape"},
        {"GUID=a%zz", "bad percent escape"},
        {"GUID=a&", "ends with '&'"},
    };
    for (const auto& c : cases) {
        ParsedForm f = gf_parseForm(c.body);
        // Stops the test here, because front() below needs at least one problem.
        ASSERT_FALSE(f.problems.empty()) << c.body;
        // Looks for a part of the first problem only, so the rest of the wording and any further
        // problems are left open.
        EXPECT_NE(f.problems.front().find(c.problem), std::string::npos) << c.body << ": " << f.problems.front();
    }
}

TEST(StandInForm, MasksSecrets)
{
    const std::string key = "abcdefgh-1234-secret";
    // The checks say what must not show, neither the whole key nor its tail, and leave the look of
    // the mask open. The short key covers the case where showing a few characters would give away
    // everything.
    EXPECT_EQ(gf_maskSecret(key).find(key), std::string::npos);
    EXPECT_EQ(gf_maskSecret(key).find("secret"), std::string::npos);
    EXPECT_EQ(gf_maskSecret("short").find("short"), std::string::npos);
    std::string body = gf_maskFieldInBody("license=" + key + "&software=QORV_P3D_10.4.3", "license");
    EXPECT_EQ(body.find(key), std::string::npos);
    // Masking must end at the '&', so that the field behind the license stays readable.
    EXPECT_NE(body.find("&software=QORV_P3D_10.4.3"), std::string::npos);
}

TEST(StandInForm, NumberFormats)
{
    // The number of decimals must match exactly: "51.234" fails for 4. A minus is allowed, even on
    // zero, but no exponent and no trailing space.
    EXPECT_TRUE(gf_isFixedDecimal("51.2345", 4));
    EXPECT_TRUE(gf_isFixedDecimal("-0.4751", 4));
    EXPECT_TRUE(gf_isFixedDecimal("-0.00", 2));
    EXPECT_FALSE(gf_isFixedDecimal("51.234", 4));
    EXPECT_FALSE(gf_isFixedDecimal("51", 2));
    EXPECT_FALSE(gf_isFixedDecimal("5e1.00", 2));
    EXPECT_FALSE(gf_isFixedDecimal("51.20 ", 2));
    EXPECT_TRUE(gf_isUnsignedInt("0"));
    EXPECT_TRUE(gf_isUnsignedInt("40320"));
    EXPECT_FALSE(gf_isUnsignedInt("-20"));
    EXPECT_FALSE(gf_isUnsignedInt("12.0"));
    EXPECT_FALSE(gf_isUnsignedInt(""));
}

} // namespace
} // namespace jvt::standin
