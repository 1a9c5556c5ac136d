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

// Gives the free memory of the heaps (every thread's) back to the system:
// what is free at the top beyond `keepAtTop`, and every whole free page
// inside them.
void gf_releaseFreeHeap(std::size_t keepAtTop = 0);

} // namespace jvt::platform
