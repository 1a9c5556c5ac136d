// Reading, conversion, clamping and the log line of single parameter objects.
#include "options_fixture.h"

#include "frame/parameters/parameter.h"
#include "platform/ui/headless_backend.h"
#include "window/main_window.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace jvt::test {
namespace {

// Adds the root element that the parameter paths start from, so tests pass only the inner
// elements. An empty string stands for a file without the key.
pugi::xml_document docWith(const std::string& elements)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(("<parameters>" + elements + "</parameters>").c_str()));
    return doc;
}

using ParameterTest = OptionsTest;

TEST(ParameterXPath, NamesTheKeyUnchanged)
{
    EXPECT_EQ(gf_parameterXPath("LATERAL_RANGE"), "/parameters/parameter[@name='LATERAL_RANGE']");
}

// Texts starting with y, T or 1 give true; n, 0, f, an empty text and a missing attribute give
// false.
TEST_F(ParameterTest, BoolTextsFollowTheFirstCharacter)
{
    struct Case { const char* element; bool expected; };
    const Case cases[] = {
        {R"(<parameter name="B" value="yes"/>)", true},  {R"(<parameter name="B" value="True"/>)", true},
        {R"(<parameter name="B" value="1"/>)", true},    {R"(<parameter name="B" value="no"/>)", false},
        {R"(<parameter name="B" value="0"/>)", false},   {R"(<parameter name="B" value="false"/>)", false},
        {R"(<parameter name="B" value=""/>)", false},    {R"(<parameter name="B"/>)", false},
    };
    for (const Case& c : cases) {
        // Starts from the opposite of the expected value, so a read that changes nothing is
        // noticed.
        BoolParameter b("B", !c.expected, 1, 0);
        EXPECT_TRUE(b.readFromXml(docWith(c.element))) << c.element;
        EXPECT_EQ(b.value, c.expected) << c.element;
    }
    // Without an element the read reports false and restores the default, replacing the value set
    // just before.
    BoolParameter missing("B", true, 1, 0);
    missing.value = false;
    EXPECT_FALSE(missing.readFromXml(docWith("")));
    EXPECT_TRUE(missing.value);
}

TEST_F(ParameterTest, IntTextsAreConvertedThenClamped)
{
    struct Case { const char* text; int min; int max; int expected; };
    // The number is read up to the first character that does not fit, with 0x for hexadecimal: "
    // 42abc" gives 42 and "0x10" gives 16. A text without a number counts as 0, and one that is
    // too large becomes 2147483647. Only then is the range applied, so "abc" ends at 2 and
    // "99999999999" at 100.
    const Case cases[] = {
        {"0x10", 0, 1000, 16},
        {" 42abc", 0, 1000, 42},
        {"abc", 2, 100, 2},             // 0, then clamped as LATERAL_RANGE
        {"99999999999", 2, 100, 100},   // saturates, then clamped
        {"99999999999", 0, 2147483647, 2147483647},
        {"-5", -1, 300, -1},            // MAX_LIVE
        {"50000", 2000, 45000, 45000},  // AIRPORT_HEIGHT
        {"-7", -100, 100, -7},
    };
    for (const Case& c : cases) {
        IntParameter p("N", c.min, c.min, c.max);
        const std::string element = std::string(R"(<parameter name="N" value=")") + c.text + "\"/>";
        EXPECT_TRUE(p.readFromXml(docWith(element), true)) << c.text;
        EXPECT_EQ(p.value, c.expected) << c.text;
    }
    // An element without a value attribute still counts as found: it reads as 0 and is clamped to
    // 2. The default 5 is used only when the element itself is missing, as in the next case.
    IntParameter missingAttr("N", 5, 2, 100);
    EXPECT_TRUE(missingAttr.readFromXml(docWith(R"(<parameter name="N"/>)"), true));
    EXPECT_EQ(missingAttr.value, 2);
    IntParameter missing("N", 5, 2, 100);
    missing.value = 50;
    EXPECT_FALSE(missing.readFromXml(docWith(""), true));
    EXPECT_EQ(missing.value, 5);
}

TEST_F(ParameterTest, FirstElementOfAKeyWins)
{
    // The duplicate key must not overwrite the first value, so 7 stays.
    IntParameter p("N", 0, 0, 100);
    p.readFromXml(docWith(R"(<parameter name="N" value="7"/><parameter name="N" value="9"/>)"), false);
    EXPECT_EQ(p.value, 7);
}

TEST_F(ParameterTest, LogLines)
{
    BoolParameter b("LOGB", true, 1, 0);
    IntParameter i("MAXL", -1, -1, 300);
    StringParameter s("DEST");
    StringParameter folder("lfolder3");
    b.logValue();
    i.logValue();
    s.logValue();
    // Reading a folder key writes no log line of its own.
    folder.readFolderFromXml(docWith(R"(<parameter name="lfolder3" value=""/>)"));
    StringParameter quiet("NOLOG");
    // A key that is missing from the file is still logged, with its default, here an empty text.
    quiet.readFromXml(docWith(""));
    IntParameter silent("SILENT", 3, 0, 9);
    // The second argument switches the log line off.
    silent.readFromXml(docWith(""), false);
    const std::string log = logText();
    // The line breaks on both sides make the search match a whole line, not a part of a longer
    // one.
    EXPECT_NE(log.find("\nLOGB=true\n"), std::string::npos);
    EXPECT_NE(log.find("\nMAXL=-1\n"), std::string::npos);
    EXPECT_NE(log.find("\nDEST=\n"), std::string::npos);
    EXPECT_NE(log.find("\nNOLOG=\n"), std::string::npos);
    EXPECT_EQ(log.find("lfolder3"), std::string::npos);
    EXPECT_EQ(log.find("SILENT"), std::string::npos);
}

TEST_F(ParameterTest, ElementWritersRefuseNodesWithoutChildren)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("parameters");
    EXPECT_TRUE(gf_addIntParameter(root, "A", -3));
    EXPECT_TRUE(gf_addBoolParameter(root, "B", false));
    EXPECT_TRUE(gf_addStringParameter(root, "C", "x y"));
    // A null node and a text node cannot hold child elements. The writers must report this with
    // false, so that callers can log the failure.
    EXPECT_FALSE(gf_addIntParameter(pugi::xml_node(), "D", 1));
    pugi::xml_document other;
    EXPECT_FALSE(gf_addIntParameter(other.append_child(pugi::node_pcdata), "E", 1));
    EXPECT_STREQ(root.find_child_by_attribute("name", "A").attribute("value").value(), "-3");
    EXPECT_STREQ(root.find_child_by_attribute("name", "B").attribute("value").value(), "false");
    EXPECT_STREQ(root.find_child_by_attribute("name", "C").attribute("value").value(), "x y");
    // name before value
    EXPECT_STREQ(root.first_child().first_attribute().name(), "name");
}

// addToXml stores the default, not the current value, and brings the object back to it: 77 is
// given up and 40 is written.
TEST_F(ParameterTest, AddToXmlWritesTheDefaultAndResetsTheValue)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("parameters");
    IntParameter p("N", 40, 2, 100);
    p.value = 77;
    p.addToXml(root);
    EXPECT_EQ(p.value, 40);
    EXPECT_STREQ(root.first_child().attribute("value").value(), "40");

    IntParameter failing("F", 4, 1, 9);
    failing.value = 8;
    failing.addToXml(pugi::xml_node());
    // The value is reset even though nothing could be written. The log line names the old 8, so
    // the message has to use the value from before the reset.
    EXPECT_EQ(failing.value, 4);
    EXPECT_EQ(countInLog("===> adding init xml parameter F with 8 failed!"), 1);
}

TEST_F(ParameterTest, ControlsAreCreatedWhereAndHowTheWindowExpects)
{
    using namespace jvt::platform::ui;
    BoolParameter check("CHK", true, 40001, 100);
    PushButton button("Flush static", 40002, 120);
    IntEditParameter number("NUM", 7, 0, 9, 40003, 140);
    StringEditParameter text("TXT", "", 40004, 160);
    // The handler only holds pointers, and window.create calls onCreate, so they must be set
    // before the window is created.
    struct Handler : WindowHandler {
        BoolParameter* c; PushButton* b; IntEditParameter* n; StringEditParameter* t;
        void onCreate(Window& w) override
        {
            c->createWindow(w, 10);
            b->createWindow(w, 20, 80);
            n->createEdit(w, 30, 40);
            t->createEdit(w, 40, 60);
        }
        void onPaint(Window&, Painter&) override {}
    } handler;
    handler.c = &check; handler.b = &button; handler.n = &number; handler.t = &text;
    HeadlessWindow window;
    ASSERT_TRUE(window.create(WindowSpec{"t"}, handler));

    const auto c = window.control(check.controlId);
    ASSERT_TRUE(c);
    // The box is 12 by 12 and sits 2 below the parameter's y: x 10 to 22, y 102 to 114.
    EXPECT_EQ(c->rect, (Rect{10, 102, 22, 114}));
    EXPECT_TRUE(c->enabled);
    EXPECT_TRUE(c->checked);
    const auto b = window.control(button.controlId);
    ASSERT_TRUE(b);
    // Width 80 comes from the call and the height is 20: x 20 to 100, y 120 to 140.
    EXPECT_EQ(b->rect, (Rect{20, 120, 100, 140}));
    EXPECT_FALSE(b->enabled);
    EXPECT_EQ(b->text, "Flush static");
    const auto n = window.control(number.controlId);
    ASSERT_TRUE(n);
    // Width 40 comes from the call and the height is 16: x 30 to 70, y 140 to 156.
    EXPECT_EQ(n->rect, (Rect{30, 140, 70, 156}));
    EXPECT_FALSE(n->enabled);
    // A new edit field is empty and disabled although the value is 7. The text appears only with
    // showValue, and input only after enable.
    EXPECT_EQ(n->text, "");

    number.value = 5;
    number.showValue();
    text.setValue("EGLL");
    text.showValue();
    number.enable();
    check.value = false;
    check.showValue();
    EXPECT_EQ(window.text(number.controlId), "5");
    EXPECT_EQ(window.text(text.controlId), "EGLL");
    EXPECT_TRUE(window.isEnabled(number.controlId));
    EXPECT_FALSE(window.isChecked(check.controlId));

    // without a window the control calls do nothing
    gf_setParameterWindow(nullptr);
    // Must return quietly: with no window set there is no control to write to.
    number.showValue();
    EXPECT_FALSE(number.hasWindow());
}

// Every kind's showValue writes its control and repaints the options band;
// the decimal edit writes its hours as the window shows numbers ("24", "3.1").
TEST_F(ParameterTest, ShowValueWritesTheControlAndRepaintsTheOptionsBand)
{
    using namespace jvt::platform::ui;
    BoolParameter check("CHK", true, 40011, 100);
    IntEditParameter number("NUM", 7, -5, 9, 40012, 140);
    FloatEditParameter hours("HOURS", 24.0f, 0.5f, 24.0f, 40013, 160);
    StringEditParameter text("TXT", "", 40014, 180);
    // The controls are created inside onCreate, so the parameters have to be assigned before
    // window.create.
    struct Handler : WindowHandler {
        BoolParameter* c; IntEditParameter* n; FloatEditParameter* f; StringEditParameter* t;
        void onCreate(Window& w) override
        {
            c->createWindow(w, 10);
            n->createEdit(w, 30, 40);
            f->createEdit(w, 50, 24);
            t->createEdit(w, 70, 60);
        }
        void onPaint(Window&, Painter&) override {}
    } handler;
    handler.c = &check; handler.n = &number; handler.f = &hours; handler.t = &text;
    HeadlessWindow window;
    ASSERT_TRUE(window.create(WindowSpec{"t"}, handler));
    // Creating the window causes repaints of its own. They are processed and thrown away here, so
    // that the first check below sees only the repaint of its own showValue.
    window.pump();
    (void)window.takeInvalidations();

    // Expects exactly one invalidated rectangle, the options band; a second repaint or a different
    // area fails. Taking the list also empties it for the next call. An empty expected text skips
    // the comparison, which the check box uses because its state is tested separately.
    const auto shows = [&](const std::function<void()>& show, ControlId id, const std::string& expected) {
        show();
        EXPECT_EQ(window.takeInvalidations(), (std::vector<Rect>{g_optionsBand})) << expected;
        if (!expected.empty()) {
            EXPECT_EQ(window.text(id), expected);
        }
    };
    check.value = false;
    shows([&] { check.showValue(); }, check.controlId, "");
    EXPECT_FALSE(window.isChecked(check.controlId));
    number.value = -3;
    shows([&] { number.showValue(); }, number.controlId, "-3");
    text.setValue("EDDL");
    shows([&] { text.showValue(); }, text.controlId, "EDDL");
    // One decimal place, rounded, and none when it would be zero: 3.14 gives "3.1", 2.75 gives
    // "2.8" and 24.0 gives "24".
    const std::pair<float, std::string> hourTexts[] = {
        {24.0f, "24"}, {3.0f, "3"}, {8.5f, "8.5"}, {0.5f, "0.5"}, {3.14f, "3.1"}, {2.75f, "2.8"}};
    for (const auto& [value, expected] : hourTexts) {
        hours.value = value;
        shows([&] { hours.showValue(); }, hours.controlId, expected);
    }
}

// The parameter window is held while a thread uses it: clearing it waits
// until that use is over, so a window never goes away under a caller.
TEST_F(ParameterTest, ClearingTheParameterWindowWaitsForAThreadThatUsesIt)
{
    platform::ui::HeadlessWindow window;
    gf_setParameterWindow(&window);
    // The two promises fix the order without guessing at times: inside tells that the window is in
    // use, and carryOn lets that use end.
    std::promise<void> inside;
    std::promise<void> carryOn;
    std::shared_future<void> carryOnSignal = carryOn.get_future().share();
    std::atomic<bool> cleared{false};
    // Starts as true, so the test also fails if the callback never runs. A plain bool is enough,
    // since it is read only after the thread has been joined.
    bool clearedWhileUsed = true;
    std::thread user([&] {
        gf_withParameterWindow([&](platform::ui::Window&) {
            inside.set_value();
            carryOnSignal.wait();
            clearedWhileUsed = cleared;
        });
    });
    // Without this wait the clearing could run before the thread holds the window, and there would
    // be nothing to wait for.
    inside.get_future().wait();
    // launch::async is needed: a deferred task would not start until get, and wait_for would
    // report deferred instead of timeout.
    std::future<void> clearing = std::async(std::launch::async, [&] {
        gf_setParameterWindow(nullptr);
        cleared = true;
    });
    // The clearing must still be blocked after 100 ms; had it returned, the future would be ready.
    EXPECT_EQ(clearing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // The release must come before join and get, as both wait for the callback to finish.
    carryOn.set_value();
    user.join();
    clearing.get();
    EXPECT_FALSE(clearedWhileUsed);
    EXPECT_TRUE(cleared);
    // With no window set the callback is not called and the function reports false.
    EXPECT_FALSE(gf_withParameterWindow([](platform::ui::Window&) { ADD_FAILURE() << "no window is set"; }));
}

} // namespace
} // namespace jvt::test
