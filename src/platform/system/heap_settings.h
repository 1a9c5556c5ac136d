#pragma once
// How the C library's heap takes memory from the system and gives it back.
// By default it hands large blocks to the system at every free and trims the
// top of the heap as soon as a little is free there, so a program that frees
// and takes the same few megabytes again every 10 ms makes the system fault
// them in afresh each time. These settings let the program keep what it
// will ask for again.
#include <cstddef>

namespace jvt::platform {

struct HeapSettings {
    // Free memory at the top of the heap kept before it is given back.
    std::size_t trimThreshold = 0;
    // Extra taken from the system whenever the heap grows.
    std::size_t topPad = 0;
    // Blocks from this size on are mapped on their own (and unmapped when
    // freed); smaller ones come from the heap.
    std::size_t mmapThreshold = 0;
};

// Applies the settings for the whole process; true when each was taken.
// Set once, before other threads start.
bool gf_applyHeapSettings(const HeapSettings& settings);

// Gives the free memory of the heap back to the system (after a burst of
// work whose memory is not needed again).
void gf_releaseFreeHeap();

} // namespace jvt::platform
