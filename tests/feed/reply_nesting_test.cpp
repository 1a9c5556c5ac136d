// The nesting a reply may have, counted before it is parsed.
#include "feed/json_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace jvt {
namespace {

TEST(ReplyNesting, BracketsInsideStringsDoNotCount)
{
    EXPECT_EQ(gf_jsonNestingDepth(R"({"a":"[[[[{{"})", 16), 1);
    EXPECT_EQ(gf_jsonNestingDepth(R"({"a":"\"[[[","b":[[1],[2]]})", 16), 3);
    EXPECT_EQ(gf_jsonNestingDepth(R"([1,2])", 16), 1);
    EXPECT_EQ(gf_jsonNestingDepth("", 16), 0);
    EXPECT_EQ(gf_jsonNestingDepth(std::string(1000, '['), 16), 17);   // stops counting past the limit
    EXPECT_NO_THROW(gf_parseReply(R"({"data":{"buffer_0":{"a":[1]}}})"));
    EXPECT_THROW(gf_parseReply(std::string(17, '[') + std::string(17, ']')), std::runtime_error);
}

// The depth is counted sixty-four bytes at a time; quotes, escapes and brackets
// falling across those blocks count as they do a byte at a time.
TEST(ReplyNesting, CountsAsAByteAtATimeWalk)
{
    const auto byteWalk = [](std::string_view text, int limit) {
        int depth = 0, deepest = 0;
        bool inString = false, escaped = false;
        for (const char c : text) {
            if (escaped) {
                escaped = false;
            } else if (inString) {
                escaped = c == '\\';
                inString = c != '"';
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                deepest = std::max(deepest, ++depth);
                if (deepest > limit)
                    break;
            } else if (c == ']' || c == '}') {
                --depth;
            }
        }
        return deepest;
    };
    const std::string_view alphabet = "\"[]{}a,\\";
    std::uint32_t seed = 7;
    for (int n = 0; n < 4000; ++n) {
        std::string text;
        const std::size_t length = n % 211;
        for (std::size_t i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // mostly plain bytes, and in two of three texts no backslash, so
            // that blocks taken whole occur
            const std::size_t kinds = n % 3 == 0 ? alphabet.size() : alphabet.size() - 1;
            text += (seed >> 28) < 6 ? alphabet[(seed >> 8) % kinds] : 'x';
        }
        const int limit = n % 2 == 0 ? 16 : 3;
        ASSERT_EQ(gf_jsonNestingDepth(text, limit), byteWalk(text, limit)) << text;
    }
    // An escape at the end of a block: the quote starting the next one does not end the string.
    const std::string straddle = R"({"k":")" + std::string(57, '0') + R"(\"[[[[","a":[[1]]})";
    ASSERT_EQ(straddle[63], '\\');
    EXPECT_EQ(gf_jsonNestingDepth(straddle, 16), 3);
    EXPECT_EQ(gf_jsonNestingDepth(std::string(100, ']') + std::string(50, '['), 16), 0);   // below the top: no depth
}

} // namespace
} // namespace jvt
