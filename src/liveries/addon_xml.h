#pragma once
// The component paths of a simulator add-on package's add-on.xml, read line
// by line the way the simulator's own packages are laid out: the line right
// after a line that names the component's category carries its <Path>.
#include <string>
#include <string_view>
#include <vector>

namespace jvt {

// The <Path> texts (as they stand, not trimmed) of the lines that follow a
// line holding one of the category words (plain, case-sensitive). A following
// line without a path gives nothing and is not itself taken as a category line.
std::vector<std::string> gf_addOnXmlComponentPaths(const std::vector<std::string>& lines,
                                                   const std::vector<std::string_view>& categoryWords);

} // namespace jvt
