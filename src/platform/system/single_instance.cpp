/*
 * Makes a named lock out of flock on a file that stays open. The constructor turns the name into a
 * file name, opens the file, tries the lock without waiting and records the outcome in the status
 * and problem text instead of throwing a lock error. The open descriptor is the lock: moving an
 * object hands it over, and destroying the object gives it up. The process-wide function keeps
 * successful locks in a map that is never destroyed, which is why they last until the process
 * ends.
 */
#include "platform/system/single_instance.h"

#include "platform/system/known_folders.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jvt::platform {

namespace {

// Takes the error number as an argument, because calls made before the text is built may change
// errno.
std::string lf_errnoText(const std::string& what, const std::filesystem::path& file, int error)
{
    return what + " " + file.string() + ": " + std::strerror(error);
}

} // namespace

// Different names can share a file: "a b" and "a_b" both give "a_b.lock" and so exclude each
// other.
std::string gf_instanceLockFileName(std::string_view name)
{
    std::string result;
    result.reserve(name.size() + 5);
    for (char c : name) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
        result += keep ? c : '_';
    }
    // An empty name gives "_.lock" and ".." gives "_...lock", so the file name never starts as
    // bare dots.
    if (result.empty() || result.find_first_not_of('.') == std::string::npos) result = "_" + result;
    return result + ".lock";
}

SingleInstanceLock::SingleInstanceLock(std::string_view name, const std::filesystem::path& folder)
{
    std::filesystem::path dir = folder.empty() ? gf_userRuntimeFolder() : folder;
    if (dir.empty()) {
        m_problem = "no private runtime folder for the instance lock";
        return;
    }
    m_file = dir / gf_instanceLockFileName(name);
    // O_NOFOLLOW: a link planted in place of the lock file is never followed.
    int fd = ::open(m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_problem = lf_errnoText("cannot open", m_file, errno);
        return;
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of blocking the
    // start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno.
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            m_status = InstanceLockStatus::HeldElsewhere;
        } else {
            m_problem = lf_errnoText("cannot lock", m_file, error);
        }
        return;
    }
    // The holder's process id, for whoever wonders which copy runs.
    std::string pid = std::to_string(::getpid()) + "\n";
    // Written only once the lock is held, so a losing process cannot overwrite the holder's id.
    // Emptying the file first keeps digits of a longer old id from staying behind. A failure here
    // is ignored, as the lock does not depend on the content.
    if (::ftruncate(fd, 0) == 0) {
        ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)written;
    }
    m_fd = fd;
    m_status = InstanceLockStatus::Held;
}

SingleInstanceLock::~SingleInstanceLock() { release(); }

SingleInstanceLock::SingleInstanceLock(SingleInstanceLock&& other) noexcept
    : m_fd(other.m_fd), m_status(other.m_status), m_file(std::move(other.m_file)),
      m_problem(std::move(other.m_problem))
{
    // Without this the moved-from object's destructor would unlock and close the descriptor now
    // owned here.
    other.m_fd = -1;
    other.m_status = InstanceLockStatus::Unavailable;
}

SingleInstanceLock& SingleInstanceLock::operator=(SingleInstanceLock&& other) noexcept
{
    if (this != &other) {
        // The lock held so far goes first; overwriting m_fd would leak its descriptor and keep
        // that lock taken.
        release();
        m_fd = other.m_fd;
        m_status = other.m_status;
        m_file = std::move(other.m_file);
        m_problem = std::move(other.m_problem);
        other.m_fd = -1;
        other.m_status = InstanceLockStatus::Unavailable;
    }
    return *this;
}

void SingleInstanceLock::release()
{
    if (m_fd >= 0) {
        // The file stays: removing it would let a third process lock a new
        // file while a second one still waits on the old one.
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

InstanceLockStatus gf_holdSingleInstance(std::string_view name, std::string* problem)
{
    // Locks held for the process's life, by name; never destroyed.
    static std::mutex mutex;
    static auto* held = new std::map<std::string, SingleInstanceLock, std::less<>>();
    std::lock_guard lock(mutex);
    // flock belongs to the open file, not the process, so a second attempt here would see our own
    // lock as HeldElsewhere. This early return leaves `problem` untouched.
    if (held->find(name) != held->end()) return InstanceLockStatus::Held;
    SingleInstanceLock attempt(name);
    InstanceLockStatus status = attempt.status();
    if (problem) *problem = attempt.problem();
    // Only a lock that was obtained is kept, so after a failure the next call tries again.
    if (status == InstanceLockStatus::Held) held->emplace(std::string(name), std::move(attempt));
    return status;
}

} // namespace jvt::platform
