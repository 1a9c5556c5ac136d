/*
 * Writes text through a buffered C stream laid over a descriptor that is opened and checked first.
 * The checks use the open descriptor, not the path, so they concern the very file that will be
 * written. While no file is open, write, flush and close do nothing.
 */
#include "platform/system/output_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jvt::platform {

OutputFile::~OutputFile()
{
    close();
}

bool OutputFile::open(const std::filesystem::path& path, std::string* problem)
{
    close();
    // O_NONBLOCK keeps the open from hanging on a FIFO without a reader; it fails instead.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        if (problem != nullptr)
            *problem = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (problem != nullptr)
            *problem = "not a plain file";
        return false;
    }
    // Writes block as usual once the file is known to be a plain one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns the descriptor, and fclose closes both.
    m_file = ::fdopen(fd, "w");
    if (m_file == nullptr) {
        // The reason is read before ::close, which may change errno.
        if (problem != nullptr)
            *problem = std::strerror(errno);
        ::close(fd);
        return false;
    }
    return true;
}

void OutputFile::write(std::string_view text)
{
    if (m_file != nullptr && !text.empty())
        std::fwrite(text.data(), 1, text.size(), m_file);
}

void OutputFile::flush()
{
    if (m_file != nullptr)
        std::fflush(m_file);
}

void OutputFile::close()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        // Clearing the pointer makes a second close, or the destructor after it, harmless.
        m_file = nullptr;
    }
}

} // namespace jvt::platform
