#pragma once
// The program's heap settings, in this one place: set once at the start of
// the process (before any other thread), the release of what the start-up
// needed only once, and the release of free pages while the program runs.
#include <functional>
#include <memory>

namespace jvt {

// Keeps the memory the main loop frees and takes again every pass (the
// traffic pass's batches, positions and lists: up to some megabytes with
// thousands of aircraft) in the heap instead of giving it back to the system
// and faulting it in again at the next pass. True when each setting was
// taken.
bool gf_applyMemorySettings();

// Gives back what the start-up's one-off work (scans, file reads, the
// first replies) left free, so that the running program starts from its own
// steady size.
void gf_releaseStartUpMemory();

// Gives back the whole pages that lie free inside the heaps: blocks of many
// sizes made and freed as traffic comes and goes leave free room between
// those in use, which the heap would otherwise keep, a page more now and
// then, for good. What the settings keep at the top stays. It walks every
// heap, each locked in turn (a thread taking memory from the heap it holds
// waits), for a millisecond or more in a heap of tens of megabytes.
void gf_releaseFreeMemory();

// Runs the release of free pages on a thread of its own while it lives, so
// that the thread asking for it (the main loop, every 15 s: often enough that
// what a reader frees and takes again between two releases stays small) does
// not pay for it: gf_askFreeMemoryRelease returns at once and the release
// runs while the loop sleeps between its passes. Asks while a release runs make
// one more release after it. One at a time; ended (and joined) by its
// destructor, a release under way first finished.
class FreeMemoryReleaser {
public:
    // `release` is what each ask runs (the tests give their own).
    explicit FreeMemoryReleaser(std::function<void()> release = gf_releaseFreeMemory);
    ~FreeMemoryReleaser();
    FreeMemoryReleaser(const FreeMemoryReleaser&) = delete;
    FreeMemoryReleaser& operator=(const FreeMemoryReleaser&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// Asks the releaser that lives, if one does, for a release; never waits.
void gf_askFreeMemoryRelease();

} // namespace jvt
