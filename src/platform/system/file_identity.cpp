/*
 * Identifies a file by device and inode number together, since inode numbers repeat from one file
 * system to another.
 */
#include "platform/system/file_identity.h"

#include <sys/stat.h>

namespace jvt::platform {

std::optional<FileIdentity> gf_fileIdentity(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace jvt::platform
