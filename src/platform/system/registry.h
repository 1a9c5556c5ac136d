#pragma once
// A read-only registry, answered from a text file.
//
// The file is "registry.txt" in the user's application-data folder. One value
// a line, fields separated by '|':
//
//     key|value name|data                   a string value (REG_SZ)
//     key|value name|TYPE|data              a value of the named type
//     key                                   a key without values
//
//   - key: a hive (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT,
//     HKEY_USERS, HKEY_CURRENT_CONFIG, or HKLM, HKCU, HKCR, HKU, HKCC) and the
//     sub-key path with backslashes, e.g. the line
//     `HKEY_LOCAL_MACHINE\SOFTWARE\Lockheed Martin\Prepar3D v5|SetupPath|C:\Program Files\Lockheed Martin\Prepar3D v5\`
//   - value name: empty for the key's default value.
//   - TYPE: REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_QWORD (decimal or 0x hex) or
//     REG_BINARY (hex bytes, blanks and commas allowed between them).
//   - data: everything after the separator before it, '|' included, up to the
//     end of the line. A string line whose data holds '|' is read as typed only
//     when the field after the value name is one of the type names above.
//   - Keys and value names match without regard to case; blanks around them
//     are dropped. Blank lines and lines starting with '#' or ';' are skipped.
//     A later line for the same value replaces an earlier one.
//   - Views: keys are those of the 64-bit view. What a 32-bit program sees
//     under HKEY_LOCAL_MACHINE\SOFTWARE is written, as the system stores it,
//     under HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node.
//
// A line that cannot be read is skipped with a log line naming the file, the
// line number and the reason. A missing file is an empty registry.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace jvt::platform {

enum class RegistryView { Bits64, Bits32 };
enum class RegistryType { String, ExpandString, Dword, Qword, Binary };
enum class RegistryStatus { Ok, KeyNotFound, ValueNotFound, WrongType };

struct RegistryValue {
    RegistryType type = RegistryType::String;
    std::string data;        // the text (UTF-8) or the bytes of a binary value
    std::uint64_t number = 0; // REG_DWORD and REG_QWORD
};

struct RegistryRead {
    RegistryStatus status = RegistryStatus::KeyNotFound;
    RegistryValue value;
    bool ok() const { return status == RegistryStatus::Ok; }
};

std::string_view gf_registryStatusText(RegistryStatus status);

class Registry {
public:
    Registry() = default;
    // Reads the text of a registry file; each skipped line adds one text to
    // `problems` ("line {}: {}").
    static Registry parse(std::string_view text, std::vector<std::string>* problems = nullptr);
    // Reads a registry file; a missing file gives an empty registry (no log
    // line), skipped lines are logged.
    static Registry load(const std::filesystem::path& file);

    // True when the key, or a key below it, is in the file (parents of a listed
    // key exist, as they do in the system's registry).
    bool keyExists(std::string_view key, RegistryView view = RegistryView::Bits64) const;
    // Any value; KeyNotFound or ValueNotFound when absent.
    RegistryRead read(std::string_view key, std::string_view valueName,
                      RegistryView view = RegistryView::Bits64) const;
    // A REG_SZ value; WrongType for a value of another type.
    RegistryRead readString(std::string_view key, std::string_view valueName,
                            RegistryView view = RegistryView::Bits64) const;
    // A REG_DWORD value; WrongType for a value of another type.
    RegistryRead readDword(std::string_view key, std::string_view valueName,
                           RegistryView view = RegistryView::Bits64) const;

    bool empty() const { return m_keys.empty(); }

private:
    // Folded key -> folded value name -> value.
    std::map<std::string, std::map<std::string, RegistryValue>> m_keys;
};

// "registry.txt" in the user's application-data folder (empty when that folder is unknown).
std::filesystem::path gf_registryFile();
// The registry of gf_registryFile(), read afresh.
Registry gf_loadRegistry();

} // namespace jvt::platform
