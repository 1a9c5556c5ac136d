#pragma once
// The small line-by-line settings files of this platform layer (registry.txt,
// drives.txt): how their text is cut into lines and how a file is read whole.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace jvt::platform {

// Blanks and tabs at both ends removed.
std::string_view gf_trimBlanks(std::string_view text);

// Calls readLine for every line of a settings text that holds a setting:
//   - a UTF-8 byte-order mark at the very start is dropped;
//   - a line ends at LF, a CR right before it is not part of the line;
//   - blank lines and lines whose first non-blank character is '#' or ';'
//     are skipped.
// readLine gets the line as it stands (not trimmed) and returns an empty text
// when it took the line, else the reason it could not; each reason is added to
// `problems` as "line {number}: {reason}" (lines counted from 1).
void gf_forEachSettingLine(std::string_view text, const std::function<std::string(std::string_view line)>& readLine,
                           std::vector<std::string>* problems);

// The whole content of a file; false when it cannot be opened or read.
bool gf_readSettingFile(const std::filesystem::path& file, std::string& text);

} // namespace jvt::platform
