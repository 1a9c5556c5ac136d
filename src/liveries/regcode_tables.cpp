/*
 * Fills the map from registration to livery title and collects the don't-use titles. In-line
 * registrations only take free places in the map, while the downloaded and the user's ones go
 * through lf_register, which overwrites, so the order of the calls decides which title wins. A
 * title that gf_findLiveryTitle does not know is passed over, so the livery index has to exist
 * before any registrations are read. The account of the offline sources gathers in
 * g_regcodeReportLines and is written at the end of gf_processRegcodes. The don't-use readers go
 * through the same sources on their own and take the entries without registrations.
 */
#include "liveries/regcode_tables.h"

#include "frame/log/log.h"
#include "frame/update/data_packages.h"
#include "frame/util/folders.h"
#include "frame/util/strings.h"
#include "frame/util/text_file.h"
#include "liveries/code_scramble.h"
#include "liveries/livery_data.h"
#include "liveries/livery_indexes.h"
#include "liveries/scan_files.h"
#include "liveries/scan_reports.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <list>
#include <unordered_set>

namespace jvt {

// Emptied at the start of gf_processRegcodes; the two registration readers only append, so a
// reader called by itself adds to what is already there.
std::vector<std::string> g_regcodeReportLines;

namespace {

namespace fs = std::filesystem;

// Inclusive: 12 characters pass, 13 do not. For downloaded registrations it measures the stored
// form, before gf_decryptRegcode.
constexpr std::size_t g_maxRegcodeLength = 12;

// Set during static initialisation by a function of another source file, which works because
// gf_programFile uses no global object that might not be constructed yet.
const ProgramFile g_myRegcodesFolder = gf_programFile("input", "my_regcodes");
const ProgramFile g_inlineRegcodesFile = gf_programFile("output/errors", "InlineRegcodes.txt");
const ProgramFile g_offlineRegcodesFile = gf_programFile("output/info", "OfflineRegcodes.txt");

// The tally of one source. A registration counts as either added or replaced, and one that already
// had the same title counts as added. special counts registrations, not liveries: a special line
// with three registrations adds 3.
struct RegcodeCounts {
    int added = 0;
    int replaced = 0;
    int special = 0;
};

// For counts the two differ only at 0: this one gives "0 new regcodes", the other adds no "s".
const char* lf_pluralUnlessOne(int n) { return n == 1 ? "" : "s"; }
const char* lf_pluralAboveOne(int n) { return n > 1 ? "s" : ""; }

// ", {} regcode{} replaced" and ", {} regcode{} defined as special" when counted.
std::string lf_countsTail(const RegcodeCounts& counts)
{
    std::string tail;
    if (counts.replaced > 0)
        tail += fmt::format(", {} regcode{} replaced", counts.replaced, lf_pluralAboveOne(counts.replaced));
    if (counts.special > 0)
        tail += fmt::format(", {} regcode{} defined as special", counts.special, lf_pluralAboveOne(counts.special));
    return tail;
}

// Only the last extension counts, in either case: "a.txt" and "a.TXT" match, "a.txt.bak" does not.
bool lf_isTxtName(const fs::path& path)
{
    std::string extension = path.extension().string();
    // std::toupper is undefined for negative values, which a plain char can hold for characters
    // outside ASCII, hence the cast.
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".TXT";
}

// The root of the downloaded data: the first AIG-regcodes element of the document.
pugi::xml_node lf_aigRoot(const pugi::xml_document& document) { return document.child("AIG-regcodes"); }

// Only the first character decides, so "1", "true" and "Yes" all count. pugixml gives an empty
// string for a missing attribute, whose first character is the terminating zero, so such a livery
// is not special.
bool lf_isSpecial(const pugi::xml_node& livery)
{
    const char* value = livery.attribute("special").value();
    return value[0] == '1' || value[0] == 't' || value[0] == 'T' || value[0] == 'y' || value[0] == 'Y';
}

// The registration now maps to title; true when it mapped to another title before.
bool lf_register(const std::string& registration, std::string_view title, std::string_view* previous)
{
    // try_emplace leaves an existing entry as it is, so the old title is still there to compare
    // with.
    auto [it, inserted] = g_regcodeTitles.try_emplace(registration, title);
    if (inserted || it->second == title)
        return false;
    // The old title has to be handed out before the assignment below overwrites it.
    if (previous != nullptr)
        *previous = it->second;
    it->second = title;
    return true;
}

// A stored registration that is empty or too long is dropped without a message. A special title is
// pushed once for each registration accepted, so g_specialTitles can hold it several times.
void lf_addAigRegcode(const std::string& stored, std::string_view title, bool special, RegcodeCounts& counts)
{
    if (stored.empty() || stored.size() > g_maxRegcodeLength)
        return;
    if (lf_register(gf_decryptRegcode(stored), title, nullptr))
        ++counts.replaced;
    else
        ++counts.added;
    if (special) {
        g_specialTitles.push_back(title);
        ++counts.special;
    }
}

// Unlike the downloaded data, a wrong length or a replaced title gets a report line here, so that
// users can correct their own files. A later line or file wins over an earlier one for the same
// registration.
void lf_addMyRegcode(const std::string& registration, std::string_view title, bool specialOrSingle,
                     const std::string& file, RegcodeCounts& counts)
{
    if (registration.empty() || registration.size() > g_maxRegcodeLength) {
        g_regcodeReportLines.push_back(
            gf_formatWithPrefix("{}wrong regcode length \"{}\" in {}", registration, file));
        return;
    }
    std::string_view previous;
    if (lf_register(registration, title, &previous)) {
        g_regcodeReportLines.push_back(
            fmt::format("   regcode {} for \"{}\", instead of the same for \"{}\"", registration, title, previous));
        ++counts.replaced;
    } else {
        ++counts.added;
    }
    if (specialOrSingle) {
        g_specialTitles.push_back(title);
        ++counts.special;
    }
}

// A line is title;registrations or title;registrations;#, with commas between the registrations.
// "T;PH-BXA,PH-BXB;#" makes T special through the mark, "T;PH-BXA" through its single
// registration, and "T;PH-BXA,PH-BXB" leaves it ordinary.
void lf_processMyRegcodeLine(const std::string& line, const std::string& file, RegcodeCounts& counts)
{
    if (line.empty())
        return;
    const std::vector<std::string> fields = gf_splitSemicolon(line);
    if (fields.size() <= 1)
        return;   // don't-use titles were read before the scan
    if (fields.size() > 3) {
        g_regcodeReportLines.push_back(fmt::format("{}{} wrong format: {}", g_warnPrefix, file, line));
        gf_logPrefixed(fmt::format("{} wrong format: {}", file, line));
        return;
    }
    // A title without a scanned livery is no error: the user's tables may name liveries that are
    // not installed.
    const std::string_view title = gf_findLiveryTitle(fields[0]);
    if (title.empty())
        return;
    const std::vector<std::string> registrations = gf_splitComma(fields[1]);
    if (registrations.empty())
        return;
    // A third field other than exactly "#" drops the whole line without a message.
    const bool special = fields.size() == 3;
    if (special && fields[2] != "#")
        return;
    // Counted before the length check, so a line with two registrations is not single even if one
    // of them is then refused.
    const bool single = registrations.size() == 1;
    for (const std::string& registration : registrations)
        lf_addMyRegcode(registration, title, special || single, file, counts);
}

// The regular files of input/my_regcodes, in listing order: the path to open
// and the text the messages show. A folder that cannot be listed and an entry
// that cannot be checked (a link loop, no permission, a name too long) are
// skipped, and logged when log is set.
std::vector<ProgramFile> lf_myRegularFiles(bool log)
{
    std::vector<ProgramFile> files;
    std::error_code ec;
    // A missing folder is an ordinary case and returns before anything can be logged.
    if (fs::status(g_myRegcodesFolder.path, ec).type() == fs::file_type::not_found)
        return files;
    // The error_code forms keep a listing failure from throwing: ec ends the loop, whether the
    // folder could not be opened or a later step failed.
    for (fs::directory_iterator it(g_myRegcodesFolder.path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string text = g_myRegcodesFolder.text + "\\" + it->path().filename().string();
        std::error_code entryError;
        // Subfolders give false without an error and are passed over silently, as are entries that
        // have vanished in the meantime.
        if (it->is_regular_file(entryError))
            files.push_back({it->path(), text});
        else if (log && entryError && entryError != std::errc::no_such_file_or_directory)
            gf_logPrefixed(fmt::format("{} cannot be checked, skipped: {}", text, entryError.message()));
    }
    // Files listed before the failure are still returned.
    if (log && ec)
        gf_logPrefixed(fmt::format("{} cannot be read, skipped: {}", g_myRegcodesFolder.text, ec.message()));
    return files;
}

// The .TXT files among them (what cannot be checked was logged when counted).
std::vector<ProgramFile> lf_myRegcodeFiles()
{
    std::vector<ProgramFile> files = lf_myRegularFiles(false);
    std::erase_if(files, [](const ProgramFile& f) { return !lf_isTxtName(f.path); });
    return files;
}

// A line with a title alone is a don't-use title if the title is longer than 8 characters. A line
// with more fields only enters its title in seen, so "Some Title;PH-BXA" followed by "Some Title"
// logs a duplicate and does not add the title. The caller passes a new seen for each file, so
// repeats across files go unnoticed.
void lf_processDontUseLine(const std::string& line, const std::string& file, std::unordered_set<std::string>& seen)
{
    if (line.empty())
        return;
    const std::vector<std::string> fields = gf_splitSemicolon(line);
    if (fields.size() == 1) {
        if (fields[0].size() <= 8)
            return;
        if (seen.insert(fields[0]).second)
            g_dontUseTitles.push_back(fields[0]);
        else
            gf_logPrefixed(fmt::format("don't use title \"{}\" not unique in file {}", fields[0], file));
    } else if (fields.size() >= 2) {
        if (!seen.insert(fields[0]).second)
            gf_logPrefixed(fmt::format("title \"{}\" not unique in file {}", fields[0], file));
    }
}

} // namespace

// The first livery in g_liveries order keeps a registration; a later one with another title
// becomes a clash line and changes nothing. Two liveries with the same title and registration do
// not clash.
void gf_processInlineRegcodes()
{
    std::list<std::string> clashes;
    for (const LiveryData& livery : g_liveries) {
        if (livery.atcid.empty())
            continue;
        const std::string_view title = gf_findLiveryTitle(livery.title);
        // Only a message names the airline and type.
        const auto airlineType = [&] { return fmt::format("{:3} {:4}", livery.airl, livery.type); };
        if (title.empty()) {
            gf_logPrefixed(fmt::format("sys error: livery \"{}\" for a [{}] with regcode {} not available",
                                       livery.title, airlineType(), livery.atcid));
            continue;
        }
        auto [it, inserted] = g_regcodeTitles.try_emplace(livery.atcid, title);
        if (!inserted && it->second != title)
            clashes.push_back(fmt::format("[{}] {} \"{}\" => in use by \"{}\"", airlineType(), livery.atcid,
                                          livery.title, it->second));
    }
    // Without clashes neither the folder nor the file is made.
    if (clashes.empty())
        return;
    fs::create_directories(g_outputErrorsFolder.path);
    gf_writeListLines(clashes, g_inlineRegcodesFile.path);
    gf_logPrefixed(fmt::format("{} in-line regcode clashes, see \"{}\"", clashes.size(), g_inlineRegcodesFile.text));
}

// The user's files are read after the downloaded data because the later registration overwrites
// the earlier one; swapping the two would let the download win.
void gf_processRegcodes()
{
    g_regcodeReportLines.clear();
    const fs::path temp = fs::path("input") / "temp.xml";
    if (gf_downloadAigRegcodes(temp)) {
        gf_readAigRegcodes(temp);
        fs::remove(temp);
    } else {
        gf_logPrefixed("reading AIG-regcodes failed?");
    }
    // The count takes in all regular files, not just .TXT ones, and logs the entries it cannot
    // check. gf_readMyRegcodeFiles lists the folder again without logging, so this call is what
    // reports such problems.
    if (gf_myRegcodeFileCount() > 0)
        gf_readMyRegcodeFiles();
    // Removed before the early return, so that no report of an earlier run stays behind when this
    // one has nothing to tell. Removing a file that does not exist is not an error.
    fs::remove(g_offlineRegcodesFile.path);
    // Each reader adds at least one line, so this is empty only when the download failed and the
    // user's folder gave no files.
    if (g_regcodeReportLines.empty())
        return;
    fs::create_directories(g_outputInfoFolder.path);
    gf_writeLines(g_regcodeReportLines, g_offlineRegcodesFile.path);
    gf_logLine(fmt::format("Offline regcode files processed, results can be found in \"{}\"",
                           g_offlineRegcodesFile.text));
    if (!g_specialTitles.empty())
        gf_logLine(fmt::format("{} special liveries", g_specialTitles.size()));
}

void gf_readAigRegcodes(const fs::path& file)
{
    pugi::xml_document document;
    if (!document.load_file(file.c_str())) {
        g_regcodeReportLines.push_back(fmt::format("{} Failed to load AIG-regcodes file", g_warnPrefix));
        return;
    }
    // An exception ends the reading, but the registrations entered before it stay in the map; the
    // error line then takes the place of the counts line.
    try {
        RegcodeCounts counts;
        // Without the root element pugixml gives a null node with no children, so the loop does
        // not run and the report shows 0 new regcodes.
        for (const pugi::xml_node& livery : lf_aigRoot(document).children("livery")) {
            const std::string_view title = gf_findLiveryTitle(livery.attribute("title").value());
            if (title.empty())
                continue;
            const std::vector<std::string> registrations = gf_splitComma(livery.attribute("reg").value());
            if (registrations.empty())
                continue;
            const bool special = lf_isSpecial(livery);
            for (const std::string& stored : registrations)
                lf_addAigRegcode(stored, title, special, counts);
        }
        g_regcodeReportLines.push_back(fmt::format("{} new regcode{} added from on-line AIG-regcodes data",
                                                   counts.added, lf_pluralUnlessOne(counts.added)) +
                                       lf_countsTail(counts));
    } catch (const std::exception& e) {
        g_regcodeReportLines.push_back(
            fmt::format("{} Error in reading AIG-regcodes file, what: {}", g_warnPrefix, e.what()));
    }
}

int gf_myRegcodeFileCount() { return static_cast<int>(lf_myRegularFiles(true).size()); }

void gf_readMyRegcodeFiles()
{
    g_regcodeReportLines.push_back("Processing files in " + g_myRegcodesFolder.text);
    for (const ProgramFile& each : lf_myRegcodeFiles()) {
        const fs::path& path = each.path;
        const std::string& file = each.text;
        // The try block is inside the loop so that an error in one file does not keep the others
        // from being read.
        try {
            TextFile text{path, {}};
            if (text.readAll(512) == nullptr)
                continue;
            RegcodeCounts counts;
            for (const std::string& line : text.lines)
                lf_processMyRegcodeLine(line, file, counts);
            g_regcodeReportLines.push_back(fmt::format("{}: {} new regcode{} added", file, counts.added,
                                                       lf_pluralUnlessOne(counts.added)) +
                                           lf_countsTail(counts));
        } catch (const std::exception& e) {
            g_regcodeReportLines.push_back(
                fmt::format("{} Error in reading regcode file {}, what: {}", g_warnPrefix, file, e.what()));
        }
    }
}

// Takes the livery elements that have a title but an empty or missing reg attribute.
void gf_readAigDontUseTitles(const fs::path& file)
{
    // Titles from other sources may already be in the list, so the difference in size gives what
    // this call added. After a failed load the closing line reports 0.
    const std::size_t before = g_dontUseTitles.size();
    pugi::xml_document document;
    if (!document.load_file(file.c_str())) {
        gf_logPrefixed(fmt::format("Failed to load AIG-regcodes file {}", file.string()));
    } else {
        try {
            std::unordered_set<std::string> seen;
            for (const pugi::xml_node& livery : lf_aigRoot(document).children("livery")) {
                const std::string title = livery.attribute("title").value();
                if (title.empty() || livery.attribute("reg").value()[0] != '\0')
                    continue;
                if (seen.insert(title).second)
                    g_dontUseTitles.push_back(title);
                else
                    gf_logPrefixed(fmt::format("don't use title \"{}\" not unique in AIG-regcodes", title));
            }
        } catch (const std::exception& e) {
            gf_logPrefixed(fmt::format("Error in reading AIG-regcodes file, what: {}", e.what()));
        }
    }
    const int added = static_cast<int>(g_dontUseTitles.size() - before);
    gf_logLine(fmt::format("{} don't use title{} read", added, lf_pluralUnlessOne(added)));
}

// Reads the same .TXT files as gf_readMyRegcodeFiles, but for the titles alone, and needs no
// livery index.
void gf_readMyDontUseTitles()
{
    const std::size_t before = g_dontUseTitles.size();
    for (const ProgramFile& each : lf_myRegcodeFiles()) {
        const fs::path& path = each.path;
        const std::string& file = each.text;
        try {
            TextFile text{path, {}};
            if (text.readAll(256) == nullptr)
                continue;
            // New for each file, as the duplicate message names the file.
            std::unordered_set<std::string> seen;
            for (const std::string& line : text.lines)
                lf_processDontUseLine(line, file, seen);
        } catch (const std::exception& e) {
            gf_logPrefixed(fmt::format("Error in reading regcode file {}, what: {}", file, e.what()));
        }
    }
    const int added = static_cast<int>(g_dontUseTitles.size() - before);
    gf_logLine(fmt::format("{} don't use title{} read from files in {}", added, lf_pluralUnlessOne(added),
                           g_myRegcodesFolder.text));
}

} // namespace jvt
