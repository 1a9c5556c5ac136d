// The callsign pair from the learned options around the current time.
#include "stands/coupled_callsign.h"
#include "stand_test_support.h"

#include <gtest/gtest.h>

namespace jvt {
namespace {

using test::makeAircraft;
using test::makeOption;

// Checks gf_searchForCoupledCsAroundThisTime against a table of single cases. For each row
// setOption fills g_stands with one stand and one option, then search looks up a new aircraft at
// day 3 and folds the outcome into one string to compare. The stand list is global, so it is
// emptied after the test.
class CoupledCallsign : public ::testing::Test {
protected:
    void TearDown() override { gf_clearStands(); }
    // One stand whose option is on day 3 with the slot, callsign and coupled callsign.
    void setOption(int number, int day, int slot, const std::string& callsign, const std::string& coupled,
                   const std::string& airline = "KLM")
    {
        g_stands = {test::makeStand("A1", 0, 0, 30)};
        StandOption o = makeOption(number, day, {slot}, "", callsign);
        o.coupledCallsign = coupled;
        o.airline = airline;
        g_stands[0].options.push_back(o);
    }
    // The coupled callsign found for the aircraft at day 3 and the slot.
    std::string search(const std::string& callsign, int slot, int category = 2)
    {
        AircraftRecord a = makeAircraft(callsign, 17, category);
        a.identity.airline = "KLM";
        gf_searchForCoupledCsAroundThisTime(gf_makeDayHalfHour(3, slot), a);
        // The pair keeps the order of the option, its own callsign first, so an aircraft flying as
        // KLM2_ gets KLM1/KLM2 as well. A dash means no pair was found.
        return a.identity.coupledCallsign.empty() ? "-" : a.identity.coupledCallsign + "/" + a.identity.coupledName;
    }
};

TEST_F(CoupledCallsign, Table)
{
    struct Case {
        const char* name;
        int number, day, optionSlot;
        const char* callsign;
        const char* coupled;
        const char* airline;
        const char* aircraft;
        int nowSlot, category;
        const char* expected;
    };
    // Category 2 reaches 10 half hours either way and category 3 reaches 14, cut to the slots
    // 0..47 of the day. Slot 4 gives -6..14, so 0..14; slot 45 gives 35..55, so 35..47. In the
    // last row the option lies two half hours before slot 1, but on day 2, and is not found.
    const std::vector<Case> cases{
        {"by callsign", 1, 3, 10, "KLM1", "KLM2", "KLM", "KLM1", 10, 2, "KLM1/KLM2"},
        {"by coupled with _", 1, 3, 10, "KLM1", "KLM2", "KLM", "KLM2_", 10, 2, "KLM1/KLM2"},
        {"no coupled", 1, 3, 10, "KLM1", "", "KLM", "KLM1", 10, 2, "-"},
        {"other airline", 1, 3, 10, "KLM1", "KLM2", "MPH", "KLM1", 10, 2, "-"},
        {"other day", 1, 4, 10, "KLM1", "KLM2", "KLM", "KLM1", 10, 2, "-"},
        {"dropped", 0, 3, 10, "KLM1", "KLM2", "KLM", "KLM1", 10, 2, "-"},
        {"slot 4 window 0..14", 1, 3, 14, "KLM1", "KLM2", "KLM", "KLM1", 4, 2, "KLM1/KLM2"},
        {"slot 4 window 0..14 not 15", 1, 3, 15, "KLM1", "KLM2", "KLM", "KLM1", 4, 2, "-"},
        {"slot 4 heavy 0..18", 1, 3, 18, "KLM1", "KLM2", "KLM", "KLM1", 4, 3, "KLM1/KLM2"},
        {"slot 4 heavy not 19", 1, 3, 19, "KLM1", "KLM2", "KLM", "KLM1", 4, 3, "-"},
        {"slot 45 window 35..47", 1, 3, 35, "KLM1", "KLM2", "KLM", "KLM1", 45, 2, "KLM1/KLM2"},
        {"slot 45 not 34", 1, 3, 34, "KLM1", "KLM2", "KLM", "KLM1", 45, 2, "-"},
        {"slot 45 heavy 31", 1, 3, 31, "KLM1", "KLM2", "KLM", "KLM1", 45, 3, "KLM1/KLM2"},
        {"slot 1 no previous day", 1, 2, 47, "KLM1", "KLM2", "KLM", "KLM1", 1, 2, "-"},
    };
    for (const Case& c : cases) {
        setOption(c.number, c.day, c.optionSlot, c.callsign, c.coupled, c.airline);
        EXPECT_EQ(search(c.aircraft, c.nowSlot, c.category), c.expected) << c.name;
    }
}

} // namespace
} // namespace jvt
