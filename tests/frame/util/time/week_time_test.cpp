/*
 * Checks the program's week clock, which counts half hours, 48 slots a day, from Monday as day 1
 * to Sunday as day 7. A manual clock stands in for the system's, so that times are fixed. Three
 * global inputs decide whether the program follows that clock or the time of the last replayed
 * traffic record, and the fixture resets them around its tests. Further tests cover the packed day
 * and slot key, its arithmetic across the end of the week, and the text form of slot lists.
 */
#include "frame/util/week_time.h"

#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "frame/log/log.h"
#include "frame/util/clock.h"
#include "support/paths.h"

using namespace std::chrono_literals;
using jvt::DayHalfHour;
using jvt::gf_makeDayHalfHour;

namespace {

constexpr std::time_t g_wed140509 = 1736345109;   // Wed Jan  8 14:05:09 2025 UTC
constexpr std::time_t g_sun235959 = 1736726399;   // Sun Jan 12 23:59:59 2025 UTC

std::chrono::system_clock::time_point lf_at(std::time_t t) { return std::chrono::system_clock::from_time_t(t); }

// Puts the shared clock inputs back as a fresh program has them.
class ProgramClockTest : public ::testing::Test {
protected:
    // Reset both before and after: the inputs are globals, so a value left behind would change the
    // time that other tests see.
    void SetUp() override { lf_reset(); }
    void TearDown() override { lf_reset(); }
    static void lf_reset()
    {
        jvt::g_timeShiftActive = false;
        jvt::g_rtProfessional = false;
        jvt::g_lastRecordTime = 0.0;
    }

    // The order of these two members matters. The clock is built first and destroyed last, so the
    // scoped one refers to a living clock all the time.
    jvt::ManualClock clock{lf_at(g_wed140509)};
    jvt::ScopedClock scopedClock{clock};
};

} // namespace

TEST(UtcTimeText, IsTheCalendarTextWithoutLineEnd)
{
    // Days below 10 are padded with a blank, which keeps the length at 24. The rows include a time
    // before 1970 and a leap day.
    const std::pair<std::time_t, const char*> cases[] = {
        {g_wed140509, "Wed Jan  8 14:05:09 2025"},
        {0, "Thu Jan  1 00:00:00 1970"},
        {-1, "Wed Dec 31 23:59:59 1969"},
        {1709164800, "Thu Feb 29 00:00:00 2024"},
        {4102444800, "Fri Jan  1 00:00:00 2100"},
        {1700000000, "Tue Nov 14 22:13:20 2023"},
    };
    for (const auto& [t, text] : cases) {
        EXPECT_EQ(jvt::gf_utcTimeText(t), text) << t;
        EXPECT_EQ(jvt::gf_utcTimeText(t).size(), 24u);
    }
}

TEST(HalfHourOf, SlotsChangeAtHalfPastAndTheHour)
{
    const std::time_t midnight = 1736294400;  // Wed Jan  8 00:00:00 2025
    // A slot is twice the hour, plus one from half past on: 14:30 gives 14 * 2 + 1 = 29, and one
    // second earlier still gives 28.
    const std::pair<std::time_t, int> cases[] = {
        {midnight, 0},
        {midnight + 29 * 60 + 59, 0},
        {midnight + 30 * 60, 1},
        {midnight + 14 * 3600 + 29 * 60 + 59, 28},
        {midnight + 14 * 3600 + 30 * 60, 29},
        {midnight + 86399, 47},
    };
    for (const auto& [t, slot] : cases) EXPECT_EQ(jvt::gf_halfHourOf(t), slot) << jvt::gf_utcTimeText(t);
}

TEST_F(ProgramClockTest, SundaySlot47RollsToMondaySlot0)
{
    clock.setSystemNow(lf_at(g_sun235959));
    EXPECT_EQ(jvt::gf_weekTimeNow(), gf_makeDayHalfHour(7, 47));
    EXPECT_EQ(jvt::gf_weekdayOf(jvt::gf_weekTimeNow()), 7);
    EXPECT_EQ(jvt::gf_slotOf(jvt::gf_weekTimeNow()), 47);
    // One second takes the weekday from 7 to 1 and the slot from 47 to 0 together.
    clock.advance(1s);
    EXPECT_EQ(jvt::gf_weekTimeNow(), gf_makeDayHalfHour(1, 0));
    EXPECT_EQ(jvt::gf_halfHourNow(), 0);
}

TEST(DayHalfHourKey, PacksSlotHighAndWeekdayLow)
{
    // The slot sits above bit 32 and the weekday below, so comparing keys as numbers sorts by slot
    // first, not by day. The cast to DayHalfHour comes before the shift, as a plain int is too
    // narrow for it.
    EXPECT_EQ(gf_makeDayHalfHour(3, 29), (DayHalfHour{29} << 32) | 3u);
    EXPECT_EQ(jvt::gf_weekTimeOf(g_wed140509), gf_makeDayHalfHour(3, 28));

    struct Case {
        DayHalfHour from;
        int steps;
        DayHalfHour expected;
    };
    // A week has 7 * 48 = 336 slots, so 336 steps lead back to the start. Thursday slot 10 is slot
    // 3 * 48 + 10 = 154 of the week; 144 steps back is 10, Monday slot 10.
    const Case cases[] = {
        {gf_makeDayHalfHour(7, 47), 1, gf_makeDayHalfHour(1, 0)},
        {gf_makeDayHalfHour(1, 0), -1, gf_makeDayHalfHour(7, 47)},
        {gf_makeDayHalfHour(2, 47), 1, gf_makeDayHalfHour(3, 0)},
        {gf_makeDayHalfHour(4, 10), -3 * 48, gf_makeDayHalfHour(1, 10)},
        {gf_makeDayHalfHour(4, 10), 336, gf_makeDayHalfHour(4, 10)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jvt::gf_stepHalfHours(c.from, c.steps), c.expected) << c.steps;
}

TEST(WeekTimeDiff, WrapsOnlyFromSundayToMondayInEitherOrder)
{
    struct Case {
        int dayA, slotA, dayB, slotB, expected;
    };
    // Counted in slots of the week, Sunday 47 is 335 and Tuesday 0 is 48, so they are 287 apart,
    // with no wrap. Between Sunday and Monday the way leads over the week's end: Monday 47 and
    // Sunday 0 give 47 + 336 - 288 = 95.
    const Case cases[] = {
        {1, 0, 7, 47, 1},     // Sunday 47 to Monday 0
        {2, 0, 1, 47, 1},     // Monday 47 to Tuesday 0
        {2, 0, 7, 0, 240},    // Tuesday 0 to Sunday 0
        {6, 0, 1, 0, 240},    // Monday does not wrap after Saturday
        {1, 0, 7, 0, 48},     // Sunday 0 to Monday 0
        {1, 47, 7, 0, 95},
        {3, 5, 3, 5, 0},
        {3, 20, 3, 5, 15},
        {7, 47, 2, 0, 287},
    };
    for (const auto& c : cases) {
        const DayHalfHour a = gf_makeDayHalfHour(c.dayA, c.slotA);
        const DayHalfHour b = gf_makeDayHalfHour(c.dayB, c.slotB);
        EXPECT_EQ(jvt::gf_weekTimeDiff(a, b), c.expected) << c.dayA << "/" << c.slotA << " " << c.dayB << "/" << c.slotB;
        EXPECT_EQ(jvt::gf_weekTimeDiff(b, a), c.expected) << "swapped";
    }
}

TEST(DayName, NamesOneToSevenOnly)
{
    // Numbers outside 1 to 7 give a fixed text, not an error.
    const std::pair<int, const char*> cases[] = {{1, "Monday"},   {3, "Wednesday"}, {7, "Sunday"},
                                                 {0, "wrong day"}, {8, "wrong day"}, {-1, "wrong day"}};
    for (const auto& [day, name] : cases) EXPECT_EQ(jvt::gf_dayName(day), name) << day;
}

TEST(ProgramTimeOf, UsesTheRecordTimeOnlyWithShiftProfessionalAndARecord)
{
    constexpr std::time_t wall = g_wed140509;
    struct Case {
        bool shift, professional;
        double record;
        std::time_t expected;
        bool replayed;
    };
    // The record time counts only if both flags are set and it is a usable number. NaN, infinity
    // and 1e300 have no defined conversion to time_t, so they must be turned down before the cast
    // and leave the wall clock in force.
    const Case cases[] = {
        {true, true, 1736300000.75, 1736300000, true},  // truncated to whole seconds
        {true, true, 0.0, wall, false},                 // no traffic yet
        {false, true, 1736300000.0, wall, false},
        {true, false, 1736300000.0, wall, false},
        {true, true, std::numeric_limits<double>::quiet_NaN(), wall, false},
        {true, true, std::numeric_limits<double>::infinity(), wall, false},
        {true, true, 1e300, wall, false},
    };
    for (const auto& c : cases) {
        const auto t = jvt::gf_programTimeOf(wall, c.shift, c.professional, c.record);
        EXPECT_EQ(t.seconds, c.expected) << c.shift << c.professional << " " << c.record;
        EXPECT_EQ(t.replayed, c.replayed) << c.shift << c.professional << " " << c.record;
    }
}

TEST_F(ProgramClockTest, TimeTextsFollowTheShiftedClock)
{
    EXPECT_EQ(jvt::gf_timeText(), "14:05:09");
    EXPECT_EQ(jvt::gf_timeOfDayText(), "14:05:09");
    EXPECT_EQ(jvt::gf_dateText(), "Jan  8, 2025");

    // A shift for a professional account, but no traffic record yet: the wall clock.
    jvt::g_timeShiftActive = true;
    jvt::g_rtProfessional = true;
    EXPECT_EQ(jvt::gf_timeText(), "14:05:09");

    // Replayed traffic from Sunday night: the program's time and week time follow it,
    // the time of day and the date stay on the wall clock.
    jvt::g_lastRecordTime = static_cast<double>(g_sun235959) + 0.5;
    // The arrows mark a time that comes from replayed traffic.
    EXPECT_EQ(jvt::gf_timeText(), "<<< 23:59:59");
    EXPECT_EQ(jvt::gf_weekTimeNow(), gf_makeDayHalfHour(7, 47));
    EXPECT_EQ(jvt::gf_halfHourNow(), 47);
    EXPECT_EQ(jvt::gf_timeOfDayText(), "14:05:09");
    EXPECT_EQ(jvt::gf_dateText(), "Jan  8, 2025");

    // The last record time is still set, so this shows that the flag alone is enough to return to
    // the wall clock.
    jvt::g_timeShiftActive = false;
    EXPECT_EQ(jvt::gf_timeText(), "14:05:09");
    EXPECT_EQ(jvt::gf_weekTimeNow(), gf_makeDayHalfHour(3, 28));
}

TEST(SlotList, WritesAscendingNumbersWithoutTrailingComma)
{
    std::bitset<48> hours;
    EXPECT_EQ(jvt::gf_bitset2hours(hours), "");
    hours.set(0).set(47);
    EXPECT_EQ(jvt::gf_bitset2hours(hours), "0,47");
    hours.set(1).set(2).set(17);
    EXPECT_EQ(jvt::gf_bitset2hours(hours), "0,1,2,17,47");
    // Reading the text back must give the same slots, so the two functions have to change
    // together.
    EXPECT_EQ(jvt::gf_hours2bitset(jvt::gf_bitset2hours(hours)), hours);
}

TEST(SlotList, ReadsLikeStoiAndStopsAtTheFirstBadPiece)
{
    jvt::ManualClock clock;
    jvt::ScopedClock scopedClock(clock);
    jvt::test::TempDir dir;
    const auto file = dir / "Log.txt";
    jvt::gf_openLogAt(file.string());
    // Puts what opening the log may have left waiting into the file now, so that it is not counted
    // as text added by the first case.
    jvt::gf_flushLog();

    struct Case {
        std::string list;
        std::vector<int> slots;
        std::string warning;  // empty: none
    };
    // As with std::stoi, blanks and a plus sign may lead and text after the digits is ignored, so
    // "7x" is 7. The first bad piece ends the reading: slots before it stay and later ones are
    // lost, so "4,-1,6" gives only 4. Valid slots are 0 to 47, and a comma at the end is no empty
    // piece.
    const Case cases[] = {
        {"3, 5,7x", {3, 5, 7}, ""},
        {"", {}, ""},
        {"0,47,", {0, 47}, ""},
        {" +12", {12}, ""},
        {"3,,5", {3}, "invalid stoi argument"},
        {"48", {}, "invalid bitset position"},
        {"4,-1,6", {4}, "invalid bitset position"},
        {"1,99999999999,2", {1}, "stoi argument out of range"},
        {"x", {}, "invalid stoi argument"},
    };
    for (const auto& c : cases) {
        // The log grows from case to case, so only what comes after this size belongs to the
        // present one.
        const std::size_t before = jvt::test::readFile(file).size();
        std::bitset<48> expected;
        for (int slot : c.slots) expected.set(static_cast<std::size_t>(slot));
        EXPECT_EQ(jvt::gf_hours2bitset(c.list), expected) << "'" << c.list << "'";
        // Warnings are flushed at once, so the file shows them now.
        const std::string added = jvt::test::readFile(file).substr(before);
        // The whole added text is compared, so a good list must log nothing and a bad one exactly
        // one line.
        const std::string warning = c.warning.empty() ? "" : "===> exception " + c.warning + " in lf_hours2bitset\n";
        EXPECT_EQ(added, warning) << "'" << c.list << "'";
    }
    jvt::gf_closeLog();
}
