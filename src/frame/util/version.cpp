/*
 * Turns version text into numbers and back. Both public readers hand their text to one filler,
 * which tries three number runs first and a JSON object second, and reports whether it got all
 * three fields. The lenient reader ignores that report and returns what was filled; the strict one
 * returns a value only when the report is true.
 */
#include "frame/util/version.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <regex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace jvt {

const Version g_programVersion{10, 4, 3};

namespace {

// Fills what it can; returns true when all three fields were read.
bool lf_parseInto(std::string_view text, Version& version)
{
    version = Version{};
    if (text.empty()) return false;

    // Static, so the pattern is compiled once, on the first non-empty text.
    static const std::regex dotted(R"((\d+).(\d+).(\d+))", std::regex::ECMAScript);
    std::match_results<std::string_view::const_iterator> match;
    if (std::regex_match(text.begin(), text.end(), match, dotted)) {
        int* fields[] = {&version.major, &version.minor, &version.patch};
        for (int i = 0; i < 3; ++i) {
            const auto& group = match[i + 1];
            int value = 0;
            auto [end, ec] = std::from_chars(&*group.first, &*group.first + group.length(), value);
            // A run too long for an int passes the pattern but fails here: "5.99999999999.1"
            // returns false and leaves 5.0.0.
            if (ec != std::errc() || end != &*group.first + group.length()) return false;
            *fields[i] = value;
        }
        return true;
    }

    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    const auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return false;
    std::pair<const char*, int*> members[] = {
        {"major", &version.major}, {"minor", &version.minor}, {"patch", &version.patch}};
    for (auto& [name, field] : members) {
        auto it = json.find(name);
        if (it == json.end() || !it->is_number_integer()) return false;
        // Unsigned values get their own branch because a number above the signed 64-bit range,
        // read as signed, could turn negative and pass the range test.
        if (it->is_number_unsigned()) {
            auto value = it->get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
            *field = static_cast<int>(value);
        } else {
            auto value = it->get<std::int64_t>();
            if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
            *field = static_cast<int>(value);
        }
    }
    return true;
}

} // namespace

std::string Version::toString() const { return fmt::format("{}.{}.{}", major, minor, patch); }

Version gf_parseVersion(std::string_view text)
{
    Version version;
    lf_parseInto(text, version);
    return version;
}

std::optional<Version> gf_tryParseVersion(std::string_view text)
{
    Version version;
    if (!lf_parseInto(text, version)) return std::nullopt;
    return version;
}

} // namespace jvt
