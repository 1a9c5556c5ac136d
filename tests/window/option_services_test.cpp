// Writing option values into the window's edits from other threads: the
// repaint that goes with it and the hold on the window against its release.
#include "window_test_support.h"

#include "window/option_services.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace jvt::test {
namespace {

using OptionServicesTest = WindowTest;

TEST_F(OptionServicesTest, ParkControlsShowTheirValuesOrEmptyEditsAndRepaint)
{
    HeadlessWindow& window = openWindow();
    (void)window.takeInvalidations();
    // Values unlike the emptied edits expected further down, so both directions of the switch can
    // be seen.
    parking_percentage.value = 30;
    MAX_FIT_FL.value = 8.5f;
    RT_PARKTRAFFIC_ONLY.value = false;
    gf_enableParkControls();
    EXPECT_EQ(window.text(parking_percentage.controlId), "30");
    EXPECT_EQ(window.text(MAX_FIT_FL.controlId), "8.5");
    EXPECT_TRUE(window.isEnabled(MAX_FIT_FL.controlId));
    for (const Rect& r : window.takeInvalidations())
        EXPECT_EQ(r, g_optionsBand);

    // With this option on, the same call empties the two edits and disables the MAX_FIT_FL one.
    RT_PARKTRAFFIC_ONLY.value = true;
    gf_enableParkControls();
    EXPECT_EQ(window.text(parking_percentage.controlId), "");
    EXPECT_EQ(window.text(MAX_FIT_FL.controlId), "");
    EXPECT_FALSE(window.isEnabled(MAX_FIT_FL.controlId));
    // The options are global, so the defaults are put back for later tests.
    MAX_FIT_FL.value = MAX_FIT_FL.defaultValue;
    parking_percentage.value = parking_percentage.defaultValue;
}

TEST_F(OptionServicesTest, ShowingATextOptionRepaintsTheOptionsBandAndClearingAnEditDoesNot)
{
    HeadlessWindow& window = openWindow();
    (void)window.takeInvalidations();
    DESTINATION.setValue("EDDL");
    gf_showStringValue(DESTINATION);
    EXPECT_EQ(window.text(DESTINATION.controlId), "EDDL");
    // Comparing the whole list demands exactly one repaint, of the options band and nothing else.
    EXPECT_EQ(window.takeInvalidations(), (std::vector<Rect>{g_optionsBand}));

    gf_clearEdit(DESTINATION.controlId);
    EXPECT_EQ(window.text(DESTINATION.controlId), "");
    EXPECT_TRUE(window.takeInvalidations().empty());
    DESTINATION.setValue("");
}

// A headless window whose edits, once armed, hold the writing thread inside
// setText until the test lets it go on.
class HoldingWindow : public HeadlessWindow {
public:
    void setText(platform::ui::ControlId id, const std::string& text) override
    {
        // The exchange disarms in the same step, so only one write is held; a second set_value on
        // the promise would throw.
        if (armed.exchange(false)) {
            inside.set_value();
            carryOn.wait();
            // Sampled while the writer is still inside setText: true would mean that release() had
            // returned too early.
            releasedWhileUsed = released.load();
        }
        HeadlessWindow::setText(id, text);
    }
    std::atomic<bool> armed{false};
    std::atomic<bool> released{false};
    // Starts as true so that the test fails if no write was ever held.
    bool releasedWhileUsed = true;
    std::promise<void> inside;
    std::shared_future<void> carryOn;
};

TEST_F(OptionServicesTest, ReleasingTheWindowWaitsForAnEditBeingCleared)
{
    auto holding = std::make_unique<HoldingWindow>();
    HoldingWindow& window = *holding;
    ASSERT_TRUE(g_mainWindow.create(window));
    window.pump();
    std::promise<void> carryOn;
    window.carryOn = carryOn.get_future().share();
    std::future<void> inside = window.inside.get_future();
    // Armed only after creation and with carryOn in place, so that writes made while opening are
    // not held.
    window.armed = true;

    std::thread clearer([] { gf_clearEdit(MAX_FIT_FL.controlId); });
    // The release must not start before the writer is inside setText.
    inside.wait();
    // Needs a thread of its own, because release() is expected to block until the writer is done.
    std::future<void> releasing = std::async(std::launch::async, [&window] {
        g_mainWindow.release();
        window.released = true;
    });
    // Still waiting after 100 ms shows that the held edit keeps the window from being released.
    EXPECT_EQ(releasing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    carryOn.set_value();
    // Joining first makes it safe to read releasedWhileUsed, which is not atomic.
    clearer.join();
    releasing.get();
    EXPECT_FALSE(window.releasedWhileUsed);
    EXPECT_EQ(window.text(MAX_FIT_FL.controlId), "");

    // Released: the edit writers reach no window any more.
    MAX_FIT_FL.showValue();
    EXPECT_EQ(window.text(MAX_FIT_FL.controlId), "");
    // The fixture takes over ownership, so the window outlives the test body.
    m_window = std::move(holding);
}

} // namespace
} // namespace jvt::test
