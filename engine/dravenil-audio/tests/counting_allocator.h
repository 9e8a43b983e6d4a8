#pragma once

// The test binary's allocation guard: the global operator new and delete are
// replaced by ones that count, on the calling thread only, while that thread
// is inside a realtime fill.

#include <cstdint>

#include "dravenil-audio/transport/realtime_fill.h"

namespace dravenil::audio::testing {

// The watch to install into the fill (install_allocation_watch).
const AllocationWatch& counting_watch();

// Allocations and releases counted on the calling thread so far.
std::uint64_t counted_on_this_thread();

// Fills watched on the calling thread so far.
std::uint64_t watched_fills_on_this_thread();

// Counts on the calling thread from here until stop_counting().
void start_counting();
std::uint64_t stop_counting();

}  // namespace dravenil::audio::testing
