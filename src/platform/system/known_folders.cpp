/*
 * Finds the user's folders from environment variables first and from system data or fixed places
 * after that. The application-data lookup falls back on the home folder, which itself falls back
 * on the password data base. Failure is told by an empty path, so callers must test for it before
 * appending a name.
 */
#include "platform/system/known_folders.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jvt::platform {

namespace {

std::string lf_env(const char* name)
{
    // An unset variable and one set to nothing both come back as an empty string, so callers treat
    // them alike.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::filesystem::path lf_homeFromPasswd()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it has no limit to give. The buffer holds the text pw_dir points to,
    // so the path is copied out before it goes.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
        return {};
    return std::filesystem::path(found->pw_dir);
}

// A folder that only this user can reach: a real directory (not a link), owned
// by this user, with no access for group or others.
bool lf_isPrivateFolder(const std::filesystem::path& folder)
{
    struct stat info {};
    // lstat looks at the link itself, where stat would report the folder behind it.
    if (::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace

std::filesystem::path gf_userHomeFolder()
{
    std::string home = lf_env("HOME");
    if (!home.empty()) return std::filesystem::path(home);
    return lf_homeFromPasswd();
}

std::filesystem::path gf_userAppDataFolder()
{
    std::string own = lf_env("QORV_APPDATA");
    if (!own.empty()) return std::filesystem::path(own);
    std::filesystem::path config(lf_env("XDG_CONFIG_HOME"));
    if (config.is_absolute()) return config;
    std::filesystem::path home = gf_userHomeFolder();
    if (home.empty()) return {};
    return home / ".config";
}

std::filesystem::path gf_userRuntimeFolder()
{
    std::filesystem::path runtime(lf_env("XDG_RUNTIME_DIR"));
    if (runtime.is_absolute()) {
        std::error_code ec;
        if (std::filesystem::is_directory(runtime, ec)) return runtime;
    }
    std::filesystem::path own = std::filesystem::path("/tmp") / ("qorv-" + std::to_string(::getuid()));
    // An existing folder is accepted here because /tmp is shared and an earlier run may have made
    // it; the check below then decides whether it is really private to this user.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (!lf_isPrivateFolder(own)) return {};
    return own;
}

} // namespace jvt::platform
