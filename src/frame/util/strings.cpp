/*
 * Cuts, trims, joins and compares short texts byte by byte, without regard to the locale. The two
 * list splitters share one private loop that trims its pieces with gf_trim, and the comma clean-up
 * splits and rejoins on top of it. The case-blind helpers share one conversion that touches a-z
 * alone, so the bytes of a multi-byte UTF-8 character pass unchanged. No state is kept between
 * calls.
 */
#include "frame/util/strings.h"

#include <algorithm>
#include <utility>

namespace jvt {

namespace {

char lf_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::vector<std::string> lf_split(std::string_view text, char separator, std::size_t room)
{
    std::vector<std::string> pieces;
    // Just a capacity hint: a list with more pieces makes the vector grow.
    pieces.reserve(room);
    std::size_t start = 0;
    // For "a," start becomes 2, the text's size, so the loop ends without an empty last piece; in
    // "a,,b" the second comma is found at start itself and gives an empty piece.
    while (start < text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.push_back(gf_trim(text.substr(start)));
            break;
        }
        pieces.push_back(gf_trim(text.substr(start, end - start)));
        start = end + 1;
    }
    return pieces;
}

} // namespace

std::string gf_trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(g_trimChars);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(g_trimChars);
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> gf_splitComma(const std::string& text) { return lf_split(text, ',', 24); }

std::vector<std::string> gf_splitSemicolon(std::string_view text) { return lf_split(text, ';', 16); }

void gf_removeBlanksAroundCommas(std::string& text)
{
    if (text.find_first_of(g_trimChars) == std::string::npos) return;
    std::string joined;
    for (const auto& piece : gf_splitComma(text)) {
        joined += piece;
        joined += ',';
    }
    // Drops the comma added behind the last piece: " a , b " is joined as "a,b," and ends as
    // "a,b".
    if (!joined.empty()) joined.pop_back();
    text = std::move(joined);
}

std::string gf_splitAtColon(std::string_view text, std::string& after)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        after.clear();
        return std::string(text);
    }
    if (text.find(':', colon + 1) == std::string_view::npos) after = std::string(text.substr(colon + 1));
    return std::string(text.substr(0, colon));
}

std::string gf_extractPath(std::string_view line)
{
    constexpr std::string_view open = "<Path>", close = "</Path>";
    const std::size_t start = line.find(open);
    if (start == std::string_view::npos) return {};
    const std::size_t from = start + open.size();
    // The search begins behind the opening tag, so a "</Path>" standing earlier in the line is
    // passed over.
    const std::size_t end = line.find(close, from);
    if (end == std::string_view::npos) return {};
    return std::string(line.substr(from, end - from));
}

bool gf_containsAny(std::string_view text, std::initializer_list<std::string_view> words)
{
    for (std::string_view word : words)
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}

std::string gf_joinWindowsPath(const std::string& folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    const char last = folder.back();
    return folder + (last == '\\' || last == '/' ? "" : "\\") + std::string(name);
}

void gf_lineHasActiveTrue(bool& flag, std::string_view line)
{
    auto holdsAny = [line](std::initializer_list<std::string_view> words) {
        return std::any_of(words.begin(), words.end(),
                           [line](std::string_view w) { return line.find(w) != std::string_view::npos; });
    };
    if (holdsAny({"Active", "ACTIVE", "active"}) && holdsAny({"True", "TRUE", "true"}))
        flag = true;
}

bool gf_containsIcase(const std::string& text, const std::string& word)
{
    if (word.size() > text.size()) return false;
    const auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                                [](char a, char b) { return lf_upper(a) == lf_upper(b); });
    // An empty word counts as found; std::search returns the end for it when the text is empty
    // too, hence the second test.
    return it != text.end() || word.empty();
}

std::string gf_upperCaseAscii(std::string text)
{
    for (char& c : text) c = lf_upper(c);
    return text;
}

bool gf_equalsUpperCase(const std::string& upper, std::string other)
{
    return gf_upperCaseAscii(std::move(other)) == upper;
}

bool gf_isStarredName(const std::string& name, std::string_view other)
{
    // The size test comes first: it makes other at least one byte long, which back() needs.
    return other.size() == name.size() + 1 && other.back() == '*' && other.substr(0, name.size()) == name;
}

std::string gf_pluralS(int n) { return n == 1 || n < 0 ? std::string() : std::string("s"); }

} // namespace jvt
