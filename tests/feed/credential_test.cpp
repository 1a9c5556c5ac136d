/*
 * Checks how the license is found in two possible files, one under application data (A) and one in
 * the program folder (B), and which error code comes out when that fails. Each case writes the
 * files, runs the search through one helper and then looks at the global license and the log.
 * Throughout, neither the error message nor the log may contain a key.
 */
#include "feed/credential.h"

#include "feed_fixture.h"
#include "frame/log/exceptions.h"

#include <gtest/gtest.h>

#include <optional>

namespace jvt {
namespace {

constexpr const char* lf_keyA = "a1b2c3d4-secret-key-of-app";
constexpr const char* lf_keyB = "e5f6a7b8-secret-key-of-prog";

class Credential : public test::FeedTest {
protected:
    std::filesystem::path fileA() const { return appDataRoot() / "InsideSystems" / "RealTraffic.lic"; }
    void writeA(const std::string& text)
    {
        // The folder has to be created before each write, because the test over the choices
        // deletes it between cases.
        std::filesystem::create_directories(fileA().parent_path());
        test::writeFile(fileA(), text);
    }
    void writeB(const std::string& text) { test::writeFile(programDir() / "RealTraffic.lic", text); }
    // The key is pasted in unescaped, so it must not contain quotes or backslashes.
    static std::string lic(const std::string& key) { return R"({"License":")" + key + R"(","Name":"x"})"; }

    // The error code thrown, or nullopt; the message is checked for secrets.
    std::optional<int> find(std::string* message = nullptr)
    {
        try {
            gf_findRealTrafficLicense();
            return std::nullopt;
        } catch (const UserErrorException& e) {
            const std::string text = e.what();
            if (message) *message = text;
            // The bare token stands for file content that is no JSON at all; it must not be quoted
            // back in the message either.
            for (const char* key : {lf_keyA, lf_keyB, "bare-token-1234567890"})
                EXPECT_EQ(text.find(key), std::string::npos) << text;
            // The message has to start with the numeric code and a colon; without a leading number
            // stoi throws and the test fails.
            return std::stoi(text.substr(0, text.find(':')));
        }
    }
    void expectNoSecretInLog()
    {
        const std::string log = logText();
        for (const char* key : {lf_keyA, lf_keyB, "bare-token-1234567890"})
            EXPECT_EQ(log.find(key), std::string::npos) << log;
    }
};

TEST_F(Credential, OnlyProgramFile)
{
    writeB(lic(lf_keyB) + "\r\n");
    EXPECT_EQ(find(), std::nullopt);
    EXPECT_EQ(g_rtLicense, lf_keyB);
    EXPECT_TRUE(logHas("Your RealTraffic license was taken from \"RealTraffic.lic\""));
    expectNoSecretInLog();
}

TEST_F(Credential, Choices)
{
    // An absent a or b means that the file does not exist, an absent error means that nothing is
    // thrown. License is compared just for cases without an error. A good A does not hide a bad B:
    // that pair still ends in 901. A file without a usable License member yields "?" when the
    // member is missing or null, but 901 when it is a number.
    struct Case {
        const char* name;
        std::optional<std::string> a, b;
        std::optional<int> error;
        std::string license;
    } cases[] = {
        {"same in both", lic(lf_keyA), lic(lf_keyA), std::nullopt, lf_keyA},
        {"B still the template", lic(lf_keyA), lic(g_licensePlaceholder), std::nullopt, lf_keyA},
        {"two different", lic(lf_keyA), lic(lf_keyB), 900, ""},
        {"A empty, B good", lic(""), lic(lf_keyB), 899, ""},
        {"B empty", std::nullopt, lic(""), 899, ""},
        {"A without License", std::string(R"({"Name":"x"})"), std::nullopt, std::nullopt, "?"},
        {"A License null", std::string(R"({"License":null})"), std::nullopt, std::nullopt, "?"},
        {"not JSON", std::nullopt, std::string("bare-token-1234567890"), 901, ""},
        {"License a number", std::nullopt, std::string(R"({"License":12345})"), 901, ""},
        {"JSON array", std::nullopt, std::string(R"(["bare-token-1234567890"])"), 901, ""},
        {"empty file", std::nullopt, std::string(""), 901, ""},
        {"JSON on the second line", std::nullopt, "\n" + lic(lf_keyB), 901, ""},
        {"no file at all", std::nullopt, std::nullopt, 899, ""},
        {"B bad while A chosen", lic(lf_keyA), std::string("bare-token-1234567890"), 901, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go first, since a case with an absent file writes nothing and would otherwise
        // read the one left by the case before.
        std::filesystem::remove_all(appDataRoot() / "InsideSystems");
        std::filesystem::remove(programDir() / "RealTraffic.lic");
        if (c.a) writeA(*c.a);
        if (c.b) writeB(*c.b);
        std::string message;
        EXPECT_EQ(find(&message), c.error) << message;
        if (!c.error) {
            EXPECT_EQ(g_rtLicense, c.license);
        }
        if (c.error == 901) {
            EXPECT_NE(message.find("no license found in "), std::string::npos) << message;
        }
    }
    // The log gathers the lines of all cases, so these checks follow the loop and do not tell
    // which case wrote a line.
    EXPECT_TRUE(logHas("Two different RT licenses found:"));
    EXPECT_TRUE(logHas("No valid RT license in your file: \"" + fileA().string() + "\""));
    expectNoSecretInLog();
}

TEST_F(Credential, TemplateReadsBackAsPlaceholder)
{
    gf_createLicenseTemplate();
    const std::string text = test::readFile(programDir() / "RealTraffic.lic");
    EXPECT_EQ(text, R"({"License":"fill in your license here","Name":"not relevant"})");
    // 61 characters are the bare JSON text, with no line end after it.
    EXPECT_EQ(text.size(), 61u);
    EXPECT_TRUE(logHas("A RealTraffic license file \"RealTraffic.lic\" created to fill in your license"));
    // The untouched template is refused with 899, yet the placeholder text is what remains in the
    // global license.
    EXPECT_EQ(find(), 899);
    EXPECT_EQ(g_rtLicense, g_licensePlaceholder);
}

} // namespace
} // namespace jvt
