#pragma once
// The user's folders as this machine names them.
#include <filesystem>

namespace jvt::platform {

// The user's application-data folder: $QORV_APPDATA, else $XDG_CONFIG_HOME
// (when absolute), else ~/.config. Empty when none of them can be given.
// Read afresh on every call, so a test may change the environment.
std::filesystem::path gf_userAppDataFolder();

// The user's home folder: $HOME, else the password data base. Empty when unknown.
std::filesystem::path gf_userHomeFolder();

// A private folder for per-user runtime files: $XDG_RUNTIME_DIR (when absolute),
// else /tmp/qorv-<uid> (made with mode 0700 when missing). Empty when neither is
// usable; the /tmp folder is refused when it is a link, is not owned by this user
// or is open to others.
std::filesystem::path gf_userRuntimeFolder();

} // namespace jvt::platform
