#pragma once
// One running copy per user: a named lock held for the process's life.
//
// The lock is a file in the user's runtime folder, named from the lock's name
// ("Local\$Qorvalis_P3D$" -> "Local__Qorvalis_P3D_.lock"), locked with flock.
// The system drops the lock when the holding process ends, however it ends, so
// a stale file never blocks a later start.
#include <filesystem>
#include <string>
#include <string_view>

namespace jvt::platform {

inline constexpr std::string_view g_singleInstanceName = "Local\\$Qorvalis_P3D$";

enum class InstanceLockStatus {
    Held,          // this process holds the lock now
    HeldElsewhere, // another process (or another lock object here) holds it
    Unavailable,   // the lock file could not be made; nothing is known
};

// The file name for a lock name: every character but A-Z, a-z, 0-9, '.', '-'
// and '_' becomes '_', and ".lock" is added.
std::string gf_instanceLockFileName(std::string_view name);

class SingleInstanceLock {
public:
    // Tries to take the named lock; `folder` empty means the user's runtime folder.
    explicit SingleInstanceLock(std::string_view name, const std::filesystem::path& folder = {});
    ~SingleInstanceLock(); // releases the lock
    SingleInstanceLock(SingleInstanceLock&& other) noexcept;
    SingleInstanceLock& operator=(SingleInstanceLock&& other) noexcept;
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    InstanceLockStatus status() const { return m_status; }
    bool held() const { return m_status == InstanceLockStatus::Held; }
    const std::filesystem::path& file() const { return m_file; }
    // Why the lock is Unavailable (empty otherwise).
    const std::string& problem() const { return m_problem; }

private:
    void release();

    int m_fd = -1;
    InstanceLockStatus m_status = InstanceLockStatus::Unavailable;
    std::filesystem::path m_file;
    std::string m_problem;
};

// Takes the named lock for the rest of the process's life (it is never
// released before the process ends). Calling it again in a process that holds
// the lock answers Held. `problem`, when given, receives the reason for
// Unavailable.
InstanceLockStatus gf_holdSingleInstance(std::string_view name = g_singleInstanceName,
                                         std::string* problem = nullptr);

} // namespace jvt::platform
