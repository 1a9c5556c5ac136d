/*
 * Checks the shared ground of the setting files: splitting a text into its setting lines, reading
 * a whole file, trimming blanks, and comparing names without regard to case. The splitter hands
 * lines to a callback, whose returned text is the problem with that line, or empty if there is
 * none. The splitter itself adds the line number.
 */
#include "platform/system/setting_lines.h"

#include "platform/system/case_fold.h"
#include "support/paths.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

TEST(SettingLines, GivesEachSettingLineWithItsNumberedProblems)
{
    // The field given lists the lines the callback must receive, in order; problems lists the
    // numbered messages. Comments and blank lines are not handed on but are still counted, so in
    // the last case the two bad lines are numbers 4 and 5.
    struct Case {
        const char* name;
        std::string text;
        Lines given;
        Lines problems;
    };
    // A line starting with "bad" is refused by the reader below.
    const Case cases[] = {
        {"empty", "", {}, {}},
        {"mark, CR LF, no final line end", "\xEF\xBB\xBF" "a=1\r\nb=2", {"a=1", "b=2"}, {}},
        {"blanks kept, comments and blank lines skipped",
         "# head\n  ; note\n\n \t \n x = 1 \r\n", {" x = 1 "}, {}},
        {"a lone CR stays in the line", "a\rb\n", {"a\rb"}, {}},
        {"mark only at the start", "a\n\xEF\xBB\xBF" "b\n", {"a", "\xEF\xBB\xBF" "b"}, {}},
        {"problems count every line", "# 1\nok\n\nbad one\nbad two\n", {"ok", "bad one", "bad two"},
         {"line 4: refused", "line 5: refused"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines given;
        Lines problems;
        jvt::platform::gf_forEachSettingLine(
            c.text,
            [&](std::string_view line) {
                // The line is a view, so a copy is kept for the comparison after the call.
                given.emplace_back(line);
                return line.starts_with("bad") ? std::string("refused") : std::string();
            },
            &problems);
        EXPECT_EQ(given, c.given);
        EXPECT_EQ(problems, c.problems);
    }
    // Without a list the problems are just not kept.
    int calls = 0;
    jvt::platform::gf_forEachSettingLine("bad\n", [&](std::string_view) { ++calls; return std::string("x"); },
                                         nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(SettingLines, ReadsAWholeFileOrSaysItCannot)
{
    jvt::test::TempDir dir;
    // The length is given because the text holds a zero byte, where a plain literal would end. The
    // file must come back byte for byte, with its CR LF untouched.
    jvt::test::writeFile(dir / "drives.txt", std::string("C=/c\r\n\0x", 8));
    // Old content must be replaced, not appended to.
    std::string text = "old";
    ASSERT_TRUE(jvt::platform::gf_readSettingFile(dir / "drives.txt", text));
    EXPECT_EQ(text, std::string("C=/c\r\n\0x", 8));
    jvt::test::writeFile(dir / "empty.txt", "");
    ASSERT_TRUE(jvt::platform::gf_readSettingFile(dir / "empty.txt", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(jvt::platform::gf_readSettingFile(dir / "missing.txt", text));
    EXPECT_FALSE(jvt::platform::gf_readSettingFile(dir.path(), text));   // a folder is no file
    EXPECT_EQ(jvt::platform::gf_trimBlanks(" \tC = x\t "), "C = x");
    EXPECT_EQ(jvt::platform::gf_trimBlanks(" \t "), "");
}

TEST(CaseFold, FoldsLettersTheWayNamesMatchOnWindows)
{
    // Some literals are split because a hex escape takes every hex digit that follows: the d after
    // \xB3 would be read as part of it. The pairs cover both layouts of letter blocks: U+0101 is
    // the small letter of U+0100, but U+0142 that of U+0141. So neither odd nor even alone tells
    // the case.
    const std::pair<const char*, const char*> same[] = {
        {"Prepar3D v5", "PREPAR3D V5"},
        {"\xC3\xA6r\xC3\xB8", "\xC3\x86R\xC3\x98"},              // æRø / ÆRØ
        {"\xC3\xBF", "\xC5\xB8"},                                // ÿ / Ÿ
        {"\xC4\x81", "\xC4\x80"},                                // ā / Ā (odd lower)
        {"\xC5\x82\xC3\xB3" "d\xC5\xBA", "\xC5\x81\xC3\x93" "D\xC5\xB9"},  // łódź / ŁÓDŹ (even lower)
        {"\xCF\x82\xCE\xB1", "\xCE\xA3\xCE\x91"},                // ςα / ΣΑ
        {"\xD0\xBC\xD1\x91", "\xD0\x9C\xD0\x81"},                // мё / МЁ
    };
    for (const auto& [a, b] : same) EXPECT_TRUE(jvt::platform::gf_equalsNoCase(a, b)) << a << " / " << b;
    // Folding goes letter by letter and never changes one letter into two, so the sharp s does not
    // match SS.
    const std::pair<std::string, std::string> different[] = {
        {"\xC3\x9F", "SS"},                  // ß has no one-letter capital
        {"\xC4\xB1", "I"},                   // dotless ı stays itself
        {"a\xE9", "A\xC9"},                  // bytes that are not UTF-8 compare as they are
    };
    for (const auto& [a, b] : different) EXPECT_FALSE(jvt::platform::gf_equalsNoCase(a, b)) << a << " / " << b;
    // Folding goes to capitals. The stray byte \xE9 stays, and the letters on both sides of it are
    // still folded.
    EXPECT_EQ(jvt::platform::gf_foldCase("a\xE9z"), "A\xE9Z");
}
