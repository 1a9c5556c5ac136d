#pragma once
// Empties a folder of generated files.
#include <filesystem>

namespace jvt {

// Removes every entry directly inside folder (files and empty folders; no
// recursion). A missing folder is no error. An entry that reports nothing
// removed is logged "<path> could not be removed". Any file-system error is
// thrown on as UserErrorException 5 with the error's text.
void gf_clearFolderFiles(const std::filesystem::path& folder);

} // namespace jvt
