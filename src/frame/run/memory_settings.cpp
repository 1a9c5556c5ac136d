#include "frame/run/memory_settings.h"

#include "platform/system/heap_settings.h"
#include "platform/system/thread_name.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>

namespace jvt {

namespace {

constexpr std::size_t lf_megabyte = std::size_t{1} << 20;

// Blocks under 32 MB (the largest threshold the library takes) come from the
// heap and are reused; up to 32 MB free at the heap's top stay there; the
// heap grows 1 MB at a time.
constexpr platform::HeapSettings lf_settings{
    .trimThreshold = 32 * lf_megabyte,
    .topPad = 1 * lf_megabyte,
    .mmapThreshold = 32 * lf_megabyte,
};

} // namespace

struct FreeMemoryReleaser::State {
    std::function<void()> release;
    std::mutex mutex;
    std::condition_variable wake;
    bool asked = false;
    bool ending = false;
    std::thread thread;

    void run()
    {
        platform::gf_nameThisThread("heap-release");
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return asked || ending; });
            if (ending)
                return;
            asked = false;
            lock.unlock();
            release();
            lock.lock();
        }
    }
};

namespace {

// The releaser that lives; its state is reached under this lock, so an ask
// never meets one being ended.
std::mutex lf_liveMutex;
FreeMemoryReleaser::State* lf_live = nullptr;

} // namespace

bool gf_applyMemorySettings()
{
    return platform::gf_applyHeapSettings(lf_settings);
}

void gf_releaseStartUpMemory()
{
    platform::gf_releaseFreeHeap();
}

void gf_releaseFreeMemory()
{
    platform::gf_releaseFreeHeap(lf_settings.topPad);
}

FreeMemoryReleaser::FreeMemoryReleaser(std::function<void()> release) : m_state(std::make_unique<State>())
{
    m_state->release = std::move(release);
    m_state->thread = std::thread([state = m_state.get()] { state->run(); });
    std::lock_guard lock(lf_liveMutex);
    if (lf_live == nullptr)   // one at a time: a second one made meanwhile is never asked
        lf_live = m_state.get();
}

FreeMemoryReleaser::~FreeMemoryReleaser()
{
    {
        std::lock_guard lock(lf_liveMutex);
        if (lf_live == m_state.get())
            lf_live = nullptr;
    }
    {
        std::lock_guard lock(m_state->mutex);
        m_state->ending = true;
    }
    m_state->wake.notify_one();
    m_state->thread.join();
}

void gf_askFreeMemoryRelease()
{
    std::lock_guard live(lf_liveMutex);
    if (lf_live == nullptr)
        return;
    {
        std::lock_guard lock(lf_live->mutex);
        lf_live->asked = true;
    }
    lf_live->wake.notify_one();
}

} // namespace jvt
