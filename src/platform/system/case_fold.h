#pragma once
// Comparing names without regard to case, the way the Windows file system and
// registry do: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters are
// folded to upper case; other characters and bytes that are not UTF-8 compare
// as they are.
#include <string>
#include <string_view>

namespace jvt::platform {

// The upper-case fold of a UTF-8 text (a key for maps).
std::string gf_foldCase(std::string_view text);
bool gf_equalsNoCase(std::string_view a, std::string_view b);

} // namespace jvt::platform
