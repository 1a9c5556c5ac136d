/*
 * Parses the key lines and section headers of aircraft configuration files and checks what they
 * hold. Small scanners skip blanks and compare without regard to case, and the key and header
 * readers are built on them. Section numbers are gathered line by line and judged only at the end,
 * once the whole file has been seen. Problems are not thrown but added to the findings passed in,
 * while the return value tells the caller whether to go on. The file look-ups share one path
 * resolver, whose listings last until they are dropped.
 */
#include "liveries/cfg_keys.h"

#include "frame/util/strings.h"
#include "liveries/reference_data.h"
#include "liveries/fixes.h"
#include "liveries/type_lookups.h"
#include "platform/system/windows_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace jvt {

namespace {

namespace fs = std::filesystem;

// The white space of the patterns: blank, tab, LF, VT, FF, CR.
bool lf_isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Changes only A to Z, whatever the locale; bytes of non-ASCII characters pass unchanged.
char lf_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t lf_skipSpaces(std::string_view text, std::size_t at)
{
    while (at < text.size() && lf_isSpace(text[at])) ++at;
    return at;
}

// text[at..] begins with word (given in lower case) without regard to ASCII case.
bool lf_startsWithIcase(std::string_view text, std::size_t at, std::string_view word)
{
    // at must not exceed the text's size, or the unsigned subtraction would wrap. The callers pass
    // a result of lf_skipSpaces that started at 0, which stops at the end at the latest.
    if (text.size() - at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lf_lower(text[at + i]) != word[i])
            return false;
    return true;
}

platform::WindowsPathResolver& lf_resolver()
{
    // Created on first use and shared by both look-ups, so a folder listed for one serves the
    // other.
    static platform::WindowsPathResolver resolver;
    return resolver;
}

} // namespace

std::string gf_readKeyValue(std::string_view line, std::string_view key)
{
    std::size_t at = lf_skipSpaces(line, 0);
    if (!lf_startsWithIcase(line, at, key))
        return {};
    at = lf_skipSpaces(line, at + key.size());
    // Only blanks may stand between key and '=', so the key "title" does not match a line "title_x
    // = 1". For "  Title = A 320 " it gives "A 320".
    if (at >= line.size() || line[at] != '=')
        return {};
    at = lf_skipSpaces(line, at + 1);
    std::size_t end = line.size();
    while (end > at && lf_isSpace(line[end - 1])) --end;
    if (end == at)
        return {};
    const std::string_view value = line.substr(at, end - at);
    // '.' of the pattern stops at line breaks, so a value holding one does not match.
    // (One walk: find_first_of asks a library search per character.)
    if (std::any_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }))
        return {};
    return std::string(value);
}

char gf_keyInitial(std::string_view line)
{
    const std::size_t at = lf_skipSpaces(line, 0);
    return at < line.size() ? lf_lower(line[at]) : '\0';
}

std::string gf_fltsimNumberText(std::string_view line)
{
    if (line.size() >= 2 && line.starts_with("//"))
        return {};
    // Both the header and the other forms hold a '['.
    if (line.find('[') == std::string_view::npos)
        return {};
    std::size_t at = lf_skipSpaces(line, 0);
    if (lf_startsWithIcase(line, at, "[fltsim.")) {
        // 8 is the length of "[fltsim.". In "[fltsim.12]" the digits start at 8 and end at 10,
        // where the ']' must stand.
        const std::size_t digits = at + 8;
        std::size_t end = digits;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        // Needs at least one digit, and nothing but blanks after the bracket. "[fltsim.]" and
        // "[fltsim.3] x" fail here and become "10000" below.
        if (end > digits && end < line.size() && line[end] == ']' && lf_skipSpaces(line, end + 1) == line.size())
            return std::string(line.substr(digits, end - digits));
    }
    if (line.find("[fltsim.") != std::string_view::npos || line.find("[FLTSIM.") != std::string_view::npos)
        return "10000";
    return {};
}

void FltsimNumbers::take(std::string_view line)
{
    // Only the first unreadable number is reported, so once it is found later lines are not
    // needed.
    if (m_anyIncorrect)
        return;
    const std::string text = gf_fltsimNumberText(line);
    if (text.empty())
        return;
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The text consists of digits only, so this fails just for a number beyond the int range, such
    // as 99999999999.
    if (error != std::errc() || end != text.data() + text.size()) {
        m_incorrect = std::string(line);
        m_anyIncorrect = true;
        return;
    }
    m_numbers.push_back(number);
}

bool FltsimNumbers::check(const std::string& cfgFileText, ScanFindings& findings)
{
    // Comes before the test for an empty list: if the only header is unreadable, the list is empty
    // too, yet the file must not count as one without sections.
    if (m_anyIncorrect) {
        findings.add(ScanFindings::Kind::logPrefixed, fmt::format("fltsim num {} incorrect", m_incorrect));
        return false;
    }
    if (m_numbers.empty()) {
        findings.add(ScanFindings::Kind::noSections, cfgFileText);
        return true;
    }
    // Sorting lets the sections stand in the file in any order. Afterwards each number must equal
    // its position: 0, 2 fails at 2, and 0, 1, 1 fails at the second 1, where 2 was expected.
    std::sort(m_numbers.begin(), m_numbers.end());
    int expected = 0;
    for (int number : m_numbers) {
        if (number != expected) {
            // 10000 is what gf_fltsimNumberText gives for a malformed header, so it gets its own
            // wording.
            const std::string reason = number == 10000
                                           ? std::string("a [fltsim.] section without a number")
                                           : fmt::format("non-consecutive [fltsim.x] numbers at .x={}", number);
            findings.add(ScanFindings::Kind::invalidCfg, cfgFileText + " contains " + reason);
            return false;
        }
        ++expected;
    }
    return true;
}

bool gf_checkFltsimNumbers(const std::vector<std::string>& lines, const std::string& cfgFileText,
                           ScanFindings& findings)
{
    FltsimNumbers numbers;
    for (const std::string& line : lines)
        numbers.take(line);
    return numbers.check(cfgFileText, findings);
}

std::string gf_validOrFixedType(const std::string& code, const std::string& cfgFileText, ScanFindings& findings)
{
    // Validity is tested first, so an entry in the fix table has no effect on a code that is
    // already valid.
    if (gf_isValidType(code))
        return code;
    if (auto fix = g_modelFixes.find(code); fix != g_modelFixes.end()) {
        findings.add(ScanFindings::Kind::fix, gf_fixLine(code, cfgFileText, fix->second));
        return fix->second;
    }
    findings.add(ScanFindings::Kind::invalidAircraft, gf_invalidAircraftCodeLine(code, cfgFileText));
    return {};
}

bool gf_isZzzCode(const std::string& code)
{
    return code == "BOE" || code == "AIB" || code == "EMB" || code == "BBA" || code == "AED";
}

std::string gf_folderText(const std::string& fileText)
{
    // Accepts both separators, even mixed: "a\b/c.cfg" gives "a\b".
    const std::size_t last = fileText.find_last_of("\\/");
    return last == std::string::npos ? std::string() : fileText.substr(0, last);
}

std::string gf_workAtcId(const std::string& value, const std::string& title, AtcIdForm form, ScanFindings& findings)
{
    const bool cfg = form == AtcIdForm::cfg;
    // "G-ABCD;spare" becomes "G-ABCD" in the cfg form and stays whole in the other. Without a ';'
    // the find gives npos, and substr then keeps the full value.
    const std::string cut = cfg ? value.substr(0, value.find(';')) : value;
    const std::vector<std::string> pieces = gf_splitComma(cut);
    if (pieces.empty()) {
        findings.add(ScanFindings::Kind::log, fmt::format("invalid atc_id={} ==> in: {}", cut, title));
        return {};
    }
    // Every piece must pass: the first bad one refuses the whole value, even when the others are
    // good.
    for (const std::string& piece : pieces) {
        if (piece.empty()) {
            findings.add(ScanFindings::Kind::log, cfg ? fmt::format("empty regcode in {} {}", title, cut)
                                                      : fmt::format(" empty regcode in: {}", value));
            return {};
        }
        // The size counts bytes, so a character stored in several bytes uses up more than one of
        // the 12.
        if (piece.size() > 12) {
            findings.add(ScanFindings::Kind::log,
                         cfg ? fmt::format("regcode: {}, has more than 12 chars or contains UTF16 chars in \"{}\"?",
                                           piece, title)
                             : fmt::format("regcode: {}, has more than 12 chars in title: {}", piece.size(), title));
            return {};
        }
        if (piece.find('*') != std::string::npos) {
            findings.add(ScanFindings::Kind::logPrefixed,
                         fmt::format("{} {} wild cards no longer supported, atc_id skipped ", title, piece));
            return {};
        }
    }
    // Two or more good pieces also give an empty result, but without a message.
    return pieces.size() == 1 ? pieces.front() : std::string();
}

bool gf_scanIsDirectory(const fs::path& folder, const std::string& relative)
{
    const fs::path path = lf_resolver().resolveBelow(folder, relative);
    // status follows symbolic links, so a link to a folder counts as a folder. A path that does
    // not exist gives false, not an exception.
    return fs::is_directory(fs::status(path));
}

bool gf_scanIsRegularFile(const fs::path& folder, const std::string& relative)
{
    const fs::path path = lf_resolver().resolveBelow(folder, relative);
    return fs::is_regular_file(fs::status(path));
}

void gf_forgetScanListings() { lf_resolver().forgetListings(); }

} // namespace jvt
