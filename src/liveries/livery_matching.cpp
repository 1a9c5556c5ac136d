/*
 * Finds a title for one aircraft by trying steps in a fixed order and stopping at the first hit,
 * whose step number goes to the log. The registration is tried first; lf_matchBeyondRegistration
 * then works through the title lists by airline and type, or by type alone, as far as the depth
 * and the category allow. Each title list is drawn from by lf_pickLivery, which keeps special
 * titles out. The title indexes must be filled before the first call, because the titles handed
 * out are views into them.
 */
#include "liveries/livery_matching.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/geodesy.h"
#include "liveries/livery_indexes.h"
#include "liveries/similar_models.h"
#include "liveries/type_lookups.h"
#include "liveries/uncreatable_liveries.h"
#include "stands/stands.h"

#include <fmt/format.h>

#include <algorithm>

namespace jvt {

std::array<std::atomic<std::uint32_t>, 6> g_matchStepCounts{};

namespace {

// Counts the first draw too, so at most four redraws follow it.
constexpr int g_maxSpecialDraws = 5;
const std::string g_genericAirline = "ZZZ";
const std::string g_privateAirline = "PVT";

bool lf_isSpecial(std::string_view title)
{
    return std::find(g_specialTitles.begin(), g_specialTitles.end(), title) != g_specialTitles.end();
}

// An empty list gives an empty title, which the callers take as no match. A single title is
// returned without using up a random number.
std::string_view lf_draw(const std::vector<std::string_view>& titles)
{
    if (titles.empty())
        return {};
    if (titles.size() == 1)
        return titles.front();
    return titles[gf_threadRandom()() % titles.size()];
}

// Redraws while the title is special, and builds the filtered list only when the fifth draw is
// special as well. With one special title among ten, that happens about once in 100,000 picks.
// When the list holds special titles only, the filtered list is empty and so is liveryTitle.
void lf_pickLivery(AircraftRecord& ac, const std::vector<std::string_view>& titles)
{
    ac.liveryTitle = lf_draw(titles);
    if (g_specialTitles.empty())
        return;
    for (int draw = 1; draw < g_maxSpecialDraws && lf_isSpecial(ac.liveryTitle); ++draw)
        ac.liveryTitle = lf_draw(titles);
    if (!lf_isSpecial(ac.liveryTitle))
        return;
    std::vector<std::string_view> ordinary;
    for (std::string_view title : titles)
        if (!lf_isSpecial(title))
            ordinary.push_back(title);
    ac.liveryTitle = lf_draw(ordinary);
}

// The title is taken without the special-livery check, so this is the one step that can give an
// aircraft a special livery.
bool lf_matchRegcode(AircraftRecord& ac)
{
    const std::string& registration = ac.identity.registration;
    if (registration.empty())
        return false;
    const std::string_view* title =
        gf_firstRegVariant(registration, [](const std::string& spelling) -> const std::string_view* {
            const auto it = g_regcodeTitles.find(spelling);
            return it == g_regcodeTitles.end() ? nullptr : &it->second;
        });
    if (title == nullptr)
        return false;
    ac.liveryTitle = *title;
    return true;
}

// A list with special titles only also returns false, so that the caller goes on to its next step.
bool lf_matchAirlineModelIn(AircraftRecord& ac, int index, const std::string& airline, const std::string& type)
{
    const TitleViews* titles = gf_airlineModelTitleViews(index, airline, type);
    if (titles == nullptr)
        return false;
    lf_pickLivery(ac, *titles);
    return !ac.liveryTitle.empty();
}

// A cargo aircraft falls back to the passenger titles of the airline and type; a passenger
// aircraft is never given a title from the cargo list.
bool lf_matchAirlineModel(AircraftRecord& ac, const std::string& airline, const std::string& type)
{
    if (ac.cargo && lf_matchAirlineModelIn(ac, 1, airline, type))
        return true;
    return lf_matchAirlineModelIn(ac, 0, airline, type);
}

// Has no fallback from cargo to passenger: a cargo aircraft whose type has passenger titles only
// finds nothing here.
bool lf_matchModel(AircraftRecord& ac, const std::string& type)
{
    const TitleViews* titles = gf_modelTitleViews(ac.cargo ? 1 : 0, type);
    if (titles == nullptr)
        return false;
    lf_pickLivery(ac, *titles);
    return !ac.liveryTitle.empty();
}

bool lf_matchSimilar(AircraftRecord& ac, const std::string& airline, const std::string& type)
{
    // Only the next look-up of candidates reshuffles the list: matching a
    // candidate does not.
    for (const std::string& similar : gf_similarModelCandidates(airline, type))
        if (lf_matchAirlineModel(ac, airline, similar))
            return true;
    return false;
}

// Whether the title holds "FSLTL_", without a library search per title.
bool lf_namesFsltl(std::string_view title)
{
    // The loop bound adds to i instead of subtracting from the title's size, which is unsigned and
    // would wrap around for titles shorter than the mark.
    constexpr std::string_view mark = "FSLTL_";
    for (std::size_t i = 0; i + mark.size() <= title.size(); ++i)
        if (title[i] == 'F' && title.substr(i, mark.size()) == mark)
            return true;
    return false;
}

// These categories may go on to the generic, type-only and substitute steps at depth 3; the others
// end with the similar types there.
bool lf_isSmallCategory(int category) { return category == 0 || category == 1 || category == 5; }

// The steps after the registration; the step of the title found, 0 for none.
// A static aircraft is also tried with an empty airline.
int lf_matchBeyondRegistration(AircraftRecord& ac, bool isStatic)
{
    const int depth = MATCHING_DEPTH.value;
    const std::string& airline = ac.identity.airline;
    const std::string& type = ac.identity.type;
    const std::string& registration = ac.identity.registration;
    // The operator and airline of the registration's record (one look-up).
    static const std::string none;
    const RegistrationRecord* record = gf_findRegistration(registration);
    const std::string& op = record ? record->operatorCode : none;
    // The record's airline counts only when the record also has an operator code; the steps that
    // use it test op first.
    const std::string& registrationAirline = op.empty() ? none : record->airline;
    // A live aircraft without an airline skips the steps keyed on its own or its record's airline,
    // but can still reach the generic and type-only ones.
    const bool tryAirline = isStatic || !airline.empty();

    if (depth >= 2) {
        // PVT aircraft try ZZZ before their own code. A hit reports step 4 although depth 2 is
        // enough for it.
        if (airline == g_privateAirline && lf_matchAirlineModel(ac, g_genericAirline, type))
            return 4;
        if (tryAirline && lf_matchAirlineModel(ac, airline, type))
            return 2;
        if (tryAirline && !op.empty() && lf_matchAirlineModel(ac, registrationAirline, type))
            return 2;
    }
    if (depth >= 3) {
        if (tryAirline && lf_matchSimilar(ac, airline, type))
            return 3;
        if (tryAirline && !op.empty() && lf_matchSimilar(ac, registrationAirline, type))
            return 3;
        // Opens ZZZ to every category at depth 4; at depth 3 only the small categories below get
        // it.
        if (depth == 4 && lf_matchAirlineModel(ac, g_genericAirline, type))
            return 4;
        if (lf_isSmallCategory(ac.category)) {
            // For PVT the same look-up has already failed at the top of the depth 2 block, so it
            // is not repeated.
            if (airline != g_privateAirline && lf_matchAirlineModel(ac, g_genericAirline, type))
                return 4;
            if (lf_matchModel(ac, type))
                return 5;
            // Only the next look-up of substitutes changes the list: matching
            // one does not.
            for (const std::string& substitute : gf_substituteModels(type))
                if (lf_matchModel(ac, substitute))
                    return 6;
        }
    }
    return 0;
}

} // namespace

void gf_matchLivery(AircraftRecord& ac)
{
    ac.liveryTitle = {};
    int step = lf_matchRegcode(ac) ? 1 : 0;
    if (step == 0)
        step = lf_matchBeyondRegistration(ac, false);
    // Step 1 does not look at the title it copies, so the title is tested as well as the step.
    if (step == 0 || ac.liveryTitle.empty()) {
        ac.liveryTitle = {};
        return;
    }
    // Comes before the counting and logging, so that both cover only titles the aircraft keeps.
    if (gf_isUncreatableTitle(ac.liveryTitle)) {
        ac.liveryTitle = {};
        return;
    }
    // Steps run from 1 to 6 and slots from 0 to 5: a match at step 3 raises slot 2.
    ++g_matchStepCounts[static_cast<std::size_t>(step - 1)];
    if (LOG.value)
        gf_logLine(fmt::format("          {} ={}= {}", ac.identity.describeLong(), step, ac.liveryTitle));
    ac.isFsltl = lf_namesFsltl(ac.liveryTitle);
}

// Works like the live matcher, but adds nothing to g_matchStepCounts and does not set isFsltl.
bool gf_matchStaticLivery(AircraftRecord& ac, const Stand& stand)
{
    ac.liveryTitle = {};
    int step = lf_matchRegcode(ac) ? 1 : 0;
    if (step == 0) {
        // Must be set before the next call, which reads ac.cargo to choose between the cargo and
        // passenger lists.
        ac.cargo = stand.cargo;
        step = lf_matchBeyondRegistration(ac, true);
    }
    if (step != 0 && !ac.liveryTitle.empty()) {
        if (gf_isUncreatableTitle(ac.liveryTitle)) {
            ac.liveryTitle = {};
            return false;
        }
        if (LOG.value)
            gf_logLine(fmt::format("          {} ={}= {}", ac.identity.describeLong(), step, ac.liveryTitle));
        return true;
    }
    ac.liveryTitle = {};
    if (LOG.value)
        gf_logLine(fmt::format("{:8}: {} no livery match ...", stand.name, ac.identity.describe()));
    return false;
}

void gf_logMatchingSummary()
{
    gf_logLine(gf_bannerLine(100 - 36, 0, true, false, "live traffic livery matching summary"));
    gf_logLine("Matches at step: ");
    for (std::size_t step = 0; step < g_matchStepCounts.size(); ++step)
        gf_logLine(fmt::format("  {}: {}", step + 1, g_matchStepCounts[step].load()));
    const std::vector<std::string> uncreatable = gf_uncreatableLiveryLines();
    if (!uncreatable.empty()) {
        gf_logLine(fmt::format("\nCould not be created by {}:", "P3D"));
        for (const std::string& line : uncreatable)
            gf_logLine(line);
    }
    gf_logLine(gf_bannerLine(100 - 36, 36, false, true, ""));
}

} // namespace jvt
