#pragma once
// The program's notion of "now" and the time of week that stand learning is
// keyed on. Everything is UTC. "Now" is the wall clock, or, while a traffic
// time shift is in force for a professional account and traffic has come in,
// the report time of the last traffic record (the replayed traffic's time).
#include <atomic>
#include <bitset>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace jvt {

// A time of week: weekday 1..7 (Monday 1) in the low 32 bits, half-hour slot
// 0..47 of the day in the high 32 bits: (slot << 32) | weekday.
using DayHalfHour = std::uint64_t;

constexpr int g_slotsPerDay = 48;
constexpr int g_slotsPerWeek = 7 * g_slotsPerDay;

constexpr DayHalfHour gf_makeDayHalfHour(int weekday, int slot)
{
    return (static_cast<DayHalfHour>(static_cast<std::uint32_t>(slot)) << 32) | static_cast<std::uint32_t>(weekday);
}
constexpr int gf_weekdayOf(DayHalfHour t) { return static_cast<int>(static_cast<std::uint32_t>(t & 0xFFFFFFFFu)); }
constexpr int gf_slotOf(DayHalfHour t) { return static_cast<int>(static_cast<std::uint32_t>(t >> 32)); }

// Moves a time of week by a number of half-hours (negative goes back); slot 47
// is followed by slot 0 of the next day, day 7 by day 1.
DayHalfHour gf_stepHalfHours(DayHalfHour t, int halfHours);

// Shared state read by the program's clock. Written by other threads: the time
// shift by the window's time-shift control, the account kind by the service
// login, the last record time by the Traffic Reader (0 = no traffic yet).
extern std::atomic<bool> g_timeShiftActive;
extern std::atomic<bool> g_rtProfessional;
extern std::atomic<double> g_lastRecordTime;
// The program's current time of week as last stored by the start-up, the run
// step and the main loop; the stand code reads it.
extern std::atomic<DayHalfHour> g_weekTimeNow;

// The program's current time in seconds since 1970 and whether it is the
// replayed record time rather than the wall clock.
struct ProgramTime {
    std::time_t seconds = 0;
    bool replayed = false;
};

// A report time of the service that is a real number of seconds: finite and
// within 1e15 s of 1970 either way (NaN, infinity and 1e300 are not).
bool gf_isSaneRecordTime(double seconds);

// The choice itself, over plain values: the record time (truncated to whole
// seconds) when the shift is active, the account professional and a record
// time is known (non-zero and a real number of seconds); else the wall clock.
ProgramTime gf_programTimeOf(std::time_t wallSeconds, bool shiftActive, bool professional, double lastRecordTime);
// The same over the clock seam and the shared state.
ProgramTime gf_programTime();
// The wall clock (through gf_systemNow) in whole seconds since 1970.
std::time_t gf_wallSeconds();

// "Www Mmm dd hh:mm:ss yyyy" of t in UTC (the C library's calendar text
// without its line end), e.g. "Wed Jan  8 14:05:09 2025".
std::string gf_utcTimeText(std::time_t t);
// hh:mm:ss of the wall clock (UTC).
std::string gf_timeOfDayText();
// hh:mm:ss of the program's current time, "<<< " in front when it is the
// replayed record time.
std::string gf_timeText();
// "Mmm dd, yyyy" of the wall clock (UTC), e.g. "Jan  8, 2025".
std::string gf_dateText();

// Half-hour slot 0..47 of t (UTC) and of the program's current time.
int gf_halfHourOf(std::time_t t);
int gf_halfHourNow();
// Time of week of t (UTC) and of the program's current time.
DayHalfHour gf_weekTimeOf(std::time_t t);
DayHalfHour gf_weekTimeNow();

// Half-hours from the earlier to the later of two times of week, 0..335, in
// either argument order. The week wraps only from Sunday to Monday: a Monday
// counts as later than a Sunday, and as earlier than any other day.
int gf_weekTimeDiff(DayHalfHour a, DayHalfHour b);

// "Monday" .. "Sunday" for 1..7, "wrong day" for anything else.
const std::string& gf_dayName(int day);

// The slot list of stand files: ascending slot numbers joined by ',' with no
// blanks and no trailing comma ("0,1,2,17,47"); empty for no slot.
std::string gf_bitset2hours(const std::bitset<48>& hours);
// Reads a slot list. Each piece is read like std::stoi (leading white space
// and a sign accepted, trailing characters ignored); the first piece that is
// no number, is out of range or is not a slot 0..47 ends the reading with the
// warning "exception {} in lf_hours2bitset", keeping the slots read before.
std::bitset<48> gf_hours2bitset(std::string_view list);

} // namespace jvt
