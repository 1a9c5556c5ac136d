#pragma once
// The program's version number: major, minor, patch, written "{}.{}.{}" and
// ordered by major, then minor, then patch. 0.0.0 stands for an unknown version.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace jvt {

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;

    std::string toString() const;
    bool isUnknown() const { return major == 0 && minor == 0 && patch == 0; }

    friend auto operator<=>(const Version&, const Version&) = default;
    friend bool operator==(const Version&, const Version&) = default;
};

// The running program's version.
extern const Version g_programVersion;

// Reads "1.2.3" (any single character between the three digit runs) or a JSON
// object with integer members "major", "minor" and "patch". Reading stops at
// the first thing it cannot understand: the fields read before keep their
// values, the rest stay 0 (so "abc" gives 0.0.0 and {"major":11} 11.0.0).
Version gf_parseVersion(std::string_view text);

// The strict form: a value only when the whole text was understood, all three
// fields included; nothing for anything else.
std::optional<Version> gf_tryParseVersion(std::string_view text);

} // namespace jvt
