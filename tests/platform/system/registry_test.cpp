/*
 * Checks a registry that is read from text lines of the form key|name|data or key|name|type|data.
 * Most tests parse a literal text and query the result, where a status tells a missing key, a
 * missing value and a wrong type apart. Lines that cannot be read are skipped and reported by
 * number, and the lines around them still count. The last test goes through the file in the app
 * data folder and looks for the reports in the log.
 */
#include "platform/system/registry.h"

#include "frame/log/log.h"
#include "scoped_env.h"
#include "support/paths.h"

#include <gtest/gtest.h>

using jvt::platform::Registry;
using jvt::platform::RegistryStatus;
using jvt::platform::RegistryType;
using jvt::platform::RegistryView;

namespace {

// The keys are spelt with the long hive name; the tests also use HKLM, which names the same hive.
const char* const v5Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5";
const char* const v6Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v6";

} // namespace

TEST(Registry, ReadsStringValuesAsStoredWithoutRegardToCase)
{
    // The line ends are mixed on purpose: a CR before the LF must not end up in the data. Only the
    // first two bars separate fields here, so the line with Pipe gives the data a|b. An empty name
    // between two bars stands for the default value of the key. Two spellings of the key Other
    // lead to the same key.
    Registry registry = Registry::parse(
        "# the simulator's keys\r\n"
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5|SetupPath|C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\\r\n"
        "\r\n"
        "hklm\\software\\Other|Pipe|a|b\n"
        "HKLM\\SOFTWARE\\Other||default data\n");
    // The key differs from the stored one in case and has a backslash at its end; neither may
    // matter.
    auto read = registry.readString("hkey_local_machine\\software\\lockheed martin\\PREPAR3D V5\\", "setuppath");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value.data, "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\");
    EXPECT_EQ(registry.readString("HKLM\\SOFTWARE\\Other", "Pipe").value.data, "a|b");
    EXPECT_EQ(registry.readString("HKLM\\SOFTWARE\\Other", "").value.data, "default data");
}

TEST(Registry, MissingKeysValuesAndOtherTypesAreToldApart)
{
    // The same value name holds a string under one key and a number under the other. The last line
    // has no bar at all and makes a key without values.
    Registry registry = Registry::parse(std::string(v6Key) + "|SetupPath|D:\\P3D V6\\\n" +
                                        v5Key + "|SetupPath|REG_DWORD|5\n" +
                                        "HKLM\\SOFTWARE\\Empty Key\n");
    // The value exists, so the answer is WrongType and not ValueNotFound; readDword on the same
    // value succeeds.
    EXPECT_EQ(registry.readString(v5Key, "SetupPath").status, RegistryStatus::WrongType);
    auto number = registry.readDword(v5Key, "SetupPath");
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(number.value.number, 5u);
    EXPECT_EQ(registry.readString(v6Key, "InstallPath").status, RegistryStatus::ValueNotFound);
    EXPECT_EQ(registry.readString("HKLM\\SOFTWARE\\Lockheed Martin\\Prepar3D v4", "SetupPath").status,
              RegistryStatus::KeyNotFound);
    EXPECT_EQ(registry.readString("HKLM\\SOFTWARE\\Empty Key", "x").status, RegistryStatus::ValueNotFound);
    EXPECT_TRUE(registry.keyExists("HKLM\\SOFTWARE\\Empty Key"));
    // Parents of a listed key exist; a key that only begins like one does not.
    EXPECT_TRUE(registry.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin"));
    // The parent key was never listed itself. It exists through its child, but it does not take
    // over the child's values.
    EXPECT_EQ(registry.read("HKLM\\SOFTWARE\\Lockheed Martin", "SetupPath").status, RegistryStatus::ValueNotFound);
    // Keys match by whole names between backslashes: Lockheed is the beginning of Lockheed Martin,
    // but not a parent of it.
    EXPECT_FALSE(registry.keyExists("HKLM\\SOFTWARE\\Lockheed"));
    EXPECT_FALSE(registry.keyExists("HKEY_CURRENT_USER\\SOFTWARE\\Lockheed Martin"));
    // Without a hive in front a path names no key, even if the rest of it matches.
    EXPECT_FALSE(registry.keyExists("SOFTWARE\\Lockheed Martin"));
}

TEST(Registry, ThirtyTwoBitViewIsTheWow6432NodeBranch)
{
    // Only the WOW6432Node branch is filled, so a hit on v5Key shows that the view changed the
    // path: SOFTWARE\Lockheed Martin is looked up as SOFTWARE\WOW6432Node\Lockheed Martin.
    Registry registry = Registry::parse(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Lockheed Martin\\Prepar3D v5|SetupPath|C:\\P3D32\\\n");
    EXPECT_FALSE(registry.keyExists(v5Key, RegistryView::Bits64));
    // No view is given here, and the answer is that of the 64-bit view.
    EXPECT_EQ(registry.readString(v5Key, "SetupPath").status, RegistryStatus::KeyNotFound);
    EXPECT_TRUE(registry.keyExists(v5Key, RegistryView::Bits32));
    EXPECT_EQ(registry.readString(v5Key, "SetupPath", RegistryView::Bits32).value.data, "C:\\P3D32\\");
    // Spelt out, the branch is also seen from either view.
    EXPECT_TRUE(registry.keyExists("HKLM\\SOFTWARE\\WOW6432Node\\Lockheed Martin", RegistryView::Bits32));
}

TEST(Registry, MalformedLinesAreSkippedWithTheirReason)
{
    struct Case {
        const char* line;
        // A fragment that must occur in the message, not the whole message.
        const char* reason;
    };
    // The numbers are refused for range as well as for form: 0x100000000 is one more than the
    // largest 32-bit value, and -1 does not fit an unsigned 64-bit one. In 0A B the last byte
    // lacks a digit.
    const Case cases[] = {
        {"SOFTWARE\\Lockheed Martin\\Prepar3D v5|SetupPath|C:\\", "known hive"},
        {"HKLM\\SOFTWARE\\X|NameOnly", "without data"},
        {"HKLM\\SOFTWARE\\X|Number|REG_DWORD|twelve", "REG_DWORD"},
        {"HKLM\\SOFTWARE\\X|Number|REG_DWORD|0x100000000", "REG_DWORD"},
        {"HKLM\\SOFTWARE\\X|Number|REG_QWORD|-1", "REG_QWORD"},
        {"HKLM\\SOFTWARE\\X|Bytes|REG_BINARY|0A B", "REG_BINARY"},
        {"HKLM\\SOFTWARE\\X|Odd|REG_FOO|1", "unknown value type"},
        {"|SetupPath|C:\\", "known hive"},
    };
    for (const Case& c : cases) {
        // A new list for each case, so that the count below belongs to one line alone.
        std::vector<std::string> problems;
        Registry registry = Registry::parse(std::string("; comment\n") + c.line + "\n" + v6Key + "|SetupPath|E:\\\n",
                                            &problems);
        ASSERT_EQ(problems.size(), 1u) << c.line;
        // rfind with position 0 looks at the start of the text only, so this asks whether the
        // message begins with the line number.
        EXPECT_EQ(problems[0].rfind("line 2: ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.reason), std::string::npos) << problems[0];
        EXPECT_EQ(registry.readString(v6Key, "SetupPath").value.data, "E:\\") << c.line;
        // A refused line leaves no trace: not even its key is made, though the key part was
        // readable in several cases.
        EXPECT_FALSE(registry.keyExists("HKLM\\SOFTWARE\\X")) << c.line;
    }
}

TEST(Registry, TypedValuesAndByteOrderMark)
{
    std::vector<std::string> problems;
    // The three bytes in front are the UTF-8 byte order mark. If they were kept, the first key
    // would not start with a known hive and its line would be refused.
    Registry registry = Registry::parse("\xEF\xBB\xBFHKLM\\SOFTWARE\\X|Big|REG_QWORD|0xFFFFFFFFFFFFFFFF\n"
                                        "HKLM\\SOFTWARE\\X|Bytes|REG_BINARY|0a,ff 10\n"
                                        "HKLM\\SOFTWARE\\X|Expand|REG_EXPAND_SZ|%ProgramData%\\P3D\n"
                                        "HKLM\\SOFTWARE\\X|Later|first\n"
                                        "HKLM\\SOFTWARE\\X|Later|second\n",
                                        &problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(registry.read("HKLM\\SOFTWARE\\X", "Big").value.number, ~0ull);
    // The bytes may be separated by a comma or by a blank, and hex digits may be in lower case.
    EXPECT_EQ(registry.read("HKLM\\SOFTWARE\\X", "Bytes").value.data, std::string("\x0a\xff\x10"));
    auto expand = registry.read("HKLM\\SOFTWARE\\X", "Expand");
    EXPECT_EQ(expand.value.type, RegistryType::ExpandString);
    // An expandable string is a type of its own; readString does not take it for a plain string,
    // so callers have to use read for it.
    EXPECT_EQ(registry.readString("HKLM\\SOFTWARE\\X", "Expand").status, RegistryStatus::WrongType);
    // A value given twice is no problem: the later line replaces the earlier one.
    EXPECT_EQ(registry.readString("HKLM\\SOFTWARE\\X", "Later").value.data, "second");
}

TEST(Registry, LoadsFromTheAppDataFolderAndLogsSkippedLines)
{
    jvt::test::TempDir dir;
    // Points the app data folder at the temporary one, which is where gf_loadRegistry looks for
    // registry.txt.
    jvt::test::ScopedEnv env("QORV_APPDATA", dir.path().string());
    EXPECT_TRUE(jvt::platform::gf_loadRegistry().empty()); // no file: an empty registry

    jvt::test::writeFile(dir / "registry.txt", std::string(v5Key) + "|SetupPath|C:\\P3D\\\nbroken line|x|y\n");
    // The log has to be open before the load, as the skipped line is reported there and not
    // through a return value.
    jvt::gf_openLogAt((dir / "Log.txt").string());
    Registry registry = jvt::platform::gf_loadRegistry();
    jvt::gf_closeLog();
    EXPECT_EQ(registry.readString(v5Key, "SetupPath").value.data, "C:\\P3D\\");
    std::string log = jvt::test::readFile(dir / "Log.txt");
    EXPECT_NE(log.find("registry.txt, skipped line 2: the key does not start with a known hive"), std::string::npos)
        << log;

    // A registry.txt that is no file reads as an empty registry, with a line saying so.
    std::filesystem::remove(dir / "registry.txt");
    // A folder of that name exists but cannot be read as a file. Unlike a missing file this is
    // logged, while the result is an empty registry in both cases.
    std::filesystem::create_directory(dir / "registry.txt");
    jvt::gf_openLogAt((dir / "Log.txt").string());
    EXPECT_TRUE(jvt::platform::gf_loadRegistry().empty());
    jvt::gf_closeLog();
    log = jvt::test::readFile(dir / "Log.txt");
    EXPECT_NE(log.find("===> Cannot read the registry file " + (dir / "registry.txt").string()), std::string::npos)
        << log;
}
