/*
 * Clears one folder level entry by entry and stops at the first file-system error, with the
 * earlier removals already done.
 */
#include "frame/parameters/folder_clearing.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"

namespace jvt {

namespace fs = std::filesystem;

void gf_clearFolderFiles(const fs::path& folder)
{
    try {
        if (!fs::exists(folder) || !fs::is_directory(folder)) {
            return;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            // symlink_status looks at the link itself, so a link whose target is gone still counts
            // and is removed.
            if (fs::exists(fs::symlink_status(entry.path()))) {
                if (!fs::remove(entry.path())) {
                    gf_log(entry.path().string() + " could not be removed");
                }
            }
        }
    } catch (const fs::filesystem_error& error) {
        throw UserErrorException(5, error.what());
    }
}

} // namespace jvt
