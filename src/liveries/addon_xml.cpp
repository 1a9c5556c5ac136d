/*
 * Collects component paths with a one-line memory. A line holding a category word sets a flag, and
 * the next line is then read only for its path. Results keep the order of the lines, duplicates
 * included.
 */
#include "liveries/addon_xml.h"

#include "frame/util/strings.h"

namespace jvt {

std::vector<std::string> gf_addOnXmlComponentPaths(const std::vector<std::string>& lines,
                                                   const std::vector<std::string_view>& categoryWords)
{
    std::vector<std::string> paths;
    bool expectPath = false;
    for (const std::string& line : lines) {
        if (expectPath) {
            expectPath = false;
            if (std::string path = gf_extractPath(line); !path.empty())
                paths.push_back(std::move(path));
            continue;
        }
        for (std::string_view word : categoryWords)
            if (line.find(word) != std::string::npos) {
                expectPath = true;
                // One word is enough; further matches would change nothing.
                break;
            }
    }
    return paths;
}

} // namespace jvt
