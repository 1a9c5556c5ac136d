#pragma once
// A scratch world for tests that read or save options: every option back at
// its default, and the program's folders in temporary folders.
#include "support/paths.h"

#include <filesystem>
#include <optional>
#include <string>

namespace jvt::test {

// Every option of the catalogue back at its default value.
void resetAllOptions();

// The application-data folder and the program folder in fresh temporary
// folders: QORV_APPDATA names the first (the folders are recomputed from it),
// the second is the current folder and holds an open Log.txt. The
// destructor closes the log and restores the current folder.
class ScratchProgram {
public:
    ScratchProgram();
    ~ScratchProgram();
    ScratchProgram(const ScratchProgram&) = delete;
    ScratchProgram& operator=(const ScratchProgram&) = delete;

    const std::filesystem::path& appDataRoot() const { return m_appData.path(); }
    const std::filesystem::path& programDir() const { return m_program.path(); }
    // Log.txt as written so far (flushed first).
    std::string logText() const;

private:
    TempDir m_appData;
    TempDir m_program;
    std::optional<ScopedCurrentDir> m_cwd;
};

} // namespace jvt::test
