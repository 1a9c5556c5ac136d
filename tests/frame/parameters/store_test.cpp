// parameters.xml: load, write-back, savers, the check box toggle and
// concurrent saves.
#include "options_fixture.h"

#include "frame/parameters/parameter_store.h"
#include "platform/ui/headless_backend.h"

#include <thread>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;
using namespace jvt::platform::ui;

// The stored keys in list order, folder keys left out.
std::vector<std::string> expectedKeys()
{
    // The five lists are walked in the order the load writes a new file: check boxes, hidden
    // integers, integer edits, strings, string edits. A test can therefore compare keys position
    // by position, and swapping two loops here would break that comparison.
    const ParameterLists& l = gf_parameterLists();
    std::vector<std::string> keys;
    for (auto* p : l.checkBoxes) keys.push_back(p->name);
    for (auto* p : l.hiddenInts) keys.push_back(p->name);
    for (auto* p : l.intEdits) keys.push_back(p->name);
    // Folder keys are optional: the load does not add them when they are absent, so counting them
    // here would make the expected list too long.
    for (auto* p : l.strings)
        if (!gf_isFolderKey(p->name)) keys.push_back(p->name);
    for (auto* p : l.stringEdits) keys.push_back(p->name);
    return keys;
}

// A window with every stored option's control, whose command handler tries
// each check box as the main window does.
class OptionsWindow : public WindowHandler {
public:
    // The controls must exist before a load if a test wants to see the loaded values on them, so
    // creating the window comes before gf_readParameters in such tests.
    void onCreate(Window& window) override
    {
        const ParameterLists& l = gf_parameterLists();
        for (auto* p : l.checkBoxes) p->createWindow(window, 10);
        for (auto* p : l.intEdits) p->createEdit(window, 100, 40);
        for (auto* p : l.stringEdits) p->createEdit(window, 200, 80);
    }
    void onPaint(Window&, Painter&) override {}
    // gf_toggleCheckBox returns true only for the option whose control the id belongs to, so the
    // loop stops at the first match and an id of no check box falls through without effect.
    void onCommand(Window& window, ControlId id) override
    {
        for (auto* p : gf_parameterLists().checkBoxes)
            if (gf_toggleCheckBox(window, id, *p)) return;
    }
};

class StoreTest : public OptionsTest {
protected:
    // A failed ASSERT_TRUE returns from this helper alone, not from the test that called it; the
    // test then goes on and its own checks on the controls fail.
    void openWindow()
    {
        ASSERT_TRUE(m_window.create(WindowSpec{"QORV_P3D"}, m_handler));
    }
    HeadlessWindow m_window;
    OptionsWindow m_handler;
};

TEST_F(StoreTest, NoFileWritesEveryKeyWithItsDefaultInListOrder)
{
    openWindow();
    // Both values are moved away from their defaults (true and 40), so the later checks prove that
    // the load put the defaults back rather than left the variables alone.
    LOG.value = false;
    LATERAL_RANGE.value = 77;
    gf_readParameters(gf_parameterLists());

    const auto pairs = storedPairs();
    const auto keys = expectedKeys();
    // Both sizes are asserted before the loop because it indexes pairs with the positions of keys;
    // a shorter file would otherwise be read past its end.
    ASSERT_EQ(pairs.size(), 46u);
    ASSERT_EQ(keys.size(), 46u);
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(pairs[i].first, keys[i]);
    EXPECT_EQ(storedValue("LOG"), "true");
    EXPECT_EQ(storedValue("SIM_TIME"), "false");
    EXPECT_EQ(storedValue("MAX_LIVE"), "-1");
    EXPECT_EQ(storedValue("AIRPORT_HEIGHT"), "18000");
    // The program version has an empty default, which the version step later takes as the sign of
    // a first run.
    EXPECT_EQ(storedValue("PROGRAM_VERSION"), "");
    EXPECT_TRUE(LOG.value);
    EXPECT_EQ(LATERAL_RANGE.value, 40);
    // the controls show the defaults
    EXPECT_TRUE(m_window.isChecked(LOG.controlId));
    EXPECT_FALSE(m_window.isChecked(SIM_TIME.controlId));
    EXPECT_EQ(m_window.text(LATERAL_RANGE.controlId), "40");
    EXPECT_EQ(countInLog(" not found, default values taken:"), 1);
    // The load also logs the options as KEY=value lines; the newlines on both sides make sure that
    // the whole line matches and not the tail of a longer key.
    EXPECT_NE(logText().find("\nLOG=true\n"), std::string::npos);
}

TEST_F(StoreTest, MissingKeysAreAppendedAfterTheStoredOnes)
{
    // One known and one unknown key are stored. LOG is among the 46 options, so the load adds 45
    // more and the file ends with 45 + 2 = 47 entries.
    writeParams("\t<parameter name=\"LOG\" value=\"false\" />\n"
                "\t<parameter name=\"UNKNOWN_KEY\" value=\"kept\" />\n");
    gf_readParameters(gf_parameterLists());
    EXPECT_FALSE(LOG.value);
    const auto pairs = storedPairs();
    ASSERT_EQ(pairs.size(), 47u);
    EXPECT_EQ(pairs[0], std::make_pair(std::string("LOG"), std::string("false")));
    EXPECT_EQ(pairs[1].first, "UNKNOWN_KEY");
    // Stored entries keep their place and the missing ones follow in list order, so the first one
    // added is SIM_TIME, the check box key after LOG, and the last is BLOCK_CALLSIGN.
    EXPECT_EQ(pairs[2].first, "SIM_TIME");
    EXPECT_EQ(pairs.back().first, "BLOCK_CALLSIGN");
    EXPECT_EQ(countInLog(fmt::format("from \"{}\"", paramsFile().string())), 1);
}

TEST_F(StoreTest, OutOfRangeNumbersAreClampedAndWrittenBack)
{
    // One input for each outcome: below the range (-5 becomes -1), above it (50000 becomes 45000,
    // 9 becomes 6), no number at all, and a hexadecimal number that is accepted.
    writeParams("<parameter name=\"MAX_LIVE\" value=\"-5\"/>"
                "<parameter name=\"AIRPORT_HEIGHT\" value=\"50000\"/>"
                "<parameter name=\"LATERAL_RANGE\" value=\"abc\"/>"
                "<parameter name=\"MATCHING_DEPTH\" value=\"0x3\"/>"
                "<parameter name=\"P3D_VERSION\" value=\"9\"/>");
    gf_readParameters(gf_parameterLists());
    EXPECT_EQ(MAX_LIVE.value, -1);
    EXPECT_EQ(AIRPORT_HEIGHT.value, 45000);
    // Text that is no number ends at the lower limit 2 and not at the default 40; the default is
    // taken for a missing key, not for an unreadable value.
    EXPECT_EQ(LATERAL_RANGE.value, 2);
    EXPECT_EQ(MATCHING_DEPTH.value, 3);
    EXPECT_EQ(P3D_VERSION.value, 6);
    EXPECT_EQ(storedValue("MAX_LIVE"), "-1");
    EXPECT_EQ(storedValue("AIRPORT_HEIGHT"), "45000");
    EXPECT_EQ(storedValue("LATERAL_RANGE"), "2");
    EXPECT_EQ(storedValue("MATCHING_DEPTH"), "0x3");   // in range: left as written
    EXPECT_EQ(storedValue("P3D_VERSION"), "6");
}

TEST_F(StoreTest, FolderKeysAreOptionalAndEmptyOnesRemoved)
{
    // An empty folder entry and a filled one are stored, while lfolder0 is absent, which gives the
    // three cases: removed, kept, and not added.
    writeParams("<parameter name=\"lfolder2\" value=\"\"/>"
                "<parameter name=\"afolder1\" value=\"D:\\Scenery\"/>");
    gf_readParameters(gf_parameterLists());
    EXPECT_EQ(countInLog("Parameter lfolder2 removed"), 1);
    EXPECT_EQ(storedValue("lfolder2"), "<missing>");
    EXPECT_EQ(storedValue("afolder1"), "D:\\Scenery");
    EXPECT_EQ(afolder1.value(), "D:\\Scenery");
    EXPECT_EQ(storedValue("lfolder0"), "<missing>");   // never added
    EXPECT_NE(logText().find("\nafolder1=D:\\Scenery\n"), std::string::npos);

    // The second load finds lfolder2 already gone from the file, so the count of removal lines
    // stays at 1. It would become 2 if the removal had not been written back.
    gf_readParameters(gf_parameterLists());
    EXPECT_EQ(countInLog("Parameter lfolder2 removed"), 1);
}

TEST_F(StoreTest, BrokenFileIsKeptBesideThenDefaultsTaken)
{
    // The last closing tag lacks its final bracket, which makes the whole file unreadable. LOG is
    // stored as false, so a true value after the load shows that nothing was taken from the
    // readable part.
    const std::string broken = "<parameters><parameter name=\"LOG\" value=\"false\"></parameters";
    writeFile(paramsFile(), broken);
    gf_readParameters(gf_parameterLists());

    EXPECT_TRUE(LOG.value);
    EXPECT_EQ(storedPairs().size(), 46u);
    std::vector<fs::path> copies;
    // The copy is found by the start of its name, so the test does not depend on what the store
    // appends after it.
    for (const auto& e : fs::directory_iterator(g_appDataFolder))
        if (e.path().filename().string().starts_with("parameters.xml.broken")) copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readFile(copies[0]), broken);
    const std::string log = logText();
    EXPECT_NE(log.find(fmt::format("===> \"{}\" could not be read: ", paramsFile().string())),
              std::string::npos);
    EXPECT_NE(log.find("Start-end tags mismatch"), std::string::npos);
    // Once the broken file is set aside the load continues as if there were none, which is why the
    // line for a missing file appears too.
    EXPECT_EQ(countInLog(" not found, default values taken:"), 1);
}

// Deeply nested elements that are no options made every save write bytes in
// the square of the depth; they are left out (and kept in the copy), so a
// save writes the options alone.
TEST_F(StoreTest, WhatIsNoOptionIsLeftOutAndKeptInTheCopy)
{
    // Each level adds three bytes to open and four to close, so the nesting alone is 200000 * 7 =
    // 1.4 million bytes without any indentation.
    const int depth = 200000;
    std::string nested;
    for (int i = 0; i < depth; ++i) nested += "<x>";
    for (int i = 0; i < depth; ++i) nested += "</x>";
    // The options stand on both sides of the nesting, and a child element, loose text and a second
    // root are added, so each kind of foreign content is met in one load.
    const std::string text = "<parameters><parameter name=\"LOG\" value=\"false\"><note/></parameter>" + nested +
                             "<parameter name=\"MAX_LIVE\" value=\"77\"/>text</parameters><other/>";
    writeFile(paramsFile(), text);
    gf_readParameters(gf_parameterLists());
    EXPECT_FALSE(LOG.value);
    EXPECT_EQ(MAX_LIVE.value, 77);
    // The save after the load works on the file that the load wrote, which must already be free of
    // the foreign elements.
    MAX_LIVE.value = 78;
    gf_saveIntParameter(MAX_LIVE);

    // The limit leaves ample room for 46 short entries and is far below the 1.4 million bytes of
    // the input.
    EXPECT_LT(fs::file_size(paramsFile()), 8000u);
    const std::string saved = readFile(paramsFile());
    // An XML declaration begins with a question mark after the bracket, so it cannot be mistaken
    // for one of the nested elements.
    EXPECT_EQ(saved.find("<x"), std::string::npos);
    EXPECT_EQ(saved.find("<other"), std::string::npos);
    EXPECT_EQ(saved.find("<note"), std::string::npos);
    EXPECT_EQ(storedPairs().size(), 46u);
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(g_appDataFolder))
        if (e.path().filename().string().starts_with("parameters.xml.broken")) copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);   // the first load only: the saves meet a clean file
    EXPECT_EQ(readFile(copies[0]), text);
    EXPECT_EQ(countInLog("holds more than the options: the rest is left out"), 1);
}

TEST_F(StoreTest, AFolderInPlaceOfTheFileIsNamed)
{
    // A folder is created under the file's own path, so the path exists but cannot be read as a
    // file.
    fs::create_directories(paramsFile());
    gf_readParameters(gf_parameterLists());
    EXPECT_EQ(countInLog(fmt::format("\"{}\" could not be read: it is a folder, not a file", paramsFile().string())),
              1);
    // The cause must be named as a folder; a message about a failed allocation would mislead
    // whoever reads the log.
    EXPECT_EQ(logText().find("allocate"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(paramsFile()));   // left as it is
}

TEST_F(StoreTest, SaversWriteThroughAtOnce)
{
    gf_readParameters(gf_parameterLists());
    // A saver takes the value the option holds at the time of the call, so the value is set first
    // and the saver called after it.
    MAX_LIVE.value = 120;
    gf_saveIntParameter(MAX_LIVE);
    DESTINATION.setValue("EGLL");
    gf_saveStringParameter(DESTINATION);
    ALWAYS_ON_TOP.value = true;
    gf_saveBoolParameter(ALWAYS_ON_TOP);
    EXPECT_EQ(storedValue("MAX_LIVE"), "120");
    EXPECT_EQ(storedValue("DESTINATION"), "EGLL");
    EXPECT_EQ(storedValue("ALWAYS_ON_TOP"), "true");
    // The keys are already in the file after the load, so three saves change values in place and
    // the count stays at 46.
    EXPECT_EQ(storedPairs().size(), 46u);
    EXPECT_NE(logText().find("\nMAX_LIVE=120\n"), std::string::npos);
    // No file with the .saving suffix may stay beside the parameters when a save has finished.
    EXPECT_FALSE(fs::exists(paramsFile().string() + ".saving"));
}

TEST_F(StoreTest, SaverWithoutFileMakesAOneKeyFile)
{
    // Without a load before it the saver writes its own key alone; filling in the other 45 is the
    // work of gf_readParameters.
    MAX_LIVE.value = 12;
    gf_saveIntParameter(MAX_LIVE);
    const auto pairs = storedPairs();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], std::make_pair(std::string("MAX_LIVE"), std::string("12")));
}

TEST_F(StoreTest, SaverRestoresAMissingValueAttribute)
{
    // The entry exists but has no value attribute, so the saver has to add the attribute rather
    // than replace its text.
    writeParams("<parameter name=\"WEEK\"/>");
    WEEK.value = true;
    gf_saveBoolParameter(WEEK);
    EXPECT_EQ(storedValue("WEEK"), "true");
}

TEST_F(StoreTest, CheckBoxClickSavesAtOnce)
{
    // The window is opened before the load so that the load can set the check box, and the assert
    // then confirms the starting state that the first click turns off.
    openWindow();
    gf_readParameters(gf_parameterLists());
    ASSERT_TRUE(m_window.isChecked(LOG.controlId));

    // The click takes the whole path: pump delivers the command to OptionsWindow::onCommand, which
    // finds the option, and gf_toggleCheckBox changes value, control and file together.
    m_window.click(LOG.controlId);
    m_window.pump();
    EXPECT_FALSE(LOG.value);
    EXPECT_FALSE(m_window.isChecked(LOG.controlId));
    EXPECT_EQ(storedValue("LOG"), "false");

    m_window.click(LOG.controlId);
    m_window.pump();
    EXPECT_TRUE(LOG.value);
    EXPECT_EQ(storedValue("LOG"), "true");
}

TEST_F(StoreTest, ToggleWithAnotherIdChangesNothing)
{
    openWindow();
    gf_readParameters(gf_parameterLists());
    // The id belongs to WEEK but the option passed is LOG, so the call must return false and leave
    // both the value and the file alone.
    EXPECT_FALSE(gf_toggleCheckBox(m_window, WEEK.controlId, LOG));
    EXPECT_TRUE(LOG.value);
    EXPECT_EQ(storedValue("LOG"), "true");
    // only the low 16 bits of a command count
    EXPECT_TRUE(gf_toggleCheckBox(m_window, 0x10000u | LOG.controlId, LOG));
    EXPECT_FALSE(LOG.value);
}

TEST_F(StoreTest, ConcurrentSavesLoseNoChange)
{
    // The load puts all keys in the file first, so the threads only change existing entries and
    // the final count must still be 46.
    gf_readParameters(gf_parameterLists());
    constexpr int rounds = 60;
    // The lambdas can use rounds without capturing it because it is a compile-time constant read
    // by value.
    std::thread a([] {
        for (int i = 1; i <= rounds; ++i) {
            MAIN_WINDOW_X.value = i;
            gf_saveIntParameter(MAIN_WINDOW_X);
        }
    });
    // The threads save different keys into one file. If a save wrote back content taken before the
    // other thread's save, the other key would fall back to an older value.
    std::thread b([] {
        for (int i = 1; i <= rounds; ++i) {
            // The last round stores 60 % 60 = 0, which is what the check after the joins expects,
            // not 59 or 60.
            TIME_SHIFT_MINS.value = i % 60;
            gf_saveIntParameter(TIME_SHIFT_MINS);
            BLOCK_CALLSIGN.setValue(fmt::format("KLM{}", i));
            gf_saveStringParameter(BLOCK_CALLSIGN);
        }
    });
    // Both threads must have ended before the file is read, since the expected values are those of
    // the last round.
    a.join();
    b.join();
    EXPECT_EQ(storedValue("MAIN_WINDOW_X"), fmt::format("{}", rounds));
    EXPECT_EQ(storedValue("TIME_SHIFT_MINS"), fmt::format("{}", rounds % 60));
    EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), fmt::format("KLM{}", rounds));
    EXPECT_EQ(storedPairs().size(), 46u);
}

} // namespace
} // namespace jvt::test
