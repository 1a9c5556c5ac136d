/*
 * Imitates the Windows registry with a text file of lines "key|value name|type|data", the type
 * being optional. Loading turns each line into an entry of a sorted map from folded key to folded
 * value name to value. Reads fold their arguments with the same helpers, so both sides must keep
 * using lf_keyOf and gf_foldCase alike or lookups miss. Bad lines are reported and skipped, while
 * the good ones stay usable.
 */
#include "platform/system/registry.h"

#include "platform/system/report.h"
#include "platform/system/case_fold.h"
#include "platform/system/known_folders.h"
#include "platform/system/setting_lines.h"

#include <charconv>

namespace jvt::platform {

namespace {

std::vector<std::string_view> lf_splitBackslash(std::string_view text)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Empty parts are dropped, so doubled, leading or trailing backslashes do not matter:
    // "HKLM\\A\" gives "HKLM" and "A". The last round sets start past the end, which stops the
    // loop.
    while (start <= text.size()) {
        size_t end = text.find('\\', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Gives the short and long names of a hive one spelling. The result views a literal, so it
// outlives the local folded text; it is empty for an unknown hive.
std::string_view lf_canonicalHive(std::string_view hive)
{
    std::string folded = gf_foldCase(hive);
    if (folded == "HKEY_LOCAL_MACHINE" || folded == "HKLM") return "HKEY_LOCAL_MACHINE";
    if (folded == "HKEY_CURRENT_USER" || folded == "HKCU") return "HKEY_CURRENT_USER";
    if (folded == "HKEY_CLASSES_ROOT" || folded == "HKCR") return "HKEY_CLASSES_ROOT";
    if (folded == "HKEY_USERS" || folded == "HKU") return "HKEY_USERS";
    if (folded == "HKEY_CURRENT_CONFIG" || folded == "HKCC") return "HKEY_CURRENT_CONFIG";
    return {};
}

// The folded lookup key of a key text; empty when the text names no known hive.
std::string lf_keyOf(std::string_view key, RegistryView view)
{
    std::vector<std::string_view> parts = lf_splitBackslash(gf_trimBlanks(key));
    if (parts.empty()) return {};
    std::string_view hive = lf_canonicalHive(gf_trimBlanks(parts[0]));
    if (hive.empty()) return {};
    std::string result(hive);
    // In the 32-bit view, HKLM\Software\Foo becomes HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432NODE\FOO.
    // The node is added just after SOFTWARE, and not when the caller already named it, which would
    // double it. Other hives read the same in both views.
    for (size_t i = 1; i < parts.size(); ++i) {
        result += '\\';
        result += gf_foldCase(parts[i]);
        // A 32-bit program's HKLM\SOFTWARE is the system's HKLM\SOFTWARE\WOW6432Node.
        if (i == 1 && view == RegistryView::Bits32 && hive == "HKEY_LOCAL_MACHINE" &&
            result == "HKEY_LOCAL_MACHINE\\SOFTWARE" &&
            (parts.size() < 3 || gf_foldCase(parts[2]) != "WOW6432NODE"))
            result += "\\WOW6432NODE";
    }
    return result;
}

// Type names must be in capitals. On false the caller's type is left untouched, and lf_parseLine
// relies on that to keep its String default.
bool lf_typeOf(std::string_view name, RegistryType& type)
{
    if (name == "REG_SZ") type = RegistryType::String;
    else if (name == "REG_EXPAND_SZ") type = RegistryType::ExpandString;
    else if (name == "REG_DWORD") type = RegistryType::Dword;
    else if (name == "REG_QWORD") type = RegistryType::Qword;
    else if (name == "REG_BINARY") type = RegistryType::Binary;
    else return false;
    return true;
}

bool lf_parseNumber(std::string_view text, std::uint64_t limit, std::uint64_t& number)
{
    text = gf_trimBlanks(text);
    int base = 10;
    // from_chars does not accept the 0x prefix itself, so it is taken off here: "0x10" gives 16. A
    // bare "0x" keeps its prefix and fails below, because parsing stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    // The whole text must be used up, so "12abc" is refused, and so is a number above the limit.
    return error == std::errc() && end == text.data() + text.size() && number <= limit;
}

int lf_hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool lf_parseBinary(std::string_view text, std::string& bytes)
{
    // Holds the first digit of a pair until the second arrives, -1 meaning none is waiting.
    // "0a,ff" and "0aff" both give two bytes; "a b" is refused, as a separator may not split a
    // pair. Empty text gives no bytes and is accepted.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == ',') {
            if (high >= 0) return false; // half a byte
            continue;
        }
        int digit = lf_hexDigit(c);
        if (digit < 0) return false;
        if (high < 0) {
            high = digit;
        } else {
            bytes += static_cast<char>(high * 16 + digit);
            high = -1;
        }
    }
    return high < 0;
}

// Reads one line into (key, value name, value); returns the reason when it cannot.
std::string lf_parseLine(std::string_view line, std::string& key, std::string& name, RegistryValue& value,
                         bool& keyOnly)
{
    keyOnly = false;
    size_t first = line.find('|');
    // Lines are stored under the key exactly as the file names it. The 32-bit redirection is
    // applied on reading only, so 32-bit entries must be written with WOW6432Node.
    key = lf_keyOf(first == std::string_view::npos ? line : line.substr(0, first), RegistryView::Bits64);
    if (key.empty()) return "the key does not start with a known hive (HKEY_LOCAL_MACHINE, HKLM, ...)";
    if (first == std::string_view::npos) {
        keyOnly = true;
        return {};
    }
    size_t second = line.find('|', first + 1);
    if (second == std::string_view::npos) return "a value name without data (key|value name|data expected)";
    // The name may be empty, as in "HKLM\A||text", and is then found by reading with an empty
    // value name.
    name = gf_foldCase(gf_trimBlanks(line.substr(first + 1, second - first - 1)));
    std::string_view rest = line.substr(second + 1);
    size_t third = rest.find('|');
    RegistryType type = RegistryType::String;
    std::string_view data = rest;
    // A third bar ends a type only if a known type stands before it. Otherwise it belongs to the
    // data: "HKLM\A|Path|x|y" stores the string "x|y". Text starting with REG_ is refused rather
    // than kept as data, so a mistyped type does not pass for a string.
    if (third != std::string_view::npos && lf_typeOf(gf_trimBlanks(rest.substr(0, third)), type)) {
        data = rest.substr(third + 1);
    } else if (third != std::string_view::npos && gf_trimBlanks(rest.substr(0, third)).starts_with("REG_")) {
        return "unknown value type \"" + std::string(gf_trimBlanks(rest.substr(0, third))) + "\"";
    }
    value = RegistryValue{};
    value.type = type;
    switch (type) {
    case RegistryType::String:
    case RegistryType::ExpandString:
        // String data keeps its blanks, unlike the numbers below.
        value.data = std::string(data);
        break;
    case RegistryType::Dword:
        if (!lf_parseNumber(data, 0xFFFFFFFFull, value.number)) return "REG_DWORD data is not a 32-bit number";
        // The trimmed source text is kept beside the number, so "0x10" stays readable as written.
        value.data = std::string(gf_trimBlanks(data));
        break;
    case RegistryType::Qword:
        if (!lf_parseNumber(data, ~0ull, value.number)) return "REG_QWORD data is not a 64-bit number";
        value.data = std::string(gf_trimBlanks(data));
        break;
    case RegistryType::Binary:
        if (!lf_parseBinary(data, value.data)) return "REG_BINARY data is not a list of hex bytes";
        break;
    }
    return {};
}

} // namespace

std::string_view gf_registryStatusText(RegistryStatus status)
{
    switch (status) {
    case RegistryStatus::Ok: return "found";
    case RegistryStatus::KeyNotFound: return "key not found";
    case RegistryStatus::ValueNotFound: return "value not found";
    case RegistryStatus::WrongType: return "value of another type";
    }
    return "unknown";
}

Registry Registry::parse(std::string_view text, std::vector<std::string>* problems)
{
    Registry registry;
    gf_forEachSettingLine(
        text,
        [&registry](std::string_view line) {
            std::string key;
            std::string name;
            RegistryValue value;
            bool keyOnly = false;
            std::string problem = lf_parseLine(line, key, name, value, keyOnly);
            if (!problem.empty()) return problem;
            // Indexing creates the key even when the line has no value, which makes an empty key
            // exist. A key may be spread over several lines; when a value name is repeated, the
            // later line wins.
            auto& values = registry.m_keys[key];
            if (!keyOnly) values[name] = std::move(value);
            return std::string();
        },
        problems);
    return registry;
}

Registry Registry::load(const std::filesystem::path& file)
{
    std::error_code ec;
    // A missing file is normal and gives an empty registry without a warning; a file that exists
    // but cannot be read is reported.
    if (file.empty() || !std::filesystem::exists(file, ec)) return {};
    std::string text;
    if (!gf_readSettingFile(file, text)) {
        gf_reportWarning("Cannot read the registry file " + file.string());
        return {};
    }
    std::vector<std::string> problems;
    Registry registry = parse(text, &problems);
    for (const std::string& problem : problems)
        gf_reportWarning("Registry file " + file.string() + ", skipped " + problem);
    return registry;
}

bool Registry::keyExists(std::string_view key, RegistryView view) const
{
    std::string wanted = lf_keyOf(key, view);
    if (wanted.empty()) return false;
    if (m_keys.count(wanted)) return true;
    // A key also exists when only something below it is listed: "HKLM\A\B" makes "HKLM\A" exist.
    // In the sorted map, the first entry not less than the prefix shows whether there is one. The
    // closing backslash keeps "HKLM\AB" from counting as below "HKLM\A".
    std::string below = wanted + '\\';
    auto it = m_keys.lower_bound(below);
    return it != m_keys.end() && it->first.starts_with(below);
}

RegistryRead Registry::read(std::string_view key, std::string_view valueName, RegistryView view) const
{
    RegistryRead result;
    std::string wanted = lf_keyOf(key, view);
    // For an unknown hive the wanted key is empty. It matches nothing, since parsing refuses such
    // keys, and the result is KeyNotFound.
    auto it = m_keys.find(wanted);
    if (it == m_keys.end()) {
        // A key known only through its subkeys has no entry of its own, so it reports a missing
        // value, not a missing key.
        result.status = keyExists(key, view) ? RegistryStatus::ValueNotFound : RegistryStatus::KeyNotFound;
        return result;
    }
    auto value = it->second.find(gf_foldCase(gf_trimBlanks(valueName)));
    if (value == it->second.end()) {
        result.status = RegistryStatus::ValueNotFound;
        return result;
    }
    result.status = RegistryStatus::Ok;
    result.value = value->second;
    return result;
}

namespace {

// A read that found a value of another type than the one asked for.
RegistryRead lf_ofType(RegistryRead result, RegistryType type)
{
    // A failed read passes through with its own status. On a mismatch the value is cleared, so no
    // data of the wrong type reaches the caller.
    if (result.ok() && result.value.type != type) {
        result.status = RegistryStatus::WrongType;
        result.value = {};
    }
    return result;
}

} // namespace

RegistryRead Registry::readString(std::string_view key, std::string_view valueName, RegistryView view) const
{
    // The match is exact: a REG_EXPAND_SZ value gives WrongType here, and read must be used to get
    // it.
    return lf_ofType(read(key, valueName, view), RegistryType::String);
}

RegistryRead Registry::readDword(std::string_view key, std::string_view valueName, RegistryView view) const
{
    return lf_ofType(read(key, valueName, view), RegistryType::Dword);
}

std::filesystem::path gf_registryFile()
{
    std::filesystem::path folder = gf_userAppDataFolder();
    // Without a folder the path stays empty, which Registry::load answers with an empty registry.
    if (folder.empty()) return {};
    return folder / "registry.txt";
}

Registry gf_loadRegistry() { return Registry::load(gf_registryFile()); }

} // namespace jvt::platform
