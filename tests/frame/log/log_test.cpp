/*
 * Takes the log through its life: opening with a banner and moving older files aside, writing
 * through the different writers, and closing with a time line. The log is shared state behind free
 * functions, so the fixture closes it after a test and a manual clock makes the expected times
 * exact. Results are checked by reading the files back from disk. The tests at the end cover text
 * helpers that need no open log.
 */
#include "frame/log/log.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frame/log/exceptions.h"
#include "frame/util/clock.h"
#include "support/paths.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// 1'700'000'000 s: Tue Nov 14 22:13:20 2023 UTC.
constexpr const char* g_banner = "Tue Nov 14 22:13:20 2023 (utc) QORV_P3D version 10.4.3 for Prepar3D v5/v6";

// getline yields no extra entry for a newline at the end of the file, so the size is the number of
// written lines. It also means that a missing final newline would go unnoticed.
std::vector<std::string> lf_lines(const fs::path& file)
{
    std::istringstream in(jvt::test::readFile(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A set, because directory_iterator returns entries in no fixed order.
std::set<std::string> lf_fileNames(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Member order matters: scopedClock is built from clock, so clock must be declared first and is
// destroyed after it. TearDown runs before the members are destroyed, so the log is closed while
// the clock and the folder still exist, even when an assertion left the test early.
class LogTest : public ::testing::Test {
protected:
    void TearDown() override { jvt::gf_closeLog(); }

    jvt::ManualClock clock;
    jvt::ScopedClock scopedClock{clock};
    jvt::test::TempDir dir;
};

} // namespace

TEST_F(LogTest, EachStartKeepsTheTwoPreviousLogsAndDropsTheOldest)
{
    // gf_openLog takes no path and works in the current folder, so the test must move into its
    // scratch folder first. As a local, inDir is destroyed before the fixture's dir.
    jvt::test::ScopedCurrentDir inDir(dir.path());
    const std::set<std::string> expectedFiles[] = {
        {"Log.txt"}, {"Log.txt", "Log0.txt"}, {"Log.txt", "Log0.txt", "Log00.txt"},
        {"Log.txt", "Log0.txt", "Log00.txt"}};
    // Start n opens at 22:13:19 plus n seconds. The clock moves before the close, so start 4 opens
    // at 22:13:23 and writes 22:13:24 as its closing time. The fourth start is the first that has
    // an old Log00.txt to drop, which is start 1.
    for (int start = 1; start <= 4; ++start) {
        jvt::gf_openLog();
        ASSERT_TRUE(jvt::gf_logIsOpen());
        jvt::gf_logLine("start " + std::to_string(start));
        clock.advance(1s);
        jvt::gf_closeLog();
        EXPECT_EQ(lf_fileNames(dir.path()), expectedFiles[start - 1]) << "after start " << start;
    }

    // Each file opens with the banner of its own start (the clock moved one
    // second per start) and holds that start's line.
    struct Kept {
        const char* name;
        const char* bannerTime;
        const char* startLine;
    };
    const Kept kept[] = {{"Log.txt", "22:13:23", "start 4"},
                         {"Log0.txt", "22:13:22", "start 3"},
                         {"Log00.txt", "22:13:21", "start 2"}};
    for (const auto& k : kept) {
        const auto lines = lf_lines(dir / k.name);
        // Banner, start line and closing time. This has to be an ASSERT, since the lines are
        // indexed below.
        ASSERT_EQ(lines.size(), 3u) << k.name;
        EXPECT_EQ(lines[0], fmt::format("Tue Nov 14 {} 2023 (utc) QORV_P3D version 10.4.3 for Prepar3D v5/v6",
                                        k.bannerTime))
            << k.name;
        EXPECT_EQ(lines[1], k.startLine) << k.name;
    }
    // The last line is the closing time.
    EXPECT_EQ(lf_lines(dir / "Log.txt")[2], "Tue Nov 14 22:13:24 2023");
}

TEST_F(LogTest, WritersAddTheirMarkersAndWarningsFlushAtOnce)
{
    const fs::path file = dir / "Log.txt";
    jvt::gf_openLogAt(file.string());
    jvt::gf_logLine("plain");
    jvt::gf_log(std::string("string"));
    jvt::gf_logIndented("continued");
    // Passing the prefix as the first argument gives the same marker that gf_logPrefixed adds by
    // itself, as the last two expected lines show.
    jvt::gf_logFormat("{}Error {}, {}", jvt::g_warnPrefix, 81, "text");
    jvt::gf_logPrefixed("warning");

    // Read while still open: the warning flushed everything before it.
    const std::vector<std::string> expected = {g_banner,         "plain",          "string", "          continued",
                                               "===> Error 81, text", "===> warning"};
    // No closing time is expected, because the log is still open here.
    EXPECT_EQ(lf_lines(file), expected);
}

TEST_F(LogTest, WritesWhileClosedAreDroppedQuietly)
{
    ASSERT_FALSE(jvt::gf_logIsOpen());
    // Flushing and closing must also be harmless without an open log; TearDown relies on this
    // whenever a test has already closed it.
    EXPECT_NO_THROW({
        jvt::gf_logLine("before open");
        jvt::gf_logPrefixed("before open");
        jvt::gf_flushLog();
        jvt::gf_closeLog();
    });

    const fs::path file = dir / "Log.txt";
    jvt::gf_openLogAt(file.string());
    jvt::gf_logLine("while open");
    jvt::gf_closeLog();
    EXPECT_FALSE(jvt::gf_logIsOpen());
    EXPECT_NO_THROW({
        jvt::gf_logLine("after close");
        jvt::gf_logIndented("after close");
        jvt::gf_logPrefixed("after close");
    });

    // The clock is not advanced in this test, so the closing time equals the banner's time.
    // Neither the lines from before the opening nor those from after the close turn up.
    const std::vector<std::string> expected = {g_banner, "while open", "Tue Nov 14 22:13:20 2023"};
    EXPECT_EQ(lf_lines(file), expected);
    EXPECT_EQ(lf_fileNames(dir.path()), std::set<std::string>{"Log.txt"});
}

TEST_F(LogTest, AnUnwritableLogIsSystemError40)
{
    const std::string path = (dir / "missing-folder" / "Log.txt").string();
    try {
        jvt::gf_openLogAt(path);
        FAIL() << "no exception";
    } catch (const jvt::SysErrorException& e) {
        EXPECT_EQ(std::string(e.what()), "sys error 40: Failed to write file " + path);
    }
    // A failed open must leave the log in its closed state, and it must not create the missing
    // folder on the way.
    EXPECT_FALSE(jvt::gf_logIsOpen());
    EXPECT_FALSE(fs::exists(dir / "missing-folder"));
}

// Links planted in the program folder in place of the logs are moved as
// links, never written through: their targets keep their text.
TEST_F(LogTest, LinksInPlaceOfTheLogsAreNeverFollowed)
{
    jvt::test::ScopedCurrentDir inDir(dir.path());
    jvt::test::TempDir elsewhere;
    const fs::path target = elsewhere / "precious.txt";
    const fs::path target0 = elsewhere / "precious0.txt";
    jvt::test::writeFile(target, "precious");
    jvt::test::writeFile(target0, "precious 0");
    fs::create_symlink(target, dir / "Log.txt");
    fs::create_symlink(target0, dir / "Log0.txt");

    // Rotation runs from the oldest name down: the link at Log0.txt becomes Log00.txt, then the
    // link at Log.txt becomes Log0.txt. That frees the name Log.txt for a new regular file, which
    // receives the text.
    jvt::gf_openLog();
    jvt::gf_logLine("start");
    jvt::gf_closeLog();
    EXPECT_EQ(jvt::test::readFile(target), "precious");
    EXPECT_EQ(jvt::test::readFile(target0), "precious 0");
    EXPECT_FALSE(fs::is_symlink(dir / "Log.txt"));
    EXPECT_EQ(lf_lines(dir / "Log.txt")[1], "start");
    EXPECT_TRUE(fs::is_symlink(dir / "Log0.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "Log00.txt"));

    // A log without rotation names is not opened through a link either.
    fs::create_symlink(target, dir / "plainlog");
    // A name without a dot has no rotation names, so the link cannot be moved aside first. The
    // open has to fail rather than write into the target.
    EXPECT_THROW(jvt::gf_openLogAt((dir / "plainlog").string()), jvt::SysErrorException);
    EXPECT_EQ(jvt::test::readFile(target), "precious");
}

// Eight threads write 2000 numbered lines each through four writers. Afterwards a line must match
// as a whole, and the set of thread and line numbers must be complete.
TEST_F(LogTest, EightThreadsWritingAtOnceNeitherMixNorLoseLines)
{
    const fs::path file = dir / "Log.txt";
    jvt::gf_openLogAt(file.string());
    constexpr int threads = 8;
    constexpr int linesPerThread = 2000;
    // Long lines, so that a write split by another thread would show.
    const std::string padding(120, 'x');
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop changes t. The padding can be
        // captured by reference because the threads are joined before it goes out of scope.
        workers.emplace_back([t, &padding] {
            for (int i = 0; i < linesPerThread; ++i) {
                switch (i % 4) {
                case 0: jvt::gf_logLine(fmt::format("t{} n{} {}", t, i, padding)); break;
                case 1: jvt::gf_logIndented(fmt::format("t{} n{} {}", t, i, padding)); break;
                case 2: jvt::gf_logPrefixed(fmt::format("t{} n{} {}", t, i, padding)); break;
                default: jvt::gf_logFormat("t{} n{} {}", t, i, padding); break;
                }
            }
        });
    }
    for (auto& worker : workers) worker.join();
    jvt::gf_closeLog();

    auto lines = lf_lines(file);
    // 8 * 2000 + 2 = 16002: the written lines plus the banner and the closing time.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * linesPerThread + 2));
    EXPECT_EQ(lines.front(), g_banner);
    // regex_match must cover the whole line, so a fragment, two joined lines or a padding of other
    // than 120 characters fails. The optional group accepts the warning marker or the ten spaces
    // of an indented line.
    const std::regex whole("(===> |          )?t([0-7]) n([0-9]+) x{120}");
    std::set<std::pair<int, int>> seen;
    // Starts after the banner and stops before the closing time, neither of which fits the
    // pattern.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, whole)) << "mixed line: " << lines[i];
        seen.emplace(std::stoi(match[2]), std::stoi(match[3]));
    }
    // The set merges duplicates, so together with the line count this shows that no line was lost
    // and another written twice in its place.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * linesPerThread));
}

TEST(BannerLine, FramesTextsWithStars)
{
    struct Case {
        int width, extra;
        bool leading, trailing;
        std::string text, expected;
    };
    const std::string s34(34, '*');
    // The working width w is width plus extra, rounded up to an even number. Without text the
    // result is w stars: 70 + 10 gives 80, and 9 gives 10. A framed text gets w / 2 - 1 stars and
    // a space on either side, whatever its length: 34 for w = 70 and 2 for w = 6. A text that is
    // not shorter than w - 2 stays bare, and the line breaks are added in either case.
    const Case cases[] = {
        {70, 0, true, false, "parameters", "\n" + s34 + " parameters " + s34},
        {70, 10, false, true, "", std::string(80, '*') + "\n"},
        {9, 0, false, false, "", std::string(10, '*')},        // odd width rounds up
        {4, 1, false, false, "ab", "** ab **"},               // w = 6; 2 < 4
        {6, 0, false, false, "abcd", "abcd"},                 // not shorter than w - 2
        {100 - 120, 0, true, false, std::string(120, 'z'), "\n" + std::string(120, 'z')},
        {-20, 0, false, true, "", "\n"},                      // nothing to frame
    };
    for (const auto& c : cases)
        EXPECT_EQ(jvt::gf_bannerLine(c.width, c.extra, c.leading, c.trailing, c.text), c.expected)
            << c.width << "+" << c.extra << " '" << c.text << "'";
}

TEST(FormatWithPrefix, PutsTheWarningMarkerFirst)
{
    EXPECT_EQ(jvt::gf_formatWithPrefix("{}wrong regcode length \"{}\" in {}", "ABCDEFGHIJKLMN", "my_regcodes.txt"),
              "===> wrong regcode length \"ABCDEFGHIJKLMN\" in my_regcodes.txt");
    // Four placeholders meet three arguments, the marker and the two texts, so the formatting
    // throws.
    EXPECT_THROW(jvt::gf_formatWithPrefix("{}{}{}{}", "a", "b"), fmt::format_error);
}

TEST(PreviousLogNames, InsertBeforeTheLastDotOfTheFileName)
{
    // The first name is the previous log, the second the one before it.
    EXPECT_EQ(jvt::gf_previousLogNames("Log.txt"), std::make_pair(std::string("Log0.txt"), std::string("Log00.txt")));
    EXPECT_EQ(jvt::gf_previousLogNames("a.b/Log.old.txt"),
              std::make_pair(std::string("a.b/Log.old0.txt"), std::string("a.b/Log.old00.txt")));
    // The only dot belongs to the folder, so there is no place to insert and both names stay
    // empty.
    EXPECT_EQ(jvt::gf_previousLogNames("dir.d/Log"), std::make_pair(std::string(), std::string()));
}
