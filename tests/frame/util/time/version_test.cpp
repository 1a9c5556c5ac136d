/*
 * Checks the three-part version number: its text, its order, and two ways of parsing it from
 * dotted text or JSON. The lenient parser returns whatever it could read with zeros for the rest,
 * while the strict one gives a value only if all three parts were good.
 */
#include "frame/util/version.h"

#include <gtest/gtest.h>

using jvt::Version;

TEST(Version, TextAndProgramVersion)
{
    EXPECT_EQ((Version{10, 4, 3}).toString(), "10.4.3");
    EXPECT_EQ(Version{}.toString(), "0.0.0");
    EXPECT_TRUE(Version{}.isUnknown());
    // Has to be changed together with the program's version.
    EXPECT_EQ(jvt::g_programVersion, (Version{10, 4, 3}));
}

TEST(Version, ComparesMajorThenMinorThenPatch)
{
    struct Case {
        Version a, b;
        int order;  // sign of a - b
    };
    const Case cases[] = {
        {{10, 4, 3}, {10, 4, 3}, 0},  {{10, 4, 3}, {10, 5, 0}, -1}, {{11, 0, 0}, {10, 99, 99}, 1},
        {{10, 4, 4}, {10, 4, 3}, 1},  {{0, 0, 0}, {0, 0, 1}, -1},   {{2, 0, 0}, {1, 9, 9}, 1},
    };
    for (const auto& c : cases) {
        const auto cmp = c.a <=> c.b;
        // Turns the ordering into -1, 0 or 1, so that it can be compared with the table and
        // printed.
        const int order = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
        EXPECT_EQ(order, c.order) << c.a.toString() << " vs " << c.b.toString();
        EXPECT_EQ(c.a == c.b, c.order == 0);
    }
}

TEST(Version, ParsesDottedTextOrJsonAndKeepsWhatWasRead)
{
    struct Case {
        std::string text;
        Version lenient;
        bool strictOk;
    };
    // Reading stops at the first bad part: a minor of "x" leaves patch at 0 although a good 1
    // follows. Dotted text of the wrong shape, such as "10.4", gives nothing at all, not 10.4.0.
    const Case cases[] = {
        {"10.4.3", {10, 4, 3}, true},
        {"10-4-3", {10, 4, 3}, true},
        {R"({"major":11,"minor":0,"patch":1})", {11, 0, 1}, true},
        {R"({"major":11})", {11, 0, 0}, false},
        {R"({"major":11,"minor":"x","patch":1})", {11, 0, 0}, false},
        {"abc", {}, false},
        {"", {}, false},
        {"10.4", {}, false},
        {"10.4.3 extra", {}, false},
        {"99999999999.1.2", {}, false},
        {"1.99999999999.2", {1, 0, 0}, false},
        {R"({"major":1,"minor":2,"patch":99999999999})", {1, 2, 0}, false},
        {"[1,2,3]", {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jvt::gf_parseVersion(c.text), c.lenient) << c.text;
        const auto strict = jvt::gf_tryParseVersion(c.text);
        EXPECT_EQ(strict.has_value(), c.strictOk) << c.text;
        // Where both parsers succeed they must agree.
        if (strict) {
            EXPECT_EQ(*strict, c.lenient) << c.text;
        }
    }
}
