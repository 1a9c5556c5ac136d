#pragma once
// Text helpers shared by the readers of lists and configuration files.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace jvt {

// The white space of gf_trim: blank, tab, LF and CR, nothing else.
inline constexpr std::string_view g_trimChars = " \t\n\r";

std::string gf_trim(std::string_view text);

// Pieces between separators, each trimmed; an empty piece between two
// separators is kept, a separator at the very end adds none, an empty text
// gives none: "a , b,,c," -> "a", "b", "", "c".
std::vector<std::string> gf_splitComma(const std::string& text);
std::vector<std::string> gf_splitSemicolon(std::string_view text);

// When the text holds white space: its gf_splitComma pieces joined with ','.
void gf_removeBlanksAroundCommas(std::string& text);

// The part before the first ':' (the whole text without one). after gets the
// part behind it when there is exactly one ':', is emptied when there is none,
// and keeps its value when there are more.
std::string gf_splitAtColon(std::string_view text, std::string& after);

// The text between "<Path>" and the next "</Path>", empty without both tags.
std::string gf_extractPath(std::string_view line);

// True when the text holds any of the words (plain, case-sensitive substrings).
bool gf_containsAny(std::string_view text, std::initializer_list<std::string_view> words);

// folder + "\\" + name (no second backslash when folder ends in '\\' or '/');
// name alone when folder is empty. Windows path texts.
std::string gf_joinWindowsPath(const std::string& folder, std::string_view name);

// Sets flag when the line holds "Active", "ACTIVE" or "active" and "True",
// "TRUE" or "true", anywhere and in any order; never clears it.
void gf_lineHasActiveTrue(bool& flag, std::string_view line);

// True when text contains word, ASCII letters compared without regard to case.
// The word is a plain text, not a pattern. Never throws.
bool gf_containsIcase(const std::string& text, const std::string& word);

// text with a-z raised to A-Z (every other byte as it is).
std::string gf_upperCaseAscii(std::string text);

// other with a-z raised to A-Z equals upper exactly (pass upper in capitals).
bool gf_equalsUpperCase(const std::string& upper, std::string other);

// other is name followed by '*'.
bool gf_isStarredName(const std::string& name, std::string_view other);

// "" for 1 and negative counts, else "s".
std::string gf_pluralS(int n);

} // namespace jvt
