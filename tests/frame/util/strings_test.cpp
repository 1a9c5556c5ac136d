/*
 * Pins down small text helpers with tables of input and expected output: trimming, splitting
 * lists, taking a value out of a line, and comparing names. Many rows are edge cases, such as
 * empty text, a separator at the end or white space alone. The helpers work on bytes passed in by
 * the test, so the cases need no files and no set-up.
 */
#include "frame/util/strings.h"

#include <gtest/gtest.h>

using Pieces = std::vector<std::string>;

TEST(Strings, Trim)
{
    const std::pair<std::string, std::string> cases[] = {
        {" \tx y\r\n", "x y"}, {"    ", ""}, {"", ""}, {"abc", "abc"}, {"\r\n", ""},
        {"\fx\v", "\fx\v"},   // only blank, tab, CR and LF count
        {"\xC2\xA0x", "\xC2\xA0x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(jvt::gf_trim(in), out) << '"' << in << '"';
}

TEST(Strings, SplitCommaAndSemicolon)
{
    // Empty pieces between separators are kept, but nothing is added after a last separator: ",,"
    // gives two empty pieces, not three. Empty text gives no piece at all, while blanks alone give
    // one piece that is trimmed to nothing.
    const std::pair<std::string, Pieces> cases[] = {
        {"", {}},
        {",", {""}},
        {"a,,b", {"a", "", "b"}},
        {"a , b,,c,", {"a", "b", "", "c"}},
        {" BAW , KLM\t", {"BAW", "KLM"}},
        {",,", {"", ""}},
        {"   ", {""}},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(jvt::gf_splitComma(in), out) << '"' << in << '"';
        std::string semi = in;
        // The same table serves both splitters: with the commas turned into semicolons the pieces
        // must be the same.
        for (char& c : semi)
            if (c == ',') c = ';';
        EXPECT_EQ(jvt::gf_splitSemicolon(semi), out) << '"' << semi << '"';
    }
    EXPECT_EQ(jvt::gf_splitSemicolon("a,b;c"), (Pieces{"a,b", "c"}));
}

TEST(Strings, RemoveBlanksAroundCommas)
{
    // White space inside a piece stays, as in "a b". Where white space is present the comma at the
    // end goes, but an empty piece in the middle keeps its place.
    const std::pair<std::string, std::string> cases[] = {
        {"BAW,KLM,", "BAW,KLM,"},          // no white space: unchanged, trailing comma too
        {"a b , c", "a b,c"},
        {" BAW , KLM ,", "BAW,KLM"},
        {"a , ,b", "a,,b"},
        {" ", ""},
        {"", ""},
    };
    // Taken by value, because the function changes its argument in place.
    for (auto [in, out] : cases) {
        const std::string original = in;
        jvt::gf_removeBlanksAroundCommas(in);
        EXPECT_EQ(in, out) << '"' << original << '"';
    }
}

TEST(Strings, SplitAtColon)
{
    struct Case {
        std::string text, before, after;
    };
    // The second part is set when there is one colon and emptied when there is none. With two
    // colons, as in "a:b:c", it keeps its earlier value, which the "kept" filled in below makes
    // visible.
    const Case cases[] = {
        {"EGLL:12", "EGLL", "12"}, {"a:b:c", "a", "kept"}, {"abc", "abc", ""},
        {"KLM123:", "KLM123", ""}, {":x", "", "x"}, {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string after = "kept";
        EXPECT_EQ(jvt::gf_splitAtColon(c.text, after), c.before) << c.text;
        EXPECT_EQ(after, c.after) << c.text;
    }
}

TEST(Strings, ExtractPath)
{
    // A missing tag gives the same empty text as an empty pair of tags, so the result alone does
    // not tell the two apart.
    const std::pair<std::string, std::string> cases[] = {
        {"    <Path>SimObjects\\Airplanes</Path>", "SimObjects\\Airplanes"},
        {"<Path></Path>", ""},
        {"<Path>no end", ""},
        {"no start</Path>", ""},
        {"<path>x</path>", ""},                        // exact case only
        {"</Path><Path>late</Path>", "late"},          // the end tag after the start
        {"", ""},
    };
    for (const auto& [line, path] : cases) EXPECT_EQ(jvt::gf_extractPath(line), path) << line;
}

TEST(Strings, ContainsIcaseIsALiteralSearch)
{
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"Boeing 737-800", "737", true},
        {"Boeing", "BOEING", true},
        {"ORBX_EGLL_scenery.bgl", "orbx", true},
        {"Aerosoft", "FlyTampa", false},
        {"short", "much longer word", false},
        {"anything", "", true},
        {"", "x", false},
        // Names are texts, not patterns: their special characters mean themselves.
        {"Publisher (FSS) airport", "(FSS)", true},
        {"Publisher FSS airport", "(FSS)", false},
        {"unbalanced ( paren", "(", true},
        {"AxB", "A.B", false},
        {"A.B", "a.b", true},
    };
    for (const auto& [text, word, expected] : cases)
        EXPECT_EQ(jvt::gf_containsIcase(text, word), expected) << text << " / " << word;
    // A long line stays a plain scan (no backtracking, no deep recursion).
    EXPECT_FALSE(jvt::gf_containsIcase(std::string(200000, 'a'), std::string(50, 'a') + "b"));
}

TEST(Strings, SmallComparisons)
{
    // Only the second argument is turned to upper case. The first must already be in upper case,
    // or nothing with letters can match it.
    EXPECT_TRUE(jvt::gf_equalsUpperCase(".XML", ".xMl"));
    EXPECT_TRUE(jvt::gf_equalsUpperCase("AIRCRAFT", "aircraft"));
    EXPECT_FALSE(jvt::gf_equalsUpperCase(".xml", ".xml"));   // upper is taken as it is
    EXPECT_FALSE(jvt::gf_equalsUpperCase(".CFG", ".CFG "));

    // The second name must be the first one plus exactly one star.
    EXPECT_TRUE(jvt::gf_isStarredName("KLM123", "KLM123*"));
    EXPECT_FALSE(jvt::gf_isStarredName("KLM123", "KLM123"));
    EXPECT_FALSE(jvt::gf_isStarredName("KLM123", "KLM124*"));
    EXPECT_FALSE(jvt::gf_isStarredName("KLM123", "KLM123**"));
    EXPECT_TRUE(jvt::gf_isStarredName("", "*"));

    // Zero takes the plural, but a negative number does not.
    EXPECT_EQ(jvt::gf_pluralS(0), "s");
    EXPECT_EQ(jvt::gf_pluralS(1), "");
    EXPECT_EQ(jvt::gf_pluralS(-3), "");
    EXPECT_EQ(jvt::gf_pluralS(2), "s");
}
