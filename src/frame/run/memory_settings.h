#pragma once
// The program's heap settings, in this one place: set once at the start of
// the process (before any other thread), the release of what the start-up
// needed only once, and the release of free pages while the program runs.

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

// Gives back the whole pages that lie free inside the heaps, once a minute
// (the main loop): blocks of many sizes made and freed as traffic comes and
// goes leave free room between those in use, which the heap would otherwise
// keep, a page more now and then, for good. What the settings keep at the
// top stays.
void gf_releaseFreeMemory();

} // namespace jvt
