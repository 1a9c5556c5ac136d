// Livery matching against a catalogue made of real aircraft.cfg liveries (the
// golden catalogue of the AI installation fixture), with aircraft as the
// traffic service reports them: each case's step and title at every
// MATCHING_DEPTH, special and refused liveries, static matching, the
// processing account and the summary.
#include "liveries_fixture.h"

#include "frame/parameters/catalogue.h"
#include "frame/util/text_file.h"
#include "liveries/livery_catalogue.h"
#include "liveries/livery_indexes.h"
#include "liveries/livery_matching.h"
#include "liveries/reference_data.h"
#include "liveries/regcode_tables.h"
#include "liveries/similar_models.h"
#include "liveries/type_lookups.h"
#include "liveries/uncreatable_liveries.h"
#include "stands/stands.h"

#include <set>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

// Sets up the type sets, the similar-type group and the golden catalogue that the matching tests
// share. Tests that want the catalogue call process() themselves, so they can lay registration
// files first or build their own small index instead.
class LiveryMatchingTest : public LiveriesTest {
protected:
    void SetUp() override
    {
        // The base goes first: it creates the scratch folder and clears the scan state and indexes
        // that the steps below build on.
        LiveriesTest::SetUp();
        g_validTypes = {"A319", "A388", "ATP", "B738", "B752", "B772", "B77W", "C172", "DC10", "E170", "GLID", "SF34"};
        // C172 and GLID are valid types but stand in neither the large nor the heavy set, which
        // the light-type case of the table depends on.
        g_largeTypes = {"A319", "ATP", "B738", "B752", "E170", "SF34"};
        g_heavyTypes = {"A388", "B772", "B77W", "DC10"};
        // Lets a BAW B77W, which has no livery of its own type, take one filed under BAW B772 at
        // step 3.
        g_similarGroups = {{"B772", "B77W"}};
        // The step counts are global, so they are zeroed to keep an earlier test's matches out of
        // the summary and the count checks.
        for (auto& count : g_matchStepCounts) count = 0;
        fs::create_directories("output");
        // copy_file throws when the target already exists, so this relies on the fresh scratch
        // folder.
        fs::copy_file(fixturesDir() / "ai-install" / "golden" / "LiveriesScanned.xml", "output/LiveriesScanned.xml");
    }
    void TearDown() override
    {
        // Clears what this fixture's tests add beyond the base state, before the base drops the
        // scratch folder.
        gf_clearUncreatableLiveries();
        gf_clearReferenceData();
        LiveriesTest::TearDown();
    }

    // Reads the catalogue back and builds every index, as the start-up does.
    void process()
    {
        gf_readLiveriesScanned();
        gf_processScannedLiveries();
        // With the list emptied, matching has to find everything through the indexes.
        g_liveries.clear();
    }

    static AircraftRecord aircraft(const std::string& airline, const std::string& type,
                                   const std::string& registration, bool cargo = false)
    {
        AircraftIdentity identity;
        identity.airline = airline;
        identity.type = type;
        identity.registration = registration;
        identity.callsign = airline + "1";
        AircraftRecord record(identity);
        // The category is worked out from the type by the program's own function, so each case
        // needs to name the type alone.
        record.category = gf_typeCategory(type);
        record.cargo = cargo;
        return record;
    }

    // The titles of the catalogue filed under the airline and type.
    static std::set<std::string> titlesOf(const std::string& airline, const std::string& type,
                                          std::optional<bool> cargo = std::nullopt)
    {
        // An unknown airline or type gives an empty set, so a title check against it fails rather
        // than crashes. Without a cargo argument, passenger and cargo titles are both taken.
        std::set<std::string> titles;
        const auto a = g_airlineIndex.find(airline);
        if (a == g_airlineIndex.end()) return titles;
        const auto t = a->second.find(type);
        if (t == a->second.end()) return titles;
        for (const TitleEntry& entry : t->second)
            if (!cargo || entry.cargo == *cargo) titles.insert(entry.title);
        return titles;
    }

    // The step the last match was counted at, 0 when none was counted.
    static int countedStep(const std::array<std::uint32_t, 6>& before)
    {
        // Returns the first counter that moved since the snapshot, with index 0 as step 1. It
        // tells the step reliably when a single match lies between snapshot and call.
        for (std::size_t i = 0; i < 6; ++i)
            if (g_matchStepCounts[i] != before[i]) return static_cast<int>(i) + 1;
        return 0;
    }
    static std::array<std::uint32_t, 6> counts()
    {
        std::array<std::uint32_t, 6> c{};
        // Copies the values one by one into plain integers, so that the snapshot stays put while
        // the counters go on.
        for (std::size_t i = 0; i < 6; ++i) c[i] = g_matchStepCounts[i];
        return c;
    }
};

struct MatchCase {
    const char* name;
    const char* airline;
    const char* type;
    const char* registration;
    bool cargo;
    // Step at MATCHING_DEPTH 1, 2, 3 and 4 (0: no title).
    std::array<int, 4> steps;
    // The catalogue key the title must come from (airline, type), or an exact title.
    const char* fromAirline;
    const char* fromType;
    // When set, this is compared instead of the airline and type key. Cases whose steps are all 0
    // leave all three pointers null.
    const char* exactTitle;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }


// Read steps by depth: {0, 0, 3, 3} for the BAW B77W means no title at depths 1 and 2, and a B772
// livery of BAW found at step 3 for depths 3 and 4. The step is not the depth: the PVT case
// matches at step 4 from depth 2 on, and the C172 at step 6 from depth 3 on.
const MatchCase g_cases[] = {
    // The airframe's own livery by its in-line registration, at any depth.
    {"RegistrationInLine", "BAW", "ATP", "G-BTPA", false, {1, 1, 1, 1}, nullptr, nullptr, "BAvMM_ATP_BAW_BTPA"},
    {"RegistrationOfAnotherAirline", "SHT", "B738", "N123AB", false, {1, 1, 1, 1}, nullptr, nullptr,
     "Fixture 737-800 American and British"},
    {"AirlineAndType", "BAW", "B772", "G-VIIA", false, {0, 2, 2, 2}, "BAW", "B772", nullptr},
    {"AirlineAndTypeSecondAirline", "CFE", "E170", "G-LCYJ", false, {0, 2, 2, 2}, "CFE", "E170", nullptr},
    {"SimilarTypeOfTheAirline", "BAW", "B77W", "G-STBA", false, {0, 0, 3, 3}, "BAW", "B772", nullptr},
    {"GenericOnlyAtDepthFourForALargeType", "TKJ", "B738", "TC-JKV", false, {0, 0, 0, 4}, "ZZZ", "B738", nullptr},
    {"GenericBeforeThePrivateLivery", "PVT", "B738", "", false, {0, 4, 4, 4}, "ZZZ", "B738", nullptr},
    {"CargoLiveryOfTheAirline", "AAL", "B738", "N887NN", true, {0, 2, 2, 2}, "AAL", "B738", nullptr},
    {"LightTypeGetsASubstituteLightType", "", "C172", "D-ETJP", false, {0, 0, 6, 6}, "DLH", "GLID", nullptr},
    {"NoLiveryOfTheType", "UAE", "A388", "A6-EUA", false, {0, 0, 0, 0}, nullptr, nullptr, nullptr},
    {"NoLiveryOfTheTypeNorOfTheAirline", "AFR", "E170", "F-HBXA", false, {0, 0, 0, 0}, nullptr, nullptr, nullptr},
    {"KnownAirlineUnknownType", "BAW", "A319", "G-EUPY", false, {0, 0, 0, 0}, nullptr, nullptr, nullptr},
};

class LiveryMatchingTable : public LiveryMatchingTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(LiveryMatchingTable, GivesTheStepAndTitleAtEveryDepth)
{
    // One build of the indexes serves all depths and draws of a case.
    process();
    const MatchCase& c = GetParam();
    for (int depth = 1; depth <= 4; ++depth) {
        MATCHING_DEPTH.value = depth;
        for (int draw = 0; draw < 8; ++draw) {   // the choice is random: every draw must fit
            // A new record for each draw, because the match writes its title into the record.
            AircraftRecord ac = aircraft(c.airline, c.type, c.registration, c.cargo);
            const auto before = counts();
            gf_matchLivery(ac);
            const int expected = c.steps[static_cast<std::size_t>(depth - 1)];
            ASSERT_EQ(countedStep(before), expected) << "depth " << depth;
            if (expected == 0) {
                EXPECT_TRUE(ac.liveryTitle.empty()) << "depth " << depth << ": " << ac.liveryTitle;
                continue;
            }
            const std::string title(ac.liveryTitle);
            if (c.exactTitle != nullptr)
                EXPECT_EQ(title, c.exactTitle) << "depth " << depth;
            else
                EXPECT_EQ(titlesOf(c.fromAirline, c.fromType, c.cargo ? std::optional<bool>(true) : std::nullopt)
                              .count(title),
                          1u)
                    << "depth " << depth << ": " << title;
            // Compares addresses, not text: the record's title must point into the index's own
            // storage. The index therefore has to outlive the records that were matched from it.
            EXPECT_EQ(gf_findLiveryTitle(title).data(), ac.liveryTitle.data()) << "a view into the index";
        }
    }
}

// GoogleTest builds the test names from the case names, so these must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(RealAircraft, LiveryMatchingTable, ::testing::ValuesIn(g_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveryMatchingTest, SpecialLiveriesComeOnlyThroughTheirRegistration)
{
    // One registration on a line makes the livery special.
    const std::string special = "BAvMM_B772_BAW_RAES";
    // Written before process(), which has to see the file for the livery to become special. Each
    // line gives a title, a semicolon and its registrations.
    writeFile("input/my_regcodes/mine.txt", special + ";G-YMMA\n");
    process();
    ASSERT_EQ(g_specialTitles.size(), 1u);
    EXPECT_EQ(g_specialTitles.front(), special);

    AircraftRecord own = aircraft("BAW", "B772", "G-YMMA");
    gf_matchLivery(own);
    EXPECT_EQ(own.liveryTitle, special);
    // The choice among the B772 liveries is random, so one draw could miss the special title by
    // luck; 200 draws make that very unlikely.
    for (int i = 0; i < 200; ++i) {
        AircraftRecord other = aircraft("BAW", "B772", "G-VIIB");
        gf_matchLivery(other);
        ASSERT_FALSE(other.liveryTitle.empty());
        ASSERT_NE(other.liveryTitle, special);
    }
}

TEST_F(LiveryMatchingTest, AnOnlySpecialLiveryEndsTheStepAndARefusedTitleEndsTheSearch)
{
    // This is the one BAW ATP livery, and the single registration makes it special.
    writeFile("input/my_regcodes/mine.txt", "BAvMM_ATP_BAW_BTPA;G-BTPA\n");
    process();
    MATCHING_DEPTH.value = 4;
    AircraftRecord other = aircraft("BAW", "ATP", "G-BTPX");
    gf_matchLivery(other);
    // Even at depth 4 no later step is tried: the special livery is all that airline and type
    // offer, and G-BTPX may not have it.
    EXPECT_TRUE(other.liveryTitle.empty()) << other.liveryTitle;
    AircraftRecord own = aircraft("BAW", "ATP", "G-BTPA");
    gf_matchLivery(own);
    EXPECT_EQ(own.liveryTitle, "BAvMM_ATP_BAW_BTPA");

    // Refused by the simulator: no title, nothing counted, no other candidate tried.
    gf_addUncreatableLivery(own);
    // Taken after the earlier matches, so that a count made by the refused one alone would show.
    const auto before = counts();
    AircraftRecord again = aircraft("BAW", "ATP", "G-BTPA");
    gf_matchLivery(again);
    EXPECT_TRUE(again.liveryTitle.empty());
    EXPECT_EQ(countedStep(before), 0);
}

TEST_F(LiveryMatchingTest, StaticAircraftTakeTheStandsCargoFlagAndAreTriedWithAnEmptyAirline)
{
    process();
    MATCHING_DEPTH.value = 2;
    Stand cargoStand("C12", {}, StandPose{}, 30.0, true, false, false);
    // The record starts with cargo false. The flag checked afterwards comes from the stand.
    AircraftRecord ac = aircraft("AAL", "B738", "");
    EXPECT_TRUE(gf_matchStaticLivery(ac, cargoStand));
    EXPECT_TRUE(ac.cargo);
    EXPECT_EQ(titlesOf("AAL", "B738", true).count(std::string(ac.liveryTitle)), 1u) << ac.liveryTitle;

    // A live aircraft without airline is never tried at step 2; a static one is.
    g_liveries = {LiveryData{"", "SF34", "Unknown operator Saab", "", 1, false}};
    // Empties the golden catalogue out of the indexes first, leaving the Saab as the sole livery.
    gf_clearLiveryIndexes();
    gf_buildLiveryIndexes();
    g_liveries.clear();
    Stand stand("A1", {}, StandPose{}, 30.0, false, false, false);
    AircraftRecord noAirline = aircraft("", "SF34", "");
    // Copied before either match, so both start from the same untitled record.
    AircraftRecord live = noAirline;
    gf_matchLivery(live);
    EXPECT_TRUE(live.liveryTitle.empty());
    EXPECT_TRUE(gf_matchStaticLivery(noAirline, stand));
    EXPECT_EQ(noAirline.liveryTitle, "Unknown operator Saab");
    EXPECT_EQ(counts(), (std::array<std::uint32_t, 6>{})) << "static matches are not counted";

    // Switched on before the failing match, whose log line is looked for below.
    LOG.value = true;
    AircraftRecord none = aircraft("UAE", "A388", "");
    EXPECT_FALSE(gf_matchStaticLivery(none, stand));
    EXPECT_NE(logText().find("A1      : " + none.identity.describe() + " no livery match ..."), std::string::npos);
}

// The airline-and-type look-up holds codes of any length (short ones packed
// into integers, long ones by their text).
TEST_F(LiveryMatchingTest, AirlineAndTypeCodesOfAnyLengthAreMatched)
{
    MATCHING_DEPTH.value = 2;
    // The lengths lie on both sides of eight characters: ABCDEFGH has eight, ABCDEFGHI and
    // A321NEOXX have nine.
    const std::pair<std::string, std::string> codes[] = {
        {"BAW", "B738"}, {"ABCDE", "B738"}, {"ABCDEFGH", "A3210000"}, {"ABCDEFGHI", "B738"}, {"EZY", "A321NEOXX"}};
    for (const auto& [airline, type] : codes)
        g_liveries.push_back(LiveryData{airline, type, airline + " " + type, "", 1, false});
    g_liveries.sort();
    gf_buildLiveryIndexes();
    g_liveries.clear();
    for (const auto& [airline, type] : codes) {
        AircraftRecord ac = aircraft(airline, type, "");
        gf_matchLivery(ac);
        EXPECT_EQ(ac.liveryTitle, airline + " " + type);
        // One letter more must not match. ABCDEFGHX shares its first eight letters with ABCDEFGH
        // and ABCDEFGHI, so a look-up that cut codes at eight would give a title here.
        AircraftRecord other = aircraft(airline + "X", type, "");
        gf_matchLivery(other);
        EXPECT_TRUE(other.liveryTitle.empty()) << other.liveryTitle;
    }
}

TEST_F(LiveryMatchingTest, FsltlTitlesAreMarkedInLiveMatchingOnly)
{
    // The mark is FSLTL with its underscore, at any place in the title. "FSLTL A319" lacks the
    // underscore, and "FSLT" is shorter than the mark itself.
    for (const auto& [title, fsltl] : {std::pair{"EZY A319 FSLTL_ edition", true}, std::pair{"FSLTL A319", false},
                                       std::pair{"FSLT", false}, std::pair{"A319 FSLTL_", true}}) {
        // Each round replaces the whole index, otherwise the random choice could return an earlier
        // round's title.
        gf_clearLiveryIndexes();
        g_liveries = {LiveryData{"EZY", "A319", title, "", 1, false}};
        gf_buildLiveryIndexes();
        g_liveries.clear();
        AircraftRecord ac = aircraft("EZY", "A319", "");
        gf_matchLivery(ac);
        EXPECT_EQ(ac.isFsltl, fsltl) << title;
    }
    gf_clearLiveryIndexes();
    g_liveries = {LiveryData{"EZY", "A319", "FSLTL_A319_EZY", "", 1, false}};
    g_liveries.sort();
    gf_buildLiveryIndexes();
    g_liveries.clear();
    AircraftRecord live = aircraft("EZY", "A319", "");
    gf_matchLivery(live);
    EXPECT_TRUE(live.isFsltl);
    // Same livery as the live aircraft just matched, so the differing flag comes from the static
    // path alone.
    AircraftRecord parked = aircraft("EZY", "A319", "");
    EXPECT_TRUE(gf_matchStaticLivery(parked, Stand("A1", {}, StandPose{}, 30.0, false, false, false)));
    EXPECT_FALSE(parked.isFsltl);
}

TEST_F(LiveryMatchingTest, SummaryCountsTheStepsAndListsRefusedLiveries)
{
    process();
    for (int i = 0; i < 5; ++i) {
        AircraftRecord ac = aircraft("BAW", "B772", "G-VII" + std::to_string(i));
        gf_matchLivery(ac);
    }
    // Remembers the log's length so that the comparison covers the summary and nothing before it.
    const std::size_t start = logText().size();
    gf_logMatchingSummary();
    const std::string stars(31, '*');
    // The heading is 31 stars, 38 characters of text with its spaces, and 31 stars again: 100 in
    // all, as wide as the closing line. The five G-VII aircraft have no livery of their own, so
    // all are counted at step 2.
    EXPECT_EQ(logText().substr(start), "\n" + stars + " live traffic livery matching summary " + stars +
                                           "\nMatches at step: \n  1: 0\n  2: 5\n  3: 0\n  4: 0\n  5: 0\n  6: 0\n" +
                                           std::string(100, '*') + "\n\n");

    AircraftRecord refused = aircraft("BAW", "ATP", "G-BTPA");
    // The match comes before the refusal because the record has to carry the title that is being
    // refused.
    gf_matchLivery(refused);
    gf_addUncreatableLivery(refused);
    const std::size_t again = logText().size();
    gf_logMatchingSummary();
    // The search starts at the second summary. The list names type and airline, not the title.
    EXPECT_NE(logText().find("\n\nCould not be created by P3D:\n  ATP BAW\n", again), std::string::npos)
        << logText().substr(again);
}

} // namespace
} // namespace jvt::test
