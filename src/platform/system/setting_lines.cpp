/*
 * Cuts settings text into lines for a caller's reader and loads a file into one string. The two
 * steps are separate: the lines handed to the reader are views into the text, so a reader that
 * keeps a part must copy it or keep the text alive.
 */
#include "platform/system/setting_lines.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace jvt::platform {

std::string_view gf_trimBlanks(std::string_view text)
{
    constexpr std::string_view blanks = " \t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

void gf_forEachSettingLine(std::string_view text, const std::function<std::string(std::string_view line)>& readLine,
                           std::vector<std::string>* problems)
{
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // A last line without LF has end at text.size(), so start passes the size and the loop
        // stops.
        start = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::string_view trimmed = gf_trimBlanks(line);
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
        std::string problem = readLine(line);
        if (!problem.empty() && problems) problems->push_back("line " + std::to_string(number) + ": " + problem);
    }
}

bool gf_readSettingFile(const std::filesystem::path& file, std::string& text)
{
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    // An empty file sets failbit on content, not badbit on in, so it gives true and an empty text.
    if (in.bad()) return false;
    text = std::move(content).str();
    return true;
}

} // namespace jvt::platform
