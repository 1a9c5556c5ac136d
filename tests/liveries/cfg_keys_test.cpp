// Key lines and section headers: the hand matcher gives what the whole-line,
// case-blind patterns give; the numbering check and the atc_id rules.
#include "liveries_fixture.h"

#include "liveries/cfg_keys.h"
#include "liveries/cfg_sections.h"
#include "liveries/reference_data.h"

#include <random>
#include <regex>

namespace jvt::test {
namespace {

using CfgKeysTest = LiveriesTest;

// The reference answer for a key line. The value runs from the first non-blank after the equals
// sign to the last non-blank, and an empty result means no match, because the pattern demands at
// least one non-blank character. Patterns are kept by key, since compiling one for each of
// thousands of lines would be slow.
std::string regexValue(const std::string& line, const std::string& key)
{
    static std::map<std::string, std::regex> patterns;
    auto it = patterns.find(key);
    if (it == patterns.end())
        it = patterns.emplace(key, std::regex("\\s*(" + key + ")\\s*=\\s*(.*\\S)\\s*",
                                              std::regex::ECMAScript | std::regex::icase)).first;
    std::smatch m;
    return std::regex_match(line, m, it->second) ? m[2].str() : std::string();
}

// Returns the digits as text, so leading zeros survive: [fltsim.007] gives 007.
std::string regexHeader(const std::string& line)
{
    static const std::regex header("\\s*(\\[fltsim\\.)(\\d+)\\]\\s*", std::regex::ECMAScript | std::regex::icase);
    std::smatch m;
    return std::regex_match(line, m, header) ? m[2].str() : std::string();
}

TEST_F(CfgKeysTest, KeyLinesMatchAsTheWholeLinePatternsDo)
{
    const char* keys[] = {"title", "sim", "model", "texture", "atc_model", "atc_id", "atc_parking_types",
                          "atc_parking_codes"};
    // Some edge cases: title==x gives =x, and title=ab followed by a carriage return gives ab. A
    // carriage return in the middle of the value gives nothing, because the dot in the pattern
    // does not match line ends.
    std::vector<std::string> lines = {
        "title=A", " Title = Air Berlin 2 ", "TITLE\t=\tx\t", "title=", "title= ", "titles=A", "title A",
        "atc_id = N123AB ; comment", "atc_parking_codes=AAL , BAW,AAL", "model=long //clean,long",
        "title=a\rb", "title=ab\r", "title==x", "sim.air=x", "texture=BAW\\GE\\VIIA", "\vmodel\f=\fz\v",
        "title=\xe9t\xe9", "atc_model = \"TT:ATCCOM.AC_MODEL BA46.0.text\"", "ATC_PARKING_TYPES=gate_heavy, cargo"};
    // And random lines over the characters that matter.
    std::mt19937 random(7);
    const std::string alphabet = " \t\r\v=_.;[]Tt" "itle" "ATCmodsxur" "\x80\xff";
    for (int i = 0; i < 4000; ++i) {
        std::string line;
        const std::string& key = keys[random() % 8];
        // About half of the random lines start with a real key after 0 to 2 spaces. Without this,
        // hardly any would get as far as the equals sign.
        if (random() % 2) line = std::string(random() % 3, ' ') + key;
        for (int n = random() % 10; n > 0; --n) line += alphabet[random() % alphabet.size()];
        lines.push_back(line);
    }
    for (const std::string& line : lines)
        for (const char* key : keys)
            ASSERT_EQ(gf_readKeyValue(line, key), regexValue(line, key)) << "key " << key << " line '" << line << "'";
}

TEST_F(CfgKeysTest, LongAndBinaryLinesAreSafe)
{
    const std::string longValue(100000, 'x');
    EXPECT_EQ(gf_readKeyValue("title=" + longValue + "  ", "title"), longValue);
    // Holds every byte value once, zero and line ends included, so a matcher that stops at a zero
    // byte or takes high bytes as negative indexes would show here.
    std::string binary;
    for (int c = 0; c < 256; ++c) binary += static_cast<char>(c);
    EXPECT_EQ(gf_readKeyValue(binary, "title"), "");
    EXPECT_EQ(gf_fltsimNumberText(binary + std::string(100000, '[')), "");

    // Whole files: binary bytes, a UTF-16 mark before odd bytes, a 100,000-character section line.
    std::mt19937 random(3);
    std::string noise;
    for (int i = 0; i < 200000; ++i) noise += static_cast<char>(random());
    writeFile("noise/aircraft.cfg", noise);
    // The 1001 bytes after the mark are an odd number, so the last 16-bit unit is cut in half.
    writeFile("utf16/aircraft.cfg", "\xFF\xFE" + noise.substr(0, 1001));
    // The second section holds one line of 100,000 characters that is no key line, followed by a
    // lone bracket that must not pass for a header.
    writeFile("long/aircraft.cfg", "[fltsim.0]\ntitle=" + longValue + "\n[fltsim.1]\n" + longValue + "[\n[General]\natc_model=B738\n");
    g_validTypes = {"B738"};
    for (const char* file : {"noise/aircraft.cfg", "utf16/aircraft.cfg", "long/aircraft.cfg"}) {
        ScanFindings findings = gf_searchLiveriesinFile(1, ScanPath{std::filesystem::absolute(file), file});
        EXPECT_TRUE(findings.apply().empty()) << file;
    }
    g_validTypes.clear();
    // The long section was read to its end: its folders are missing.
    EXPECT_EQ(g_scanReports.incompleteSections.lines().size(), 2u);
}

TEST_F(CfgKeysTest, SectionNumberTexts)
{
    // An empty number means the line is not taken as a section. The text 10000 marks a section
    // line without a usable number, such as [fltsim.] or one with a comment behind it. The
    // mixed-case [FltSim.x] gives the empty text, while the lower-case [fltsim.x] gives the
    // marker.
    struct Case { const char* line; const char* number; };
    const Case cases[] = {
        {"[fltsim.0]", "0"},      {" [FltSim.2]\t", "2"},     {"[fltsim.007]", "007"},
        {"[fltsim.0] // comment", "10000"}, {"[fltsim.]", "10000"}, {"[fltsim.x]", "10000"},
        {"[FltSim.x]", ""},       {"//[fltsim.5]", ""},       {"/", ""},
        {"[FLTSIM.3]", "3"},      {"x[FLTSIM.3]", "10000"},   {"[flaps.0]", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gf_fltsimNumberText(c.line), c.number) << c.line;
        // The pattern knows no marker and would give an empty text for these lines, so they are
        // checked against the table alone.
        if (std::string(c.number) != "10000") {
            EXPECT_EQ(gf_fltsimNumberText(c.line), std::string(c.line).starts_with("//") ? "" : regexHeader(c.line))
                << c.line;
        }
    }
}

TEST_F(CfgKeysTest, NumberingCheck)
{
    struct Case {
        std::vector<std::string> lines;
        bool accepted;
        const char* report;  // the line added to the invalid cfg files, "" for none
    };
    // The order of the sections does not matter, but their numbers must run from 0 without gaps or
    // repeats. The report names the first number that does not fit: 3 in 0, 1, 3, then 1 in 1, 2,
    // and the second 0 in 0, 0.
    const Case cases[] = {
        {{"[fltsim.0]", "[fltsim.1]", "[FLTSIM.2]"}, true, ""},
        {{"[fltsim.1]", "[fltsim.0]"}, true, ""},
        {{"[fltsim.0]", "[fltsim.1]", "[fltsim.3]"}, false, "F contains non-consecutive [fltsim.x] numbers at .x=3"},
        {{"[fltsim.1]", "[fltsim.2]"}, false, "F contains non-consecutive [fltsim.x] numbers at .x=1"},
        {{"[fltsim.0]", "[fltsim.0]"}, false, "F contains non-consecutive [fltsim.x] numbers at .x=0"},
        {{"[fltsim.0]", "[fltsim.1] // x"}, false, "F contains a [fltsim.] section without a number"},
        {{"[fltsim.99999999999]"}, false, ""},
    };
    for (const Case& c : cases) {
        ScanFindings findings;
        EXPECT_EQ(gf_checkFltsimNumbers(c.lines, "F", findings), c.accepted) << c.report;
        // Reports wait in the findings until they are applied, so the global list can be looked at
        // only after this call.
        findings.apply();
        const auto& invalid = g_scanReports.invalidCfgFiles.lines();
        EXPECT_EQ(invalid.empty() ? std::string() : invalid.front(), c.report);
        // Empties the reports, since front() would otherwise show the line of an earlier case.
        gf_resetScanState();
    }
    // This number is too large for a 32-bit int. The file is refused with a log line and adds
    // nothing to the invalid files.
    EXPECT_EQ(countInLog("===> fltsim num [fltsim.99999999999] incorrect"), 1);

    ScanFindings findings;
    // A file with no fltsim section at all passes the numbering check but is listed separately.
    EXPECT_TRUE(gf_checkFltsimNumbers({"[General]", "atc_model=B738"}, "F", findings));
    findings.apply();
    EXPECT_EQ(g_scanReports.filesWithoutSections.lines(), std::list<std::string>{"F"});
}

TEST_F(CfgKeysTest, RegistrationRules)
{
    struct Case { const char* value; AtcIdForm form; const char* atcid; const char* logged; };
    // The two forms differ at the semicolon: cfg cuts the value there, while mtl keeps N1;x whole.
    // Twelve characters are still accepted and thirteen are refused in both. In the cfg form a
    // list such as N1,N2 gives no registration and logs nothing, but an empty entry within the
    // list is logged.
    const Case cases[] = {
        {"N123AB ; comment", AtcIdForm::cfg, "N123AB", nullptr},
        {"N1,N2", AtcIdForm::cfg, "", nullptr},
        {"N*", AtcIdForm::cfg, "", "===> T N* wild cards no longer supported, atc_id skipped \n"},
        {"ABCDEFGHIJKLM", AtcIdForm::cfg, "", "regcode: ABCDEFGHIJKLM, has more than 12 chars or contains UTF16 chars in \"T\"?"},
        {"ABCDEFGHIJKL", AtcIdForm::cfg, "ABCDEFGHIJKL", nullptr},
        {";x", AtcIdForm::cfg, "", "invalid atc_id= ==> in: T"},
        {"N1,,N2", AtcIdForm::cfg, "", "empty regcode in T N1,,N2"},
        {"N1;x", AtcIdForm::mtl, "N1;x", nullptr},
        {"N1,,N2", AtcIdForm::mtl, "", " empty regcode in: N1,,N2"},
        {"ABCDEFGHIJKLM", AtcIdForm::mtl, "", "regcode: 13, has more than 12 chars in title: T"},
    };
    for (const Case& c : cases) {
        ScanFindings findings;
        EXPECT_EQ(gf_workAtcId(c.value, "T", c.form, findings), c.atcid) << c.value;
        // Remembering the length lets the check see only what apply() writes, and a null
        // expectation means that nothing at all may be added.
        const std::size_t before = logText().size();
        findings.apply();
        const std::string logged = logText().substr(before);
        if (c.logged)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << c.value << ": " << logged;
        else
            EXPECT_EQ(logged, "") << c.value;
    }
}

} // namespace
} // namespace jvt::test
