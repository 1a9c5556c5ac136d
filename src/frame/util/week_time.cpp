/*
 * Supplies the program's current time, its texts, and the arithmetic on half-hour times of week.
 * The choice between wall clock and record time is made by a function over plain values; a thin
 * wrapper feeds it from the clock and the shared atomics. The marked time text, the current slot
 * and the current week time go through that wrapper, while the date and time-of-day texts use the
 * wall clock directly. Calendar fields come from a single UTC conversion. Slot sets are written as
 * comma-separated lists and read back piece by piece.
 */
#include "frame/util/week_time.h"

#include <array>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "frame/log/log.h"
#include "frame/util/clock.h"

namespace jvt {

std::atomic<bool> g_timeShiftActive{false};
std::atomic<bool> g_rtProfessional{false};
std::atomic<double> g_lastRecordTime{0.0};
// Starts as Monday, slot 0. A plain zero would hold weekday 0, which lies outside 1..7.
std::atomic<DayHalfHour> g_weekTimeNow{gf_makeDayHalfHour(1, 0)};

namespace {

constexpr std::array<const char*, 7> g_isoDayAbbrev = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 12> g_monthAbbrev = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The calendar fields of one moment in UTC.
struct UtcFields {
    long long year = 1970;
    unsigned month = 1;   // 1..12
    unsigned day = 1;     // 1..31
    unsigned isoWeekday = 4;  // 1 Monday .. 7 Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
};

UtcFields lf_utcFields(std::time_t t)
{
    using namespace std::chrono;
    const sys_seconds moment{seconds{static_cast<long long>(t)}};
    // floor rounds towards the past, so a time before 1970 still lands on the day that contains it
    // and the seconds of the day stay 0..86399: t = -1 gives 23:59:59 on 31 December 1969.
    const sys_days day = floor<days>(moment);
    const year_month_day ymd{day};
    const long long secondsOfDay = (moment - day).count();

    UtcFields f;
    f.year = static_cast<int>(ymd.year());
    f.month = static_cast<unsigned>(ymd.month());
    f.day = static_cast<unsigned>(ymd.day());
    // The ISO encoding gives Sunday as 7, not 0, which is what the week time packing and the day
    // name tables expect.
    f.isoWeekday = weekday{day}.iso_encoding();
    f.hour = static_cast<int>(secondsOfDay / 3600);
    f.minute = static_cast<int>(secondsOfDay / 60 % 60);
    f.second = static_cast<int>(secondsOfDay % 60);
    return f;
}

std::string lf_clockText(const UtcFields& f) { return fmt::format("{:02}:{:02}:{:02}", f.hour, f.minute, f.second); }

// Two slots per hour: 14:29 is slot 28 and 14:30 is slot 29.
int lf_slot(const UtcFields& f) { return f.hour * 2 + (f.minute >= 30 ? 1 : 0); }

// A Monday is later than a Sunday (the one place the week wraps); otherwise
// the greater weekday, then the greater (or equal) slot, is the later.
bool lf_isLater(DayHalfHour x, DayHalfHour y)
{
    const int dx = gf_weekdayOf(x), dy = gf_weekdayOf(y);
    if (dx == 1 && dy == 7) return true;
    if (dx == 7 && dy == 1) return false;
    if (dx != dy) return dx > dy;
    return gf_slotOf(x) >= gf_slotOf(y);
}

// One piece of a slot list read the way std::stoi reads it. Returns the
// failure text, empty on success.
std::string_view lf_readSlot(std::string_view piece, int& value)
{
    std::size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || (piece[i] >= '\t' && piece[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    const std::size_t digitsStart = i;
    long long magnitude = 0;
    bool overflow = false;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        // Once the number is too large it stops growing, so a digit run of whatever length cannot
        // overflow the long long; the loop still walks over the remaining digits.
        if (!overflow) {
            magnitude = magnitude * 10 + (piece[i] - '0');
            // The limit is one above the largest int because the sign is applied later and
            // -2147483648 is still an int.
            if (magnitude > static_cast<long long>(std::numeric_limits<int>::max()) + 1) overflow = true;
        }
    }
    // Reached for an empty or blank piece, a lone sign, or text that does not begin with a number.
    // "7x" passes, since only the digits in front count.
    if (i == digitsStart) return "invalid stoi argument";
    const long long signedValue = negative ? -magnitude : magnitude;
    if (overflow || signedValue > std::numeric_limits<int>::max() || signedValue < std::numeric_limits<int>::min())
        return "stoi argument out of range";
    // A number that fits an int can still be no slot: 48 and -1 end here, while "-0" is accepted
    // as slot 0.
    if (signedValue < 0 || signedValue >= g_slotsPerDay) return "invalid bitset position";
    value = static_cast<int>(signedValue);
    return {};
}

} // namespace

DayHalfHour gf_stepHalfHours(DayHalfHour t, int halfHours)
{
    const int weekday = gf_weekdayOf(t);
    const int slot = gf_slotOf(t);
    // Position in the week 0..335, moved and wrapped.
    long long position = static_cast<long long>(weekday - 1) * g_slotsPerDay + slot + halfHours;
    // The remainder keeps the sign of the position, so a negative one is lifted by a full week.
    // Monday slot 0 moved by -1 gives position -1, then 335, which is day 335 / 48 + 1 = 7 and
    // slot 47, the last half-hour of Sunday.
    position %= g_slotsPerWeek;
    if (position < 0) position += g_slotsPerWeek;
    return gf_makeDayHalfHour(static_cast<int>(position / g_slotsPerDay) + 1, static_cast<int>(position % g_slotsPerDay));
}

bool gf_isSaneRecordTime(double seconds)
{
    // The bound also keeps the later cast to time_t within the range of a 64-bit integer; casting
    // a double that does not fit is undefined.
    constexpr double maxSeconds = 1e15;
    return std::isfinite(seconds) && std::fabs(seconds) < maxSeconds;
}

ProgramTime gf_programTimeOf(std::time_t wallSeconds, bool shiftActive, bool professional, double lastRecordTime)
{
    // A record time from the service that is no real number of seconds
    // counts as no record time at all.
    const bool recordTimeKnown = lastRecordTime != 0.0 && gf_isSaneRecordTime(lastRecordTime);
    // When one of the three conditions is missing, the wall clock is used and the result is not
    // marked as replayed.
    if (shiftActive && professional && recordTimeKnown)
        return {static_cast<std::time_t>(lastRecordTime), true};
    return {wallSeconds, false};
}

std::time_t gf_wallSeconds()
{
    using namespace std::chrono;
    // floor drops the fraction of a second downwards, also for a clock set before 1970.
    return static_cast<std::time_t>(floor<seconds>(gf_systemNow().time_since_epoch()).count());
}

ProgramTime gf_programTime()
{
    return gf_programTimeOf(gf_wallSeconds(), g_timeShiftActive.load(), g_rtProfessional.load(),
                            g_lastRecordTime.load());
}

std::string gf_utcTimeText(std::time_t t)
{
    const UtcFields f = lf_utcFields(t);
    // The width of 3 pads the day on the left and so supplies the blank after the month: "Jan  8"
    // and "Jan 18" take the same room.
    return fmt::format("{} {}{:3} {} {}", g_isoDayAbbrev[f.isoWeekday - 1], g_monthAbbrev[f.month - 1], f.day,
                       lf_clockText(f), f.year);
}

std::string gf_timeOfDayText() { return lf_clockText(lf_utcFields(gf_wallSeconds())); }

std::string gf_timeText()
{
    // Taken once, so the digits and the "<<< " mark belong to the same reading of the clock.
    const ProgramTime now = gf_programTime();
    std::string text = lf_clockText(lf_utcFields(now.seconds));
    return now.replayed ? "<<< " + text : text;
}

std::string gf_dateText()
{
    const UtcFields f = lf_utcFields(gf_wallSeconds());
    return fmt::format("{}{:3}, {}", g_monthAbbrev[f.month - 1], f.day, f.year);
}

int gf_halfHourOf(std::time_t t) { return lf_slot(lf_utcFields(t)); }

int gf_halfHourNow() { return gf_halfHourOf(gf_programTime().seconds) % g_slotsPerDay; }

DayHalfHour gf_weekTimeOf(std::time_t t)
{
    const UtcFields f = lf_utcFields(t);
    return gf_makeDayHalfHour(static_cast<int>(f.isoWeekday), lf_slot(f));
}

DayHalfHour gf_weekTimeNow() { return gf_weekTimeOf(gf_programTime().seconds); }

int gf_weekTimeDiff(DayHalfHour a, DayHalfHour b)
{
    // Both picks use the same test with the same argument order, so x and y are the two different
    // arguments, even when the times are equal.
    const DayHalfHour x = lf_isLater(a, b) ? a : b;
    const DayHalfHour y = lf_isLater(a, b) ? b : a;
    // For Sunday slot 47 and Monday slot 0, Monday is x: (1 - 7) * 48 + 0 - 47 = -335, and the
    // full week added below makes it 1.
    int diff = (gf_weekdayOf(x) - gf_weekdayOf(y)) * g_slotsPerDay + gf_slotOf(x) - gf_slotOf(y);
    if (gf_weekdayOf(x) == 1 && gf_weekdayOf(y) == 7) diff += g_slotsPerWeek;
    return diff;
}

const std::string& gf_dayName(int day)
{
    // Index 0 catches the invalid days. The array is static because callers receive a reference
    // into it.
    static const std::array<std::string, 8> names = {"wrong day", "Monday",   "Tuesday", "Wednesday",
                                                     "Thursday",  "Friday",   "Saturday", "Sunday"};
    return names[(day >= 1 && day <= 7) ? day : 0];
}

std::string gf_bitset2hours(const std::bitset<48>& hours)
{
    std::string text;
    for (int slot = 0; slot < g_slotsPerDay; ++slot) {
        if (!hours.test(slot)) continue;
        if (!text.empty()) text += ',';
        text += std::to_string(slot);
    }
    return text;
}

std::bitset<48> gf_hours2bitset(std::string_view list)
{
    std::bitset<48> hours;
    // Pieces as a line reader gives them: an empty piece between two commas
    // counts, a comma at the very end adds none.
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        int slot = 0;
        // "3,,5" keeps slot 3 only, because the empty middle piece fails and ends the reading. A
        // repeated slot just sets the same bit again.
        const std::string_view failure = lf_readSlot(list.substr(start, comma - start), slot);
        if (!failure.empty()) {
            gf_logPrefixed(fmt::format("exception {} in lf_hours2bitset", failure));
            break;
        }
        hours.set(static_cast<std::size_t>(slot));
        // After a trailing comma, start equals the list's size and the loop ends without reading
        // another piece.
        start = comma + 1;
    }
    return hours;
}

} // namespace jvt
