/*
 * Turns the airport records of one scenery file into link files or generated stand files.
 * gf_toParkingPositions reads the file and hands each admitted record to gf_processAirportRecord,
 * which tries the archive link first and then decodes the record, because the decoded stand count
 * is compared with the archived one to decide on a generated file. Several workers run this at
 * once, so linking and generating each have a mutex, and results meet in g_scanProducedFiles and
 * the scan messages.
 */
#include "stands/addon_airport_record.h"

#include "frame/log/log.h"
#include "frame/util/text_file.h"
#include "liveries/type_lookups.h"
#include "stands/addon_airport_scan.h"
#include "stands/generated_stand_file.h"
#include "stands/scan_messages.h"
#include "stands/stand_file_fetch.h"

#include <fmt/format.h>

#include <cctype>
#include <climits>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace jvt {

std::atomic<bool> g_scanProducedFiles{false};

namespace {

// The link step of all workers, one at a time.
std::mutex lf_archiveLinkMutex;
// Generated files of one airport can come from two scenery files at once.
std::mutex lf_generateMutex;

// Only the blank is replaced: "Pub Name" gives "Pub%20Name", and other characters pass through
// unchanged.
std::string lf_blanksAsPercent20(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

// The stand count written from the entry's fifth character on: leading blanks
// and a sign allowed, text after the digits ignored.
int lf_archivedStandCount(const std::string& entry)
{
    // The first four characters are skipped unread, so "EDDF 12" gives 12. An entry of four
    // characters or fewer has no digits and ends in invalid_argument.
    std::size_t k = 4;
    while (k < entry.size() && std::isspace(static_cast<unsigned char>(entry[k])))
        ++k;
    bool negative = false;
    if (k < entry.size() && (entry[k] == '+' || entry[k] == '-'))
        negative = entry[k++] == '-';
    long long value = 0;
    const std::size_t digits = k;
    for (; k < entry.size() && std::isdigit(static_cast<unsigned char>(entry[k])); ++k) {
        value = value * 10 + (entry[k] - '0');
        // Stopping here keeps value from overflowing however many digits follow. INT_MAX + 1 is
        // let through because with a minus sign it is INT_MIN; the range test after the sign
        // refuses it when positive.
        if (value > static_cast<long long>(INT_MAX) + 1)
            throw std::out_of_range("stoi argument out of range");
    }
    if (k == digits)
        throw std::invalid_argument("invalid stoi argument");
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN)
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(value);
}

// Writes folder/CODE.txt with the reference; false when it could not be written.
bool lf_writeLinkFile(const char* folder, const std::string& code, const std::string& reference)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = std::filesystem::path(folder) / gf_linkFileName(code);
    // Noted also when the write fails: a file written before then stays.
    gf_noteScanOutput(file);
    if (gf_writeTextFile(reference, file, true))
        return true;
    gf_addScanMessage(fmt::format("===> Writing {} did not succeed", file.string()));
    return false;
}

bool lf_linkOrbxAirport(const std::string& code)
{
    const std::optional<std::string> reference = gf_orbxArchiveReference(code);
    if (!reference || !lf_writeLinkFile(g_myOrbxFolder, code, *reference))
        return false;
    gf_addScanMessage(fmt::format("{} airport {} linked to {}", "ORBX", code, *reference));
    return true;
}

// count is filled in before the link file is written, so it keeps the archived number even when
// that write fails.
bool lf_linkThirdpartyAirport(const std::string& publisher, const std::string& code, int& count)
{
    const std::optional<std::string> reference = gf_thirdpartyArchiveReference(publisher, code, count);
    if (!reference || !lf_writeLinkFile(g_myThirdpartyFolder, code, *reference))
        return false;
    gf_addScanMessage(fmt::format("thirdparty airport {} linked to {}", code, *reference));
    return true;
}

void lf_addScanMessages(const std::vector<std::string>& messages)
{
    for (const std::string& m : messages)
        gf_addScanMessage(m);
}

} // namespace

std::optional<std::string> gf_orbxArchiveReference(const std::string& code)
{
    if (!g_simAddonAirports.contains(code)) {
        gf_addScanMessage(fmt::format("{} does not exist as simaddon", code));
        return std::nullopt;
    }
    return "archive/ORBX/" + code + ".xml";
}

std::optional<std::string> gf_thirdpartyArchiveReference(const std::string& publisher, const std::string& code,
                                                         int& count)
{
    const std::string reference = "archive/thirdparty/" + lf_blanksAsPercent20(publisher) + "/" + code + ".xml";
    for (const ThirdPartyAirports& p : g_thirdPartyAirports) {
        if (p.publisher != publisher)
            continue;
        for (const std::string& entry : p.airports) {
            // Compares only the start of the entry: code "EDDF" finds "EDDF 12". The first match
            // decides, and an entry shorter than the code cannot match.
            if (entry.compare(0, code.size(), code) != 0)
                continue;
            try {
                count = lf_archivedStandCount(entry);
            } catch (const std::exception& e) {
                gf_logPrefixed(fmt::format("{} {} {} {}", publisher, code, entry, e.what()));
                // An unreadable number does not prevent the link. With a count of 0, a single
                // decoded stand is enough for a generated file beside it.
                count = 0;
            }
            return reference;
        }
    }
    gf_addScanMessage(fmt::format("thirdparty {}{} does not exist", publisher, code));
    return std::nullopt;
}

ArchiveLink gf_linkToArchive(const std::string& code, const std::string& bglPath)
{
    std::lock_guard lock(lf_archiveLinkMutex);
    ArchiveLink link;
    link.publisher = gf_publisherFromFilename(bglPath);
    // With no publisher there is no archive to look in. linked stays false, so an airport with
    // stands gets a generated file.
    if (link.publisher == "unknown")
        return link;
    link.linked = link.publisher == "ORBX" ? lf_linkOrbxAirport(code)
                                           : lf_linkThirdpartyAirport(link.publisher, code, link.archivedCount);
    if (link.linked)
        g_scanProducedFiles = true;
    return link;
}

std::string gf_generatedMessage(const std::string& code, int positions, int helipads)
{
    // The plural starts at two: one stand gives "1 position". positions includes the helipads, and
    // without helipads the second part is left out.
    std::string text = fmt::format("Generated {}.xml: {} position{}", code, positions, positions >= 2 ? "s" : "");
    if (helipads >= 1)
        text += fmt::format(", of which {} helipad{}", helipads, helipads == 1 ? "" : "s");
    return text;
}

void gf_generateParkFile(const DecodedAirport& airport, const std::string& publisher, const std::string& bglPath)
{
    if (airport.stands.empty())
        return;
    const std::filesystem::path folder = publisher == "ORBX" ? g_myOrbxFolder : g_myThirdpartyFolder;
    gf_addScanMessage(gf_generatedMessage(airport.icao, static_cast<int>(airport.stands.size()), airport.helipads));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / gf_standFileName(airport.icao);
    bool written = false;
    // Noted before the write is tried, so the file of an earlier scan is kept when this write
    // fails.
    gf_noteScanOutput(file);
    {
        std::lock_guard lock(lf_generateMutex);
        written = gf_writeGeneratedStandFile(airport, publisher, bglPath, file);
    }
    if (written)
        g_scanProducedFiles = true;
    else
        gf_addScanMessage(fmt::format("===> Generating {} did not succeed", file.string()));
}

void gf_processAirportRecord(const SceneryWords& words, const AirportRecordAt& record, const std::string& bglPath)
{
    // Linking comes before decoding, so a link file already written stays even when the decoding
    // throws.
    const ArchiveLink link = gf_linkToArchive(record.identifier, bglPath);
    std::vector<std::string> messages;
    DecodedAirport airport;
    try {
        airport = gf_decodeAirportRecord(words, record, bglPath, messages);
    } catch (...) {
        lf_addScanMessages(messages);
        throw;
    }
    lf_addScanMessages(messages);
    const int n = static_cast<int>(airport.stands.size());
    if (link.archivedCount < n)
        gf_addScanMessage(fmt::format("===> {} has {} parkpos while archived one has {}", airport.icao, n,
                                      link.archivedCount));
    // A thirdparty airport linked with 10 archived stands but 12 decoded ones gets a generated
    // file beside its link; with 12 and 12 only the link is written. The publisher test is needed
    // because an ORBX link leaves archivedCount at 0, and each linked ORBX airport with stands
    // would be generated too.
    if (!link.linked || (link.archivedCount < n && link.publisher != "ORBX"))
        gf_generateParkFile(airport, link.publisher, bglPath);
    gf_scanStep();
}

void gf_toParkingPositions(const std::filesystem::path& file)
{
    std::vector<std::uint8_t> bytes;
    std::string refused;
    if (!gf_readSceneryFile(file, bytes, refused)) {
        // An empty text means the file is passed over without a message.
        if (!refused.empty()) {
            gf_logPrefixed(refused);
            gf_addScanMessage("===> " + refused);
        }
        return;
    }
    const SceneryWords words(bytes);
    const std::string path = file.string();
    std::size_t records = 0;
    bool reported = false;
    gf_walkAirportRecords(words, [&](const SceneryWords& recordWords, const AirportRecordAt& record) {
        // The limit per file is tested before a place of the whole scan is taken, so records
        // beyond it use up no places meant for other files. The remaining records still arrive
        // here one by one, and reported keeps the message to one.
        if (++records > g_sceneryFileAirportLimit) {
            if (!reported) {
                reported = true;
                const std::string text = fmt::format("{} holds more than {} airport records, the rest is left out",
                                                     path, g_sceneryFileAirportLimit);
                gf_logPrefixed(text);
                gf_addScanMessage("===> " + text);
            }
            return;
        }
        if (!gf_takeScanOutputPlace()) {
            return;
        }
        gf_processAirportRecord(recordWords, record, path);
    });
}

} // namespace jvt
