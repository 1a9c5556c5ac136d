// The stored forms of type codes, airline codes and registrations: every
// stored form reads back as the code it was made from, keeps the lengths the
// data files rely on, and really is scrambled.
#include "liveries/code_scramble.h"
#include "support/paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace jvt::test {
namespace {

constexpr std::string_view lf_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::vector<std::string> lf_allCodes(std::size_t length)
{
    std::vector<std::string> codes{""};
    for (std::size_t i = 0; i < length; ++i) {
        std::vector<std::string> longer;
        for (const std::string& c : codes)
            for (char ch : lf_alphabet) longer.push_back(c + ch);
        codes = std::move(longer);
    }
    return codes;
}

TEST(CodeScramble, EveryTypeAndAirlineCodeRoundTrips)
{
    int unchanged = 0;
    for (std::size_t length : {1u, 2u, 3u})
        for (const std::string& plain : lf_allCodes(length)) {
            const std::string stored = gf_storedTypeCode(plain);
            ASSERT_EQ(stored.size(), plain.size());
            ASSERT_EQ(gf_encryptCode(stored), plain);
            unchanged += stored == plain;
        }
    EXPECT_LT(unchanged, 100);
    for (const std::string& plain : lf_allCodes(3)) {
        const std::string stored = gf_storedAirline(plain);
        ASSERT_EQ(stored.size(), 6u);
        ASSERT_EQ(gf_decryptAirline(stored), plain);
    }
    // Every real type designator of 4 characters.
    std::ifstream in(realdataDir() / "reference" / "doc8643" / "AircraftTypes.json");
    std::set<std::string> designators;
    for (const auto& row : nlohmann::json::parse(in)) designators.insert(row["Designator"].get<std::string>());
    ASSERT_GT(designators.size(), 2000u);
    for (const std::string& plain : designators) ASSERT_EQ(gf_encryptCode(gf_storedTypeCode(plain)), plain) << plain;
}

TEST(CodeScramble, StoredFormRules)
{
    EXPECT_EQ(gf_encryptCode(""), "");
    // A stored code longer than 4 gives the plain form of its first two characters.
    const std::string a3 = gf_storedTypeCode("A3");
    EXPECT_EQ(gf_encryptCode(a3 + "XYZ"), "A3");
    EXPECT_EQ(gf_encryptCode(gf_storedTypeCode("B77W")), "B77W");
    EXPECT_NE(gf_storedTypeCode("B77W"), "B77W");

    EXPECT_EQ(gf_decryptAirline(""), "");
    EXPECT_EQ(gf_decryptAirline("KLM"), "KLM");   // plain already (logged)
    EXPECT_THROW(gf_decryptAirline("ABCDE"), std::runtime_error);
    try {
        gf_decryptAirline("ABCDE");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "decrypt airl \"ABCDE\" error");
    }

    for (const char* plain : {"", "G-ABCD", "PH-BXA", "N12345", "D-AXYZ", "9H-ABC", "JA01XJ", "c-fabc"}) {
        const std::string stored = gf_storedRegcode(plain);
        EXPECT_EQ(stored.size(), std::string(plain).size());
        EXPECT_EQ(gf_decryptRegcode(stored), plain);
    }
    EXPECT_NE(gf_storedRegcode("G-ABCD"), "G-ABCD");
    // Position-dependent: the same character gives different stored characters.
    const std::string aaaa = gf_storedRegcode("AAAA");
    EXPECT_EQ(std::set<char>(aaaa.begin(), aaaa.end()).size(), 4u);
}

} // namespace
} // namespace jvt::test
