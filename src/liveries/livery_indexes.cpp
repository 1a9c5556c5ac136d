/*
 * Turns the sorted livery list into look-up tables: titles by airline and type, titles by type
 * over all airlines, and packed hash tables over both. g_airlineIndex owns the title texts, and
 * the tables derived from it hold views or pointers, so it is built first and must stay unchanged
 * while they are in use. gf_processScannedLiveries() runs the whole sequence once, with
 * registration codes, similar models and the category log, and gf_clearLiveryIndexes() makes
 * another run possible.
 */
#include "liveries/livery_indexes.h"

#include "feed/aircraft_record.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/parameter_store.h"
#include "liveries/livery_data.h"
#include "liveries/regcode_tables.h"
#include "liveries/similar_models.h"
#include "liveries/type_lookups.h"
#include "window/main_window.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <array>

namespace jvt {

// Airline to type to titles. Its strings are the storage behind the title views in the other
// tables.
std::unordered_map<std::string, TypeTitleEntries> g_airlineIndex;
// [0] holds passenger titles and [1] cargo titles, here and in g_modelTitles.
std::unordered_map<std::string, TypeTitleViews> g_airlineModelTitles[2];
TypeTitleViews g_modelTitles[2];
std::unordered_map<std::string, std::string_view> g_regcodeTitles;
TitleViews g_specialTitles;
bool g_liveriesProcessed = false;

namespace {

constexpr std::size_t g_airlineWorkingReserve = 128;
constexpr std::size_t g_modelWorkingReserve = 15000;
constexpr int g_codesPerLine = 20;

// Title -> its stored copy, for the registration readers while the indexes
// are processed (built on first use, dropped at the end of processing).
std::unordered_map<std::string_view, std::string_view> g_titleLookup;

template <typename Vector>
void lf_moveTrimmed(Vector& from, Vector& to)
{
    // Trimming may move the elements, and a short title can live inside its string object, so this
    // has to happen before any view of a title is taken.
    from.shrink_to_fit();
    to = std::move(from);
    // Gives the caller a vector that is surely empty; its capacity is gone, which is why the
    // caller reserves again.
    from = Vector();
}

// The catalogue in its sorted order gives all liveries of one airline, and
// within it of one type, side by side.
void lf_buildAirlineIndex()
{
    std::string airline;
    std::string type;
    std::vector<TitleEntry> entries;
    entries.reserve(g_airlineWorkingReserve);
    TypeTitleEntries types;

    // Files the collected titles under the type still held in type, so it must run before type
    // changes. If a type came in two separate runs within one airline, the second would replace
    // the first; the sorted input rules this out.
    const auto flushEntries = [&] {
        if (entries.empty())
            return;
        lf_moveTrimmed(entries, types[type]);
        entries.reserve(g_airlineWorkingReserve);
    };
    const auto flushTypes = [&] {
        // try_emplace keeps an existing airline, so the titles of one airline have to arrive in a
        // single run.
        if (!types.empty())
            g_airlineIndex.try_emplace(airline, std::move(types));
        types = TypeTitleEntries();
    };

    for (const LiveryData& livery : g_liveries) {
        // When type and airline change together, the titles are stored here under the old type,
        // and the flush in the airline branch finds nothing left. When the airline alone changes,
        // as from AAA/B738 to BBB/B738, that second flush does the storing.
        if (livery.type != type) {
            flushEntries();
            type = livery.type;
        }
        if (livery.airl != airline) {
            flushEntries();
            flushTypes();
            airline = livery.airl;
        }
        TitleEntry entry{livery.title, livery.cargo};
        entry.title.shrink_to_fit();
        entries.push_back(std::move(entry));
    }
    // The last run has no change after it to trigger its flush.
    flushEntries();
    flushTypes();
}

void lf_splitAirlineIndex()
{
    for (const auto& [airline, types] : g_airlineIndex) {
        TypeTitleViews byCargo[2];
        for (const auto& [type, entries] : types) {
            TitleViews views[2];
            // The views point into g_airlineIndex; no title is copied.
            for (const TitleEntry& entry : entries)
                views[entry.cargo ? 1 : 0].push_back(entry.title);
            for (int i = 0; i < 2; ++i)
                if (!views[i].empty()) {
                    views[i].shrink_to_fit();
                    byCargo[i].emplace(type, std::move(views[i]));
                }
        }
        // An airline without cargo titles gets no entry in [1], so a look-up finds either a filled
        // list or nothing.
        for (int i = 0; i < 2; ++i)
            if (!byCargo[i].empty())
                g_airlineModelTitles[i].emplace(airline, std::move(byCargo[i]));
    }
}

// A code pair of at most eight bytes each (no zero byte) as one key: each
// code's bytes zero padded into an integer.
struct PairKey {
    std::uint64_t airline = 0;
    std::uint64_t type = 0;
    // This is also the mark of a free slot in PackedTitles, so a real entry with this key needs a
    // place of its own.
    bool empty() const { return airline == 0 && type == 0; }
    bool operator==(const PairKey&) const = default;
};

// The first character lands in the highest byte: "AB" becomes 0x4142000000000000. False means the
// code cannot be packed, and packed may then be partly written.
bool lf_packCode(std::string_view code, std::uint64_t& packed)
{
    if (code.size() > 8) return false;
    packed = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto c = i < code.size() ? static_cast<unsigned char>(code[i]) : 0u;
        // A zero byte would look like padding, and "AB" with and without one would share a key.
        if (i < code.size() && c == 0) return false;
        packed = packed << 8 | c;
    }
    return true;
}

bool lf_packPair(std::string_view airline, std::string_view type, PairKey& key)
{
    return lf_packCode(airline, key.airline) && lf_packCode(type, key.type);
}

// Title lists under packed codes in one open table (a probe reads one slot
// line, not a bucket and a node); the key of both codes empty apart.
class PackedTitles {
public:
    void clear()
    {
        m_slots.clear();
        m_empty = nullptr;
    }
    // All entries at once (keys distinct).
    void build(const std::vector<std::pair<PairKey, const TitleViews*>>& entries)
    {
        clear();
        // The size is a power of two, so that a mask can wrap the index, and at least twice the
        // entry count: 8 entries get 16 slots, 10 get 32. At least half the slots stay free, which
        // ends the probing loops here and in find().
        std::size_t size = 16;
        while (size < 2 * entries.size()) size *= 2;
        m_slots.assign(size, Slot{});
        for (const auto& [key, titles] : entries) {
            if (key.empty()) {
                m_empty = titles;
                continue;
            }
            // A taken slot sends the entry on to the next one, and from the last slot back to the
            // first.
            std::size_t at = slot(key);
            while (!m_slots[at].key.empty()) at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = {key, titles};
        }
    }
    const TitleViews* find(const PairKey& key) const
    {
        if (key.empty()) return m_empty;
        // With no slots the mask in slot() would not bound the index, so a table not yet built
        // answers before it is used.
        if (m_slots.empty()) return nullptr;
        for (std::size_t at = slot(key);; at = (at + 1) & (m_slots.size() - 1)) {
            if (m_slots[at].key == key) return m_slots[at].titles;
            // Entries are not removed singly, so a free slot on the probe path proves that the key
            // is absent.
            if (m_slots[at].key.empty()) return nullptr;
        }
    }

private:
    struct Slot {
        PairKey key;
        const TitleViews* titles = nullptr;
    };
    std::size_t slot(const PairKey& key) const
    {
        // Codes fill their integers from the top: a four-letter type leaves the low 32 bits zero,
        // and those of its product too. The shift brings the varying upper half under the mask.
        const std::uint64_t mixed = (key.airline * 0x9E3779B97F4A7C15ull) ^ (key.type * 0xC2B2AE3D27D4EB4Full);
        return static_cast<std::size_t>(mixed >> 32) & (m_slots.size() - 1);
    }
    std::vector<Slot> m_slots;
    const TitleViews* m_empty = nullptr;
};

// [0] passenger, [1] cargo: the titles of g_airlineModelTitles and of
// g_modelTitles (airline empty) under their packed codes.
PackedTitles lf_packedAirlineModel[2], lf_packedModel[2];

// Stores the addresses of lists inside the two maps, so it must run once both are complete, and
// the tables must be cleared along with them.
void lf_buildPackedLookups()
{
    for (int i = 0; i < 2; ++i) {
        std::vector<std::pair<PairKey, const TitleViews*>> pairs, types;
        PairKey key;
        // Codes that cannot be packed are left out. The getters make the same packing test and go
        // to the maps for them.
        for (const auto& [airline, byType] : g_airlineModelTitles[i])
            for (const auto& [type, titles] : byType)
                if (lf_packPair(airline, type, key)) pairs.emplace_back(key, &titles);
        for (const auto& [type, titles] : g_modelTitles[i])
            if (lf_packPair({}, type, key)) types.emplace_back(key, &titles);
        lf_packedAirlineModel[i].build(pairs);
        lf_packedModel[i].build(types);
    }
}

// Gathers the titles of all airlines, sorts them by type and cuts the result into one list per
// type and cargo flag.
void lf_buildModelTitles()
{
    struct Entry {
        std::string_view type;
        std::string_view title;
        bool cargo;
    };
    std::vector<Entry> all;
    for (const auto& [airline, types] : g_airlineIndex)
        for (const auto& [type, entries] : types)
            for (const TitleEntry& entry : entries)
                all.push_back({type, entry.title, entry.cargo});
    // Only the type is compared, so the titles within one type come in no particular order.
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.type < b.type; });

    TitleViews views[2];
    for (TitleViews& v : views)
        v.reserve(g_modelWorkingReserve);
    std::string_view type;
    const auto flush = [&] {
        for (int i = 0; i < 2; ++i)
            if (!views[i].empty()) {
                // The copy allocates for the titles present, while the working vector keeps its
                // large capacity for the next type.
                TitleViews stored(views[i].begin(), views[i].end());   // exactly its size
                g_modelTitles[i].emplace(std::string(type), std::move(stored));
                views[i].clear();
            }
    };
    for (const Entry& entry : all) {
        if (entry.type != type) {
            // Must run before type moves on, as the lists are stored under the old one.
            flush();
            type = entry.type;
        }
        views[entry.cargo ? 1 : 0].push_back(entry.title);
    }
    flush();
}

// The codes, 20 a line, each line two blanks and the codes separated by
// commas; each code also appended to the category list when one is given.
void lf_logCodeList(const std::vector<std::string>& codes, std::vector<std::string>* categoryList)
{
    std::string line = "  ";
    int onLine = 0;
    for (const std::string& code : codes) {
        line += code + ",";
        if (categoryList != nullptr)
            categoryList->push_back(code);
        // The count restarts after a full line, so 45 codes give lines of 20, 20 and 5, and 40
        // codes give two lines with no empty third.
        if (++onLine == g_codesPerLine) {
            line.pop_back();
            gf_logLine(line);
            line = "  ";
            onLine = 0;
        }
    }
    if (onLine > 0) {
        line.pop_back();
        gf_logLine(line);
    }
}

void lf_sortUnique(std::vector<std::string>& codes)
{
    std::sort(codes.begin(), codes.end());
    // unique() drops neighbouring repeats alone, which is why the sort comes first.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
}

void lf_logGenericLiveries()
{
    const auto generic = g_airlineIndex.find("ZZZ");
    if (generic == g_airlineIndex.end()) {
        gf_logLine("No generic liveries");
        return;
    }
    std::vector<std::string> codes;
    for (const auto& [type, entries] : generic->second)
        codes.push_back(type);
    // Map keys are distinct already; the sort replaces the hash order by a readable one.
    lf_sortUnique(codes);
    gf_logLine(fmt::format("{} model{} have a generic livery", codes.size(), codes.size() == 1 ? "" : "s"));
    lf_logCodeList(codes, nullptr);
}

struct CategoryOption {
    BoolParameter* option;
    const char* line;
};

// The traffic option a category without liveries switches off, if any.
const CategoryOption* lf_categoryOption(int category)
{
    static const std::array<CategoryOption, 3> options{{
        {&LIGHT_AIRCRAFT, "{} temporary switched off because you do not have light aircraft installed"},
        {&HIGH_PERF_AIRCRAFT, "{} temporary switched off because you do not have High Perf aircraft installed"},
        {&HELICOPTERS, "{} temporary switched off because you do not have Helicopters installed"},
    }};
    // Array positions are not category numbers: category 4 uses the second entry and 5 the third.
    // Other categories have no option to switch off.
    switch (category) {
    case 0: return &options[0];
    case 4: return &options[1];
    case 5: return &options[2];
    default: return nullptr;
    }
}

std::vector<std::string>* lf_categoryList(int category)
{
    switch (category) {
    case 0: return &g_lightModels;
    case 1: return &g_bizjetModels;
    case 5: return &g_rotorcraftModels;
    // Null means the codes of this category are logged but not collected.
    default: return nullptr;
    }
}

void lf_categoryPass(int category)
{
    const std::string name = gf_categoryName(category);
    std::size_t liveries[2] = {0, 0};
    std::vector<std::string> codes;
    bool counted = false;
    for (int i = 0; i < 2; ++i)
        for (const auto& [type, titles] : g_modelTitles[i]) {
            if (gf_typeCategory(type) != category)
                continue;
            counted = true;
            liveries[i] += titles.size();
            // The type goes in once per title, and again for its cargo titles: 12 passenger and 3
            // cargo titles add 15 copies, which lf_sortUnique() later reduces to one.
            codes.insert(codes.end(), titles.size(), type);
        }
    const std::size_t pax = liveries[0];
    const std::size_t cargo = liveries[1];
    if (pax == 0 && cargo == 0) {
        gf_logLine(fmt::format("Category {}: No livery found", name));
        if (const CategoryOption* off = lf_categoryOption(category)) {
            // Saving and logging happen only when the option was on; disable() follows in either
            // case.
            if (off->option->value) {
                off->option->value = false;
                gf_saveBoolParameter(*off->option);
                gf_logLine(fmt::format(fmt::runtime(off->line), off->option->name));
            }
            off->option->disable();
        }
        return;
    }
    std::string line = fmt::format("Category {}: {} pax liverie{}", name, pax, pax == 1 ? "" : "s");
    if (cargo > 0)
        line += fmt::format(" and {} cargo liverie{}", cargo, cargo > 1 ? "s" : "");
    gf_logLine(line);
    if (counted) {
        lf_sortUnique(codes);
        lf_logCodeList(codes, lf_categoryList(category));
    }
}

} // namespace

void gf_processScannedLiveries()
{
    // Stays set after the first full run, so later calls leave the tables as they are until
    // gf_clearLiveryIndexes() resets it.
    if (g_liveriesProcessed) {
        gf_logLine("Processing scanned liveries skipped; already done in previous start-up");
        return;
    }
    gf_logLine("\nProcessing scanned liveries");
    g_mainWindow.liveryCount = static_cast<std::int64_t>(g_liveries.size());
    g_mainWindow.invalidate(g_countersBand);

    lf_buildAirlineIndex();
    lf_splitAirlineIndex();
    // The registration readers find titles through gf_findLiveryTitle(), which searches
    // g_airlineIndex, so the index has to stand by now.
    gf_processInlineRegcodes();
    gf_processRegcodes();
    gf_logLine(fmt::format("{} registration codes", g_regcodeTitles.size()));
    lf_buildModelTitles();
    lf_buildPackedLookups();
    gf_logLine(fmt::format("{} airlines, {} pax aircraft models and {} cargo aircraft models", g_airlineIndex.size(),
                           g_modelTitles[0].size(), g_modelTitles[1].size()));

    // The similar-model step asks through these functions, which read g_airlineIndex and
    // g_modelTitles, so both are filled before it.
    InstalledLiveries installed;
    installed.modelHasLivery = gf_modelHasLivery;
    installed.airlines = gf_airlinePrefixes();
    installed.airlineHasModel = gf_airlineHasModel;
    gf_buildSimilarModels(installed);

    lf_logGenericLiveries();
    for (int category = 0; category < g_categoryCount; ++category)
        lf_categoryPass(category);
    // Assigning an empty map also drops the views, which would dangle once the airline index is
    // cleared.
    g_titleLookup = {};
    g_liveriesProcessed = true;
}

// Builds the title tables alone, without registration codes, similar models, logging or the
// processed flag. Existing entries are not replaced by the emplace calls, so the tables should be
// empty beforehand.
void gf_buildLiveryIndexes()
{
    lf_buildAirlineIndex();
    lf_splitAirlineIndex();
    lf_buildModelTitles();
    lf_buildPackedLookups();
}

// The view returned points to the stored title, not to the argument, so it outlives the caller's
// string. It is empty when the title is unknown.
std::string_view gf_findLiveryTitle(const std::string& title)
{
    // Emptiness stands for "not built yet". A title filed under several airlines keeps the first
    // copy met, whose text is the same.
    if (g_titleLookup.empty())
        for (const auto& [airline, types] : g_airlineIndex)
            for (const auto& [type, entries] : types)
                for (const TitleEntry& entry : entries)
                    g_titleLookup.try_emplace(entry.title, entry.title);
    const auto it = g_titleLookup.find(title);
    return it == g_titleLookup.end() ? std::string_view() : it->second;
}

bool gf_airlineHasModel(const std::string& airline, const std::string& type)
{
    const auto it = g_airlineIndex.find(airline);
    return it != g_airlineIndex.end() && it->second.count(type) > 0;
}

bool gf_modelHasLivery(const std::string& type)
{
    return g_modelTitles[0].count(type) > 0 || g_modelTitles[1].count(type) > 0;
}

std::vector<std::string> gf_airlinePrefixes()
{
    std::vector<std::string> prefixes;
    prefixes.reserve(g_airlineIndex.size());
    // Cuts longer codes and keeps shorter ones whole: "ABCD" gives "ABC". The result follows hash
    // order and may hold a prefix twice when two codes begin alike.
    for (const auto& [airline, types] : g_airlineIndex)
        prefixes.push_back(airline.substr(0, 3));
    return prefixes;
}

const TitleViews* gf_airlineModelTitleViews(int index, const std::string& airline, const std::string& type)
{
    // For codes that can be packed the table's answer is final, null included; the maps serve just
    // the others, such as codes over eight bytes. The index must be 0 or 1, and the pointer holds
    // until the indexes are cleared.
    if (PairKey key; lf_packPair(airline, type, key)) return lf_packedAirlineModel[index].find(key);
    const auto byAirline = g_airlineModelTitles[index].find(airline);
    if (byAirline == g_airlineModelTitles[index].end()) return nullptr;
    const auto byType = byAirline->second.find(type);
    return byType == byAirline->second.end() ? nullptr : &byType->second;
}

const TitleViews* gf_modelTitleViews(int index, const std::string& type)
{
    // The empty airline packs to zero, as it did when the table was built. An empty type then
    // gives the empty key, which find() answers from its separate place.
    if (PairKey key; lf_packPair({}, type, key)) return lf_packedModel[index].find(key);
    const auto it = g_modelTitles[index].find(type);
    return it == g_modelTitles[index].end() ? nullptr : &it->second;
}

// All tables go together, since any left behind would keep views of freed titles or pointers to
// freed lists. No view handed out earlier may be used afterwards.
void gf_clearLiveryIndexes()
{
    g_airlineIndex.clear();
    for (int i = 0; i < 2; ++i) {
        g_airlineModelTitles[i].clear();
        g_modelTitles[i].clear();
        lf_packedAirlineModel[i].clear();
        lf_packedModel[i].clear();
    }
    g_regcodeTitles.clear();
    g_specialTitles.clear();
    g_titleLookup = {};
    g_liveriesProcessed = false;
}

} // namespace jvt
