// The edit boxes of the options band, typed into and entered as the user
// does: the option's value, parameters.xml, the status line and the log, the
// box's text afterwards and the option's effect.
#include "option_test_support.h"

#include "feed/rt_readers.h"

#include <functional>

namespace jvt::test {
namespace {

// One row of the parameterised test: the state to set up, the text typed and what must hold
// afterwards. The test assigns start itself, so a row does not depend on the row before it.
struct IntEditCase {
    std::string name;            // of the case
    IntEditParameter* option;
    int start;                   // the value before (stored as well, where the option is)
    std::string typed;
    int value;                   // after
    // Steers the setup too: start is saved beforehand only when a value is given here, so the rows
    // with nothing also prove that the entry itself writes no key.
    std::optional<std::string> stored;   // after; nothing: the key is not in parameters.xml
    std::string status;
    // Checked both ways: with false, the status text must be missing from the new part of the log.
    bool statusLogged;
    std::string logLine;         // a line the log must hold ("" for none)
    // Runs last, for effects outside the option and its box. A row without such effects leaves it
    // out and gets the empty function.
    std::function<void()> check = [] {};
};

// googletest finds this by the argument's type and prints the row's name with a failure; otherwise
// it would print the struct as raw bytes.
void PrintTo(const IntEditCase& c, std::ostream* os)
{
    *os << c.name;
}

bool isTimeBox(const IntEditParameter* p)
{
    return p == &TIME_SHIFT_DAYS || p == &TIME_SHIFT_HOURS || p == &TIME_SHIFT_MINS;
}

// A clamped entry is reported as new even if the value ends where it began: 9 typed over 4 gives 4
// again, but not the "Same" status. A leading number is enough (" 12abc" gives 12), while letters
// or a number too large for an int leave the old value in force.
const IntEditCase intEditCases[] = {
    {"DepthAboveItsRangeIsClampedAndCountsAsAChange", &MATCHING_DEPTH, 4, "9", 4, "4",
     "The new MATCHING_DEPTH is 4", false, "", [] { EXPECT_FALSE(g_clearNoMatchRequested); }},
    {"RaisedDepthRematches", &MATCHING_DEPTH, 2, "3", 3, "3", "The new MATCHING_DEPTH is 3", false, "",
     [] { EXPECT_TRUE(g_clearNoMatchRequested); }},
    {"LoweredDepthDoesNotRematch", &MATCHING_DEPTH, 3, "1", 1, "1", "The new MATCHING_DEPTH is 1", false, "",
     [] { EXPECT_FALSE(g_clearNoMatchRequested); }},
    {"SameRangeChangesNothing", &LATERAL_RANGE, 40, "40", 40, "40", "Same LATERAL_RANGE value 40, no changes made",
     true, "", [] { EXPECT_EQ(g_trafficRangeNm, 33.0); }},
    {"NewRangeIsTheTrafficRange", &LATERAL_RANGE, 40, "60", 60, "60", "The new LATERAL_RANGE is 60", false, "",
     [] {
         // The test put 33 here before the entry, so 60 can only come from the entry.
         EXPECT_EQ(g_trafficRangeNm, 60.0);
         // Follows the range with a fixed margin: 60 * 1852 = 111120 metres, plus 10000 gives
         // 121120.
         EXPECT_EQ(g_trafficRangeMetres, 60 * 1852 + 10000);
         EXPECT_TRUE(g_learnSettingsChanged);
     }},
    {"LeadingNumberIsTaken", &LATERAL_RANGE, 40, " 12abc", 12, "12", "The new LATERAL_RANGE is 12", false, ""},
    {"LettersAreRefused", &LATERAL_RANGE, 40, "abc", 40, "40", "invalid input: abc", true, "",
     [] { EXPECT_EQ(g_trafficRangeNm, 33.0); }},
    {"ANumberBeyondAnIntIsRefused", &AIRPORT_HEIGHT, 18000, "12345678901", 18000, "18000",
     "invalid input: 12345678901", false, "===> procesTbInt exception stoi, h=12345678901 \n"},
    {"EmptiedBoxRestoresTheDefault", &AIRPORT_RANGE, 25, "", 20, "20", "The new AIRPORT_RANGE is 20", false, ""},
    {"EmptiedParkingPercentageIsZeroNotSaved", &parking_percentage, 30, "", 0, std::nullopt,
     "The new parking_percentage is 0", false, ""},
    {"ParkingPercentageIsNotSaved", &parking_percentage, 30, "50", 50, std::nullopt,
     "The new parking_percentage is 50", false, ""},
    {"MaxLiveWithoutAParkFileIsTheUsersOwn", &MAX_LIVE, -1, "25", 25, "25", "The new MAX_LIVE is 25", false, "",
     [] {
         // Without a park file the entry goes to the pending value and leaves the learned settings
         // alone; ParkingEditsWithALoadedParkFile covers the opposite case.
         EXPECT_EQ(g_pendingMaxLive, 25);
         EXPECT_TRUE(g_enforceMaxLiveRequested);
         EXPECT_FALSE(g_learnSettingsChanged);
     }},
    {"MinutesShiftTheTrafficAndAreSavedByTheShift", &TIME_SHIFT_MINS, 0, "12", 12, "12",
     "Time shifted 12 minutes", true, "", [] {
         // Both readers must get the same offset, in minutes, or traffic and weather would be
         // taken from different times.
         EXPECT_EQ(g_trafficReader.toffset, 12);
         EXPECT_EQ(g_weatherReader.toffset, 12);
         EXPECT_TRUE(g_timeShiftActive);
         EXPECT_TRUE(g_parkedCycleRequested);
     }},
    {"DaysBeyondFourWeeksAreCut", &TIME_SHIFT_DAYS, 0, "30", 28, "28", "Time shifted 40320 minutes", true,
     "Time shifting is limited to 4 weeks", [] {
         // The test had set 5 hours. Cutting to 28 days has to drop them as well, or the total
         // would still be beyond the limit: 28 * 24 * 60 = 40320 minutes is the most allowed.
         EXPECT_EQ(TIME_SHIFT_HOURS.value, 0);
         EXPECT_EQ(g_trafficReader.toffset, 40320);
     }},
    {"ShiftBackToZeroEmptiesTheBoxes", &TIME_SHIFT_HOURS, 3, "0", 0, "0", "Time shift = 0", true, "", [] {
         EXPECT_FALSE(g_timeShiftActive);
         EXPECT_EQ(g_trafficReader.toffset, 0);
     }},
};

class IntEdit : public OptionWindowTest, public ::testing::WithParamInterface<IntEditCase> {};

// Sets the option to the row's start, enters the text and compares value, stored key, status, new
// log lines and box text, then runs the row's own check.
TEST_P(IntEdit, EnterChecksStoresAndReports)
{
    const IntEditCase& c = GetParam();
    IntEditParameter& p = *c.option;
    p.value = c.start;
    // Gives parameters.xml the old value, so that a refused entry can be seen to leave it there.
    if (c.stored)
        gf_saveIntParameter(p);
    if (&p == &TIME_SHIFT_DAYS)
        TIME_SHIFT_HOURS.value = 5;   // 28 days and 5 hours are beyond four weeks
    // A marker that differs from the ranges in the table: a row expecting 33 afterwards proves
    // that the traffic range was not recalculated, not even to the same option value.
    g_trafficRangeNm = 33;
    gf_showStatus("status before", false);
    // Taken after the setup, so that whatever the setup logs is not counted as coming from the
    // entry.
    const std::string logBefore = logText();

    enter(p.controlId, c.typed);
    EXPECT_EQ(p.value, c.value);
    EXPECT_EQ(stored(p.name), c.stored);
    EXPECT_EQ(status(), c.status);
    const std::string newLog = logText().substr(logBefore.size());
    EXPECT_EQ(newLog.find(c.status) != std::string::npos, c.statusLogged) << newLog;
    // An empty string is found in any text, so searching for it would prove nothing.
    if (!c.logLine.empty()) {
        EXPECT_NE(newLog.find(c.logLine), std::string::npos) << newLog;
    }
    // The box shows the value in force (the time boxes are empty at a shift of 0).
    const bool emptied = isTimeBox(&p) && TIME_SHIFT_DAYS.value + TIME_SHIFT_HOURS.value + TIME_SHIFT_MINS.value == 0;
    // For the shift back to zero the value is 0 but the box must be empty, not "0".
    EXPECT_EQ(window().text(p.controlId), emptied ? "" : std::to_string(c.value));
    c.check();
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryKindOfEntry, IntEdit, ::testing::ValuesIn(intEditCases),
                         [](const auto& info) { return info.param.name; });

using OptionEdits = OptionWindowTest;

TEST_F(OptionEdits, TheTimeShiftShowsAndSavesAllThreeBoxes)
{
    // Set directly, without an entry, so the 5 hours are in no box yet; entering the days must
    // still take them into account and cut them.
    TIME_SHIFT_HOURS.value = 5;
    enter(TIME_SHIFT_DAYS.controlId, "30");
    EXPECT_EQ(window().text(TIME_SHIFT_DAYS.controlId), "28");
    EXPECT_EQ(window().text(TIME_SHIFT_HOURS.controlId), "0");
    // A box shows "0" here because the total shift is not zero; only a total of 0 empties the
    // boxes.
    EXPECT_EQ(window().text(TIME_SHIFT_MINS.controlId), "0");
    // Saved although only the days box was entered: the cut changed the hours, and the stored
    // value has to follow.
    EXPECT_EQ(stored("TIME_SHIFT_HOURS"), "0");

    // Exactly four weeks are not cut.
    enter(TIME_SHIFT_DAYS.controlId, "0");
    // The cut above has already logged the limit message, so only the log from here on may be
    // searched for it.
    const std::string before = logText();
    // The hours and minutes are 0 by now, so the total is 28 * 1440 = 40320, exactly on the limit.
    enter(TIME_SHIFT_DAYS.controlId, "28");
    EXPECT_EQ(g_trafficReader.toffset, 40320);
    EXPECT_EQ(logText().substr(before.size()).find("limited to 4 weeks"), std::string::npos);
    EXPECT_EQ(status(), "Time shifted 40320 minutes");

    enter(TIME_SHIFT_DAYS.controlId, "0");
    enter(TIME_SHIFT_MINS.controlId, "1");
    EXPECT_EQ(status(), "Time shifted 1 minute");
    enter(TIME_SHIFT_MINS.controlId, "0");
    for (const IntEditParameter* p : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
        EXPECT_EQ(window().text(p->controlId), "") << p->name;
}

TEST_F(OptionEdits, ParkingEditsWithALoadedParkFile)
{
    g_parkAirportLoaded = true;
    g_secondsCounter = 30;
    CUSTOM_MAX_PARK.value = 100;
    gf_saveIntParameter(CUSTOM_MAX_PARK);
    enter(CUSTOM_MAX_PARK.controlId, "");
    // An emptied box gives -1 here, and that value is stored like a typed one.
    EXPECT_EQ(CUSTOM_MAX_PARK.value, -1);
    EXPECT_EQ(stored("CUSTOM_MAX_PARK"), "-1");
    EXPECT_TRUE(g_parkedCycleRequested);
    EXPECT_EQ(status(), "QORV_P3D will respond in 15 seconds ...");

    // MAX_LIVE belongs to the park airport's learned settings then.
    lowerRequestFlags();
    // A marker: the entry of 40 must not reach the pending value while a park file is loaded, but
    // the limit is still enforced.
    g_pendingMaxLive = -1;
    enter(MAX_LIVE.controlId, "40");
    EXPECT_TRUE(g_learnSettingsChanged);
    EXPECT_EQ(g_pendingMaxLive, -1);
    EXPECT_TRUE(g_enforceMaxLiveRequested);
}

// The entry only raises a request flag; gf_everySecond acts on it and lowers it, so the work is
// done once and on the main loop's side.
TEST_F(OptionEdits, MaxLiveIsAppliedToTheLiveAircraftByTheMainLoop)
{
    enter(MAX_LIVE.controlId, "5");
    EXPECT_EQ(m_calls.count("enforceMaxLive"), 0);   // not on the window thread
    gf_everySecond();
    EXPECT_EQ(m_calls.count("enforceMaxLive"), 1);
    EXPECT_FALSE(g_enforceMaxLiveRequested);
}

struct MaxFitCase {
    std::string typed;
    float hours;
    // The stored number is twice the hours less one: 0.5 hours is 0, 3.0 is 5, 9.0 is 17 and 24.0
    // is 47.
    int halfHours;             // MAX_FIT, stored
    // For a row starting with "The new" this text only marks an accepted change; the status line
    // then shows the response message instead.
    std::string status;
    std::string box;
    std::string logLine;
};

TEST_F(OptionEdits, MaxFitIsTakenInHalfHoursWhileAParkFileIsLoaded)
{
    // The rows build on each other: "24" counts as the same value because the emptied box before
    // it restored 24. Typed hours go to the nearest half: 8.75 is 17.5 halves, taken as 18, so
    // 9.0; 0.1 would round to 0 and is raised to 0.5. std::stof can parse "nan", yet it is refused
    // like letters.
    const MaxFitCase cases[] = {
        {"3.2", 3.0f, 5, "The new MAX_FIT_FL is 3.0", "3", ""},
        {"0.1", 0.5f, 0, "The new MAX_FIT_FL is 0.5", "0.5", ""},
        {"8.75", 9.0f, 17, "The new MAX_FIT_FL is 9.0", "9", ""},
        {"", 24.0f, 47, "The new MAX_FIT_FL is 24.0", "24", ""},
        {"24", 24.0f, 47, "Same MAX_FIT_FL value 24, no changes made", "24", ""},
        {"abc", 24.0f, 47, "invalid input: abc", "24", "procesTbFloat exception stof, h=abc \n"},
        {"nan", 24.0f, 47, "invalid input: nan", "24", "procesTbFloat exception stof, h=nan \n"},
    };
    g_parkAirportLoaded = true;
    for (const MaxFitCase& c : cases) {
        // Lets the check of g_parkedCycleRequested below speak for this row alone.
        lowerRequestFlags();
        const std::string before = logText();
        enter(MAX_FIT_FL.controlId, c.typed);
        EXPECT_EQ(MAX_FIT_FL.value, c.hours) << c.typed;
        EXPECT_EQ(stored("MAX_FIT"), std::to_string(c.halfHours)) << c.typed;
        EXPECT_EQ(window().text(MAX_FIT_FL.controlId), c.box) << c.typed;
        EXPECT_EQ(status(), c.status.rfind("The new", 0) == 0 ? "QORV_P3D will respond in 15 seconds ..." : c.status)
            << c.typed;
        const std::string newLog = logText().substr(before.size());
        if (!c.logLine.empty()) {
            EXPECT_NE(newLog.find(c.logLine), std::string::npos) << newLog;
        }
        // A refused float is logged without the arrow that starts the line for a refused integer.
        EXPECT_EQ(newLog.find("===>"), std::string::npos) << newLog;
        EXPECT_EQ(g_parkedCycleRequested, c.status.rfind("The new", 0) == 0) << c.typed;
    }
}

// With no park file loaded the entry is not taken: value and stored key stay at 24 hours (47), the
// box is not rewritten, and the earlier status is cleared.
TEST_F(OptionEdits, MaxFitWithoutAParkFileLeavesTheTypedText)
{
    gf_showStatus("status before", false);
    enter(MAX_FIT_FL.controlId, "3.2");
    EXPECT_EQ(MAX_FIT_FL.value, 24.0f);
    EXPECT_EQ(window().text(MAX_FIT_FL.controlId), "3.2");
    EXPECT_EQ(stored("MAX_FIT"), "47");
    EXPECT_EQ(status(), "");
}

TEST_F(OptionEdits, BlockingAndUnblockingACallsign)
{
    struct Step {
        std::string typed;           // "<Unblock>" presses the button
        std::string status;
        std::string value;           // BLOCK_CALLSIGN after, as stored and shown
        bool unblockEnabled;
        bool changed;                // the main loop is told
    };
    // The steps run in order on one option. Three and nine characters are refused, four and seven
    // are accepted; blanks around the text are dropped and letters become capitals. Emptying the
    // box does the same as the button, and emptying it again reports nothing.
    const Step steps[] = {
        {"klm", "callsign \"klm\" is not valid", "", false, false},
        {"klm123456", "callsign \"klm123456\" is not valid", "", false, false},
        {" klm1234 ", "live aircraft with callsign \"KLM1234\" will be blocked", "KLM1234", true, true},
        {"KLM1234", "callsign \"KLM1234\" was already set ...", "KLM1234", true, false},
        {"<Unblock>", "no more blocking of live aircraft \"KLM1234\"", "", false, true},
        {"dlh4", "live aircraft with callsign \"DLH4\" will be blocked", "DLH4", true, true},
        {"", "no more blocking of live aircraft \"DLH4\"", "", false, true},
        {"", "", "", false, false},
    };
    window().setEnabled(g_unblockButton.controlId, false);
    for (const Step& s : steps) {
        lowerRequestFlags();
        window().setEnabled(g_unblockButton.controlId, true);   // to press it in this test
        window().pump();
        if (s.typed == "<Unblock>")
            click(g_unblockButton.controlId);
        else
            enter(BLOCK_CALLSIGN.controlId, s.typed);
        EXPECT_EQ(status(), s.status) << s.typed;
        if (!s.status.empty()) {
            EXPECT_TRUE(logged(s.status)) << s.typed;
        }
        EXPECT_EQ(BLOCK_CALLSIGN.value(), s.value) << s.typed;
        EXPECT_EQ(stored("BLOCK_CALLSIGN"), s.value) << s.typed;
        EXPECT_EQ(window().text(BLOCK_CALLSIGN.controlId), s.value) << s.typed;
        // The loop enabled the button itself, so its state says something only after a step that
        // sets or removes a callsign; refused, repeated and empty steps are left out.
        if (s.status.find("not valid") == std::string::npos && s.status.find("already") == std::string::npos &&
            !s.status.empty()) {
            EXPECT_EQ(window().isEnabled(g_unblockButton.controlId), s.unblockEnabled) << s.typed;
        }
        EXPECT_EQ(g_blockedCallsignChanged, s.changed) << s.typed;
    }
}

TEST_F(OptionEdits, ABlockedCallsignLeavesTheSimulatorAtTheNextSecond)
{
    const auto aircraft = [](std::uint32_t objectId, const std::string& callsign, SimState state) {
        LiveAircraft a;
        a.objectId = objectId;
        a.record.identity.callsign = callsign;
        a.simState = state;
        return a;
    };
    // Objects 1, 3 and 4 carry the callsign, but 1 is not in the simulator yet, so 3 is the first
    // that can be removed.
    g_liveAircraft = {aircraft(1, "KLM1234", SimState::createRequested), aircraft(2, "DLH4", SimState::inSim),
                      aircraft(3, "KLM1234", SimState::inSim), aircraft(4, "KLM1234", SimState::inSim)};
    enter(BLOCK_CALLSIGN.controlId, "klm1234");
    EXPECT_EQ(g_liveAircraft[2].simState, SimState::inSim);   // not from the window thread

    gf_everySecond();
    EXPECT_FALSE(g_blockedCallsignChanged);
    // The first one in the simulator goes; the reader keeps the others out.
    EXPECT_EQ(g_removalQueue, (std::deque<std::uint32_t>{3}));
    EXPECT_EQ(g_liveAircraft[0].simState, SimState::createRequested);
    EXPECT_EQ(g_liveAircraft[1].simState, SimState::inSim);
    EXPECT_EQ(g_liveAircraft[3].simState, SimState::inSim);
    // These lists are global and would otherwise carry the aircraft into later tests.
    g_liveAircraft.clear();
    g_removalQueue.clear();
}

TEST_F(OptionEdits, EnteringADestination)
{
    Airport eham;
    eham.code = "EHAM";
    eham.latitude = 52.3;
    eham.longitude = 4.76;
    // EHAM is the only known airport, which makes "zzzz" well formed but unknown, while "EHA"
    // fails as not valid.
    gf_setAirports({eham});
    struct Step {
        std::string typed;
        std::string status;
        std::string value;       // DESTINATION after, as shown
        // Differs from value only in the last step: emptying the box clears the destination but
        // keeps the stored one.
        std::string storedValue;
    };
    const Step steps[] = {
        {"eham", "New destination: EHAM", "EHAM", "EHAM"},
        {"EHAM", "destination \"EHAM\" was already set ...", "EHAM", "EHAM"},
        {"EHA", "destination \"EHA\" is not valid", "EHAM", "EHAM"},
        {"zzzz", "destination \"ZZZZ\" is unknown ...", "EHAM", "EHAM"},
        {"", "destination set to empty", "", "EHAM"},   // for this run only
    };
    for (const Step& s : steps) {
        enter(DESTINATION.controlId, s.typed);
        EXPECT_EQ(status(), s.status) << s.typed;
        EXPECT_TRUE(logged(s.status)) << s.typed;
        EXPECT_EQ(DESTINATION.value(), s.value) << s.typed;
        EXPECT_EQ(stored("DESTINATION"), s.storedValue) << s.typed;
        if (!s.value.empty()) {
            EXPECT_EQ(window().text(DESTINATION.controlId), s.value) << s.typed;
        }
        if (s.typed == "eham") {
            // An accepted destination becomes the first park airport, and the reread button is
            // disabled while it is set.
            ASSERT_TRUE(gf_firstParkAirport());
            EXPECT_EQ(gf_firstParkAirport()->code, "EHAM");
            EXPECT_FALSE(window().isEnabled(g_rereadButton.controlId));
        }
    }
    EXPECT_TRUE(window().isEnabled(g_rereadButton.controlId));   // enabled by the emptied destination
}

TEST_F(OptionEdits, AnExistingInstallPathIsSavedAndRestartsTheProgram)
{
    // A valid path has to clear this error text.
    gf_showError("an error shown before");
    const std::string folder = m_dir.path().string();
    enter(ALL_INSTALL_PATH.controlId, "  " + folder + "  ");
    EXPECT_EQ(gf_statusLineState().errorText, "");
    EXPECT_EQ(SIM_INSTALL_PATH.value(), folder);
    EXPECT_EQ(stored("SIM_INSTALL_PATH"), folder);
    EXPECT_EQ(status(), "Install path exists, QORV_P3D will restart");
    EXPECT_TRUE(logged("Install path exists, QORV_P3D will restart"));
    // The exit request is recorded as a call; the count must stay at 1 below, since neither a
    // missing folder nor an emptied box may restart the program.
    EXPECT_EQ(m_calls.count("requestExit(3, 3)"), 1);

    const std::string missing = (m_dir / "no such folder").string();
    enter(ALL_INSTALL_PATH.controlId, missing);
    EXPECT_EQ(status(), "This install path does not exist: " + missing);
    EXPECT_EQ(SIM_INSTALL_PATH.value(), folder);
    EXPECT_EQ(window().text(ALL_INSTALL_PATH.controlId), missing);   // the typed text stays
    EXPECT_EQ(m_calls.count("requestExit(3, 3)"), 1);

    gf_showStatus("status before", false);
    // An empty path is accepted and saved, unlike a missing folder, and clears the status.
    enter(ALL_INSTALL_PATH.controlId, "");
    EXPECT_EQ(SIM_INSTALL_PATH.value(), "");
    EXPECT_EQ(stored("SIM_INSTALL_PATH"), "");
    EXPECT_EQ(status(), "");
    EXPECT_EQ(m_calls.count("requestExit(3, 3)"), 1);
}

TEST_F(OptionEdits, EnterInADisabledBoxDoesNothing)
{
    LATERAL_RANGE.disable();
    window().pump();
    enter(LATERAL_RANGE.controlId, "60");
    EXPECT_EQ(LATERAL_RANGE.value, 40);
    // A button's id is not handled as an edit entry, so the handler returns false.
    EXPECT_FALSE(gf_onEditEnter(g_rereadButton.controlId));
}

} // namespace
} // namespace jvt::test
