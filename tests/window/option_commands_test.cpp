// The check boxes and push buttons of the options band, clicked as the user
// does: the option's value, parameters.xml, the status line, the request
// flags and the controls that depend on them.
#include "option_test_support.h"

#include "simlink/sim_ids.h"

#include <functional>
#include <future>
#include <thread>

namespace jvt::test {
namespace {

// What a check box shows on the status line after it was switched on or
// off: nothing means the status line is left as it was, "" that it is
// emptied.
struct CheckBoxCase {
    BoolParameter* option;
    std::optional<std::string> hintOn;
    std::optional<std::string> hintOff;
    // Checks the option's own effect after a click gave it the value `on`.
    std::function<void(HeadlessWindow&, CallRecorder&, bool on)> effect;
};

void PrintTo(const CheckBoxCase& c, std::ostream* os)
{
    *os << c.option->name;
}

// Put on the status line before a click, so that a line left alone can be told from one that was
// emptied.
const std::string kBefore = "status before the click";

// While only park traffic is wanted, the six parking controls are greyed and the two edits among
// them are emptied. Switching it off brings their values back as text.
void lf_parkTrafficOnly(HeadlessWindow& w, CallRecorder&, bool on)
{
    for (WindowControl* c : std::initializer_list<WindowControl*>{&parking_percentage, &MAX_FIT_FL, &INITIAL_LOAD_ONLY,
                                                                  &PARK_SOFT, &PARK_FAKE, &WEEK})
        EXPECT_EQ(w.isEnabled(c->controlId), !on) << c->controlId;
    EXPECT_EQ(w.text(parking_percentage.controlId), on ? "" : "30");
    EXPECT_EQ(w.text(MAX_FIT_FL.controlId), on ? "" : "24");
    // This one carries the new value of the option and is not just raised, so switching off leaves
    // it false.
    EXPECT_EQ(g_parkTrafficOnlyChanged, on);
    EXPECT_TRUE(g_learnSettingsChanged);
    EXPECT_FALSE(g_parkedCycleRequested);   // no park stand file loaded
}

// The shift edits can be used only while the simulator's time is not followed. Switching on must
// not ask for a shift, while switching off asks once for a shift of 0.
void lf_simTime(HeadlessWindow& w, CallRecorder& calls, bool on)
{
    for (const IntEditParameter* p : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
        EXPECT_EQ(w.isEnabled(p->controlId), !on);
    EXPECT_EQ(calls.count("timeShift(0, false)"), on ? 0 : 1);
}

// The manual range and the height for the auto range exclude each other: just one of the two edits
// is enabled at a time.
void lf_autoRange(HeadlessWindow& w, CallRecorder& calls, bool on)
{
    EXPECT_EQ(w.isEnabled(LATERAL_RANGE.controlId), !on);
    EXPECT_EQ(w.isEnabled(AUTO_RANGE_ABOVE_HEIGHT.controlId), on);
    EXPECT_TRUE(g_learnSettingsChanged);
    if (on) {
        EXPECT_EQ(calls.count("autoRange"), 1);
        // Switching on puts the manual range aside, as the auto range overwrites LATERAL_RANGE
        // while it works. The values set below imitate that, and the click that switches off has
        // to undo them.
        EXPECT_EQ(g_manualLateralRange, 40);
        // The auto range moves the range while it is on.
        LATERAL_RANGE.value = 10;
        g_trafficRangeNm = 10;
        g_autoRangeTenNm = true;
    } else {
        EXPECT_EQ(LATERAL_RANGE.value, 40);
        EXPECT_EQ(g_trafficRangeNm, 40.0);
        // The range in metres carries a margin of 10 km on top: 40 * 1852 + 10000 = 84080.
        EXPECT_EQ(g_trafficRangeMetres, 40 * 1852 + 10000);
        EXPECT_FALSE(g_autoRangeTenNm);
        EXPECT_EQ(w.text(LATERAL_RANGE.controlId), "40");
    }
}

void lf_alwaysOnTop(HeadlessWindow& w, CallRecorder&, bool on)
{
    EXPECT_EQ(w.isTopMost(), on);
}

// Without a loaded stand file these options leave the learned settings alone, whereas park traffic
// only and auto range mark them even then. The case with a loaded file has its own test further
// down.
void lf_noLearnedSettings(HeadlessWindow&, CallRecorder&, bool)
{
    EXPECT_FALSE(g_learnSettingsChanged);   // no park stand file loaded
}

// For options that need no more than the checks made for each box: value, tick, stored text,
// status line and repaint.
void lf_none(HeadlessWindow&, CallRecorder&, bool) {}

// The two scan texts are copied into the table below when it is initialised, so they have to be
// defined before it.
const std::string kScanLiveries = "Your liveries will be scanned at the next start of QORV_P3D, recommended after you "
                                  "have add/removed AI aircraft models/liveries";
const std::string kScanAirports =
    "Your airports will be scanned at the next start of QORV_P3D, recommended after you have add/removed airports";

// A new check box gets a row here. The hint stands on the side that needs explaining: the
// collision options warn when they are switched off, and switching them on empties the line again.
const CheckBoxCase checkBoxCases[] = {
    {&RT_PARKTRAFFIC_ONLY, std::nullopt, std::nullopt, lf_parkTrafficOnly},
    {&KEEP_SIM_TIME_PAR, std::nullopt, std::nullopt, lf_none},
    {&SIM_TIME, std::nullopt, std::nullopt, lf_simTime},
    {&AUTO_RANGE, std::nullopt, "", lf_autoRange},
    {&SCAN_LIVERIES, kScanLiveries, "", lf_none},
    {&SCAN_AIRPORTS, kScanAirports, "", lf_none},
    {&LIG_AUTOMATIC, "", "The liveries defined by your lfolder parameters will be scanned", lf_none},
    {&LIG_PRIORITIZE, "Liveries in lower lfolders that are already available will be skipped", "", lf_none},
    {&AFG_AUTOMATIC, "", "The airports defined by your afolder parameters will be scanned", lf_none},
    {&PARK_SOFT, std::nullopt, std::nullopt, lf_noLearnedSettings},
    {&PARK_FAKE, std::nullopt, std::nullopt, lf_noLearnedSettings},
    {&WEEK, std::nullopt, std::nullopt, lf_noLearnedSettings},
    {&INITIAL_LOAD_ONLY, "Initial Load Only: static parked aircraft are generated once, no renewal every 20 minutes",
     "", lf_noLearnedSettings},
    {&COLLISION_LIVE_PARKED_GND, "", "Be aware, no collision avoidance with live aircraft vs parked static on the ground",
     lf_none},
    {&COLLISION_USER_GND, "", "Be aware, no collision avoidance with user aircraft on the ground", lf_none},
    {&COLLISION_USER_AIR, "", "Be aware, no collision avoidance with user aircraft in the air", lf_none},
    {&SUPPRESS_STUB, "Exclude FSLTL-liveries titles ending with _STUB from scan", "", lf_none},
    {&LOG, std::nullopt, std::nullopt, lf_none},
    {&LIGHT_AIRCRAFT, std::nullopt, std::nullopt, lf_none},
    {&HELICOPTERS, std::nullopt, std::nullopt, lf_none},
    {&HIGH_PERF_AIRCRAFT, std::nullopt, std::nullopt, lf_none},
    {&ALWAYS_ON_TOP, "QORV_P3D's window will remain visible", "", lf_alwaysOnTop},
    {&LEARN_SOFT, std::nullopt, std::nullopt, lf_noLearnedSettings},
    {&GUID_CHANGES, "", "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc..",
     lf_none},
};

class CheckBoxCommand : public OptionWindowTest, public ::testing::WithParamInterface<CheckBoxCase> {};

// Two clicks per option, away from the start value and back to it, so both directions are checked
// and the global option ends as it was found.
TEST_P(CheckBoxCommand, EachClickFlipsSavesAndActs)
{
    const CheckBoxCase& c = GetParam();
    const bool start = c.option->value;
    for (const bool on : {!start, start}) {
        // The known text and the emptied list of repaints make sure that what is found afterwards
        // comes from this click.
        gf_showStatus(kBefore, false);
        (void)window().takeInvalidations();
        click(c.option->controlId);
        EXPECT_EQ(c.option->value, on);
        EXPECT_EQ(window().isChecked(c.option->controlId), on);
        EXPECT_EQ(stored(c.option->name), on ? "true" : "false");
        const std::optional<std::string>& hint = on ? c.hintOn : c.hintOff;
        EXPECT_EQ(status(), hint.value_or(kBefore)) << "switched " << (on ? "on" : "off");
        if (hint && !hint->empty()) {
            EXPECT_FALSE(logged(*hint));   // hints are not logged
        }
        const auto bands = window().takeInvalidations();
        // Other bands may be repainted as well; the options band has to be among them.
        EXPECT_NE(std::find(bands.begin(), bands.end(), g_optionsBand), bands.end());
        c.effect(window(), m_calls, on);
    }
}

// The option's name becomes the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryCheckBox, CheckBoxCommand, ::testing::ValuesIn(checkBoxCases),
                         [](const auto& info) { return info.param.option->name; });

using OptionCommands = OptionWindowTest;

TEST_F(OptionCommands, NavLightsReachStaticsInTheSimAndLiveAircraftAtTheirStands)
{
    SimAircraft parked;
    parked.objectId = 11;
    parked.simState = SimState::inSim;
    // The same aircraft, but with its creation only requested: there is no object in the simulator
    // yet to receive an event.
    SimAircraft queued = parked;
    queued.objectId = 12;
    queued.simState = SimState::createRequested;
    g_staticAircraft = {parked, queued};
    LiveAircraft atStand;
    atStand.objectId = 21;
    atStand.simState = SimState::inSim;
    atStand.phase = MovementPhase::atStand;
    LiveAircraft taxiing = atStand;
    taxiing.objectId = 22;
    taxiing.phase = MovementPhase::taxi;
    g_liveAircraft = {atStand, taxiing};

    const bool start = NAV_LIGHTS_WHILE_PARKED.value;
    for (const bool on : {!start, start}) {
        // Emptied for each click, so the events of the first do not count for the second.
        gf_clearRequestQueues();
        click(NAV_LIGHTS_WHILE_PARKED.controlId);
        // The queue of events is guarded by this mutex, so it is held while the test walks through
        // it.
        std::lock_guard lock(g_simConnectMutex);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> events;
        for (const ClientEventRequest& e : g_clientEventQueue) {
            EXPECT_EQ(e.eventId, static_cast<std::uint32_t>(EventId::navLights));
            events.emplace_back(e.objectId, e.data);
        }
        const std::uint32_t value = on ? 1 : 0;
        // The statics come first, then the live aircraft. Number 12 is not in the simulator yet
        // and number 22 is taxiing, so neither gets an event.
        EXPECT_EQ(events, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{11, value}, {21, value}}));
    }
}

TEST_F(OptionCommands, AParkingChangeWithALoadedStandFileAsksForAParkedTrafficCycle)
{
    struct Case {
        int second;
        bool initialLoadOnly;
        std::string status;
        bool cycle;
    };
    // The wait runs to the next full 15 seconds, 15 - second % 15: second 29 leaves 1, second 30
    // has just begun a new period and leaves 15, second 3 leaves 12. A wait of 1 also needs the
    // singular. With Initial Load Only on no cycle follows, so the line is emptied instead of
    // naming a wait.
    const Case cases[] = {
        {29, false, "QORV_P3D will respond in 1 second ...", true},
        {30, false, "QORV_P3D will respond in 15 seconds ...", true},
        {3, false, "QORV_P3D will respond in 12 seconds ...", true},
        {29, true, "", false},
    };
    g_parkAirportLoaded = true;
    for (const Case& c : cases) {
        g_secondsCounter = c.second;
        INITIAL_LOAD_ONLY.value = c.initialLoadOnly;
        // The flags stay up until someone lowers them, so they are cleared before each click.
        lowerRequestFlags();
        gf_showStatus(kBefore, false);
        click(WEEK.controlId);
        EXPECT_EQ(status(), c.status) << c.second;
        EXPECT_FALSE(logged("will respond"));
        EXPECT_EQ(g_parkedCycleRequested, c.cycle) << c.second;
        EXPECT_TRUE(g_learnSettingsChanged);
    }
    // Learn Soft and Initial Load Only mark the learned settings only.
    for (BoolParameter* p : {&LEARN_SOFT, &INITIAL_LOAD_ONLY}) {
        lowerRequestFlags();
        click(p->controlId);
        EXPECT_TRUE(g_learnSettingsChanged) << p->name;
        EXPECT_FALSE(g_parkedCycleRequested) << p->name;
    }
    // Park traffic only hands its new value to the cycle as well.
    lowerRequestFlags();
    // Initial Load Only has to be off here, as with it on a change asks for no cycle, which the
    // last case above shows.
    INITIAL_LOAD_ONLY.value = false;
    click(RT_PARKTRAFFIC_ONLY.controlId);
    EXPECT_TRUE(g_parkedCycleRequested);
    EXPECT_EQ(g_parkTrafficOnlyChanged, RT_PARKTRAFFIC_ONLY.value.load());
}

TEST_F(OptionCommands, ReReadWaitsForTheStaticParkingAndComesBackEnabled)
{
    // The click only records the request and greys the controls. The work is done by a periodic
    // task, which has to wait until the parking calculation is over.
    g_staticParkingBusy = true;
    click(g_rereadButton.controlId);
    EXPECT_TRUE(g_rereadRequested);
    EXPECT_FALSE(window().isEnabled(g_rereadButton.controlId));
    EXPECT_FALSE(window().isEnabled(DESTINATION.controlId));

    gf_rereadParkAirports();   // the main loop's 15-second task while parking is busy
    // The request survives the refused attempt, so a later run of the task picks it up without
    // another click.
    EXPECT_TRUE(g_rereadRequested);
    EXPECT_EQ(m_calls.count("checkParkAirports"), 0);

    g_staticParkingBusy = false;
    gf_rereadParkAirports();
    EXPECT_FALSE(g_rereadRequested);
    EXPECT_EQ(m_calls.count("checkParkAirports"), 1);
    EXPECT_EQ(status(), "park airports and stands are okay");
    // Unlike the hints of the check boxes, this result goes to the log too.
    EXPECT_TRUE(logged("park airports and stands are okay"));
    // The controls are enabled again through the window's messages, so these have to be pumped
    // before the state is read.
    window().pump();
    EXPECT_TRUE(window().isEnabled(g_rereadButton.controlId));
    EXPECT_TRUE(window().isEnabled(DESTINATION.controlId));
}

TEST_F(OptionCommands, FlushStaticRemovesTheStaticsAndSwitchesInitialLoadOnlyOnForThisRunOnly)
{
    // Were the option on already, the tick found below would prove nothing.
    ASSERT_FALSE(INITIAL_LOAD_ONLY.value);
    click(g_flushStaticButton.controlId);
    EXPECT_EQ(status(), "All static parked aircraft will be removed ...");
    EXPECT_FALSE(logged("All static parked aircraft"));
    EXPECT_TRUE(g_flushStaticRequested);
    EXPECT_FALSE(window().isEnabled(g_flushStaticButton.controlId));

    // The click raises a flag, and the removal itself happens in the loop's task for each second,
    // which also lowers the flag.
    gf_everySecond();   // the main loop's next simulator second
    EXPECT_FALSE(g_flushStaticRequested);
    EXPECT_EQ(m_calls.count("removeAllStatics"), 1);
    EXPECT_TRUE(INITIAL_LOAD_ONLY.value);
    window().pump();
    EXPECT_TRUE(window().isChecked(INITIAL_LOAD_ONLY.controlId));
    // The file keeps the user's own choice although the option and its box are now on, so the next
    // start reads false again.
    EXPECT_EQ(stored("INITIAL_LOAD_ONLY"), "false");

    // A finished parking calculation enables the button again.
    g_staticParkingBusy = true;
    gf_unlockParkingControls();
    window().pump();
    EXPECT_FALSE(g_staticParkingBusy);
    // The unlock also starts the countdown to the next renewal at 19 minutes.
    EXPECT_EQ(g_mainWindow.minutesToRenewal, 19);
    EXPECT_TRUE(window().isEnabled(g_flushStaticButton.controlId));
}

TEST_F(OptionCommands, LockingAndUnlockingTheParkingControls)
{
    const std::vector<WindowControl*> locked = {&parking_percentage, &CUSTOM_MAX_PARK, &MAX_FIT_FL,
                                                &INITIAL_LOAD_ONLY,  &PARK_FAKE,       &PARK_SOFT,
                                                &RT_PARKTRAFFIC_ONLY, &WEEK,           &g_flushStaticButton,
                                                &g_rereadButton};
    // The lock marks the parking as busy too, which is what makes a re-read wait.
    gf_lockParkingControls();
    EXPECT_TRUE(g_staticParkingBusy);
    for (const WindowControl* c : locked)
        EXPECT_FALSE(window().isEnabled(c->controlId)) << c->controlId;
    // MAX_LIVE is no parking control and must stay usable during the calculation.
    EXPECT_TRUE(window().isEnabled(MAX_LIVE.controlId));

    // With park traffic only on, its six controls stay off after the unlock.
    RT_PARKTRAFFIC_ONLY.value = true;
    // The option was set without a click, so the unlock itself has to look at it. Of the ten
    // locked controls four come back: CUSTOM_MAX_PARK, the park traffic only box and the two
    // buttons.
    gf_unlockParkingControls();
    for (const WindowControl* c : locked) {
        const bool parkOnly = c == &parking_percentage || c == &MAX_FIT_FL || c == &INITIAL_LOAD_ONLY ||
                              c == &PARK_FAKE || c == &PARK_SOFT || c == &WEEK;
        EXPECT_EQ(window().isEnabled(c->controlId), !parkOnly) << c->controlId;
    }
    EXPECT_EQ(window().text(parking_percentage.controlId), "");
}

TEST_F(OptionCommands, AnAccountWithoutTimeShiftGreysTheTimeControls)
{
    const std::vector<WindowControl*> timeControls = {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS,
                                                      &SIM_TIME, &KEEP_SIM_TIME_PAR};
    (void)window().takeInvalidations();
    gf_enableTimeShiftControls(false);
    for (const WindowControl* c : timeControls)
        EXPECT_FALSE(window().isEnabled(c->controlId)) << c->controlId;
    EXPECT_FALSE(g_mainWindow.timeShiftEnabled);
    // Five controls change, but the band is to be repainted just once.
    EXPECT_EQ(window().takeInvalidations(), (std::vector<Rect>{g_optionsBand}));
    // A click on a disabled box does nothing.
    const bool simTime = SIM_TIME.value;
    click(SIM_TIME.controlId);
    EXPECT_EQ(SIM_TIME.value, simTime);

    gf_enableTimeShiftControls(true);
    for (const WindowControl* c : timeControls)
        EXPECT_TRUE(window().isEnabled(c->controlId)) << c->controlId;
}

TEST_F(OptionCommands, UnblockWithoutABlockedCallsignOnlyHints)
{
    // No callsign is blocked and none was entered, so the click must not raise the flag for a
    // changed callsign.
    click(g_unblockButton.controlId);
    EXPECT_EQ(status(), "Nothing to block or unblock...");
    EXPECT_FALSE(g_blockedCallsignChanged);
}

TEST_F(OptionCommands, AnIdOfNoCheckBoxOrButtonOnlyRepaintsTheOptions)
{
    // The return value tells whether the id was left over: true for an edit's id or an unknown
    // one, false for a check box that was dealt with.
    EXPECT_TRUE(gf_onOptionCommand(window(), LATERAL_RANGE.controlId));
    EXPECT_TRUE(gf_onOptionCommand(window(), 1));
    EXPECT_FALSE(gf_onOptionCommand(window(), LOG.controlId));
}

// A pass that takes long (the parked-traffic query may take 20 s) holds the
// loop's data; the window's commands that need it hand their work over and
// return at once, and the next pass does it in the order given.
TEST_F(OptionCommands, CommandsDuringABusyPassAnswerAtOnceAndTheNextPassActs)
{
    SimAircraft parked;
    parked.objectId = 11;
    parked.simState = SimState::inSim;
    g_staticAircraft = {parked};
    LiveAircraft flying;
    flying.objectId = 21;
    flying.simState = SimState::inSim;
    g_liveAircraft = {flying};
    Airport eham;
    eham.code = "EHAM";
    eham.latitude = 52.3;
    eham.longitude = 4.76;
    g_airports = {eham};
    // The option and its tick are set together, so the click below switches the auto range on from
    // a known state.
    AUTO_RANGE.value = false;
    window().setChecked(AUTO_RANGE.controlId, false);

    // The pass: the traffic pass waits until the test lets it go.
    std::promise<void> letGo;
    // Shared, because the service is stored as a function object that must be copyable, which a
    // plain future is not.
    std::shared_future<void> released = letGo.get_future().share();
    std::promise<void> entered;
    RunServices services = gf_recordingServices(m_calls);
    services.trafficPass = [released, &entered] {
        entered.set_value();
        released.wait();
    };
    // The real time shift replaces the recorded one, so its effect on the loop's data can be seen.
    services.timeShift = gf_timeShift;
    ScopedRunServices scoped(std::move(services));
    g_simRunning = true;
    // Plays the main loop: the mutex is held for the whole pass, and the traffic pass inside it
    // blocks until letGo is set.
    std::thread loop([] {
        std::lock_guard lock(g_mainLoopPassMutex);
        gf_mainLoopPass();
    });
    // From here on the pass is known to be running with the mutex held. Without this wait the
    // commands could come before it.
    entered.get_future().wait();

    gf_clearRequestQueues();
    // Run on another thread, so a command that waits for the pass shows up as a timeout and does
    // not hang the test.
    auto commands = std::async(std::launch::async, [this] {
        click(NAV_LIGHTS_WHILE_PARKED.controlId);
        click(AUTO_RANGE.controlId);
        enter(TIME_SHIFT_MINS.controlId, "5");
        enter(DESTINATION.controlId, "eham");
    });
    const bool answered = commands.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // The pass is released and both threads are finished before the assertion. A failed ASSERT
    // leaves the function, and destroying a thread that was not joined would end the whole
    // program.
    letGo.set_value();
    loop.join();
    commands.wait();
    ASSERT_TRUE(answered) << "the window waited for the pass";
    // The answer to the user and the option's own value change at once; what needs the loop's data
    // waits.
    EXPECT_EQ(status(), "New destination: EHAM");
    EXPECT_EQ(TIME_SHIFT_MINS.value, 5);
    // Nothing of the loop's data was touched while the pass ran.
    EXPECT_EQ(m_calls.count("autoRange"), 0);
    EXPECT_EQ(g_liveAircraft.front().simState, SimState::inSim);
    EXPECT_FALSE(gf_firstParkAirport());
    {
        std::lock_guard lock(g_simConnectMutex);
        EXPECT_TRUE(g_clientEventQueue.empty());
    }

    // The next pass does it all, in the order of the commands.
    g_simRunning = false;
    {
        std::lock_guard lock(g_mainLoopPassMutex);
        gf_mainLoopPass();
    }
    {
        std::lock_guard lock(g_simConnectMutex);
        // One event, for the static. The live aircraft was never put at a stand, so the lights do
        // not concern it.
        ASSERT_EQ(g_clientEventQueue.size(), 1u);
        EXPECT_EQ(g_clientEventQueue.front().objectId, 11u);
    }
    EXPECT_EQ(m_calls.count("autoRange"), 1);
    EXPECT_EQ(g_liveAircraft.front().simState, SimState::removeRequested);
    ASSERT_TRUE(gf_firstParkAirport());
    EXPECT_EQ(gf_firstParkAirport()->code, "EHAM");

    // With no pass running a command acts at once.
    click(AUTO_RANGE.controlId);
    // The auto range was switched on during the busy pass, so the first click switches it off
    // without a call and the second switches it on again, which makes two calls in all.
    click(AUTO_RANGE.controlId);
    EXPECT_EQ(m_calls.count("autoRange"), 2);
    // The aircraft list, the removals and the time shift are globals, so they are put back for the
    // tests that follow.
    g_liveAircraft.clear();
    g_removalQueue.clear();
    gf_timeShift(0, true);
}

} // namespace
} // namespace jvt::test
