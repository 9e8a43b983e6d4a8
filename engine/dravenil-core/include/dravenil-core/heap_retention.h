#pragma once

namespace dravenil::core {

// Keeps freed memory in the process heap instead of handing large blocks back
// to the kernel. Every transcript revision builds its view, index and plans as
// fresh multi-megabyte vectors; with glibc's defaults each of those is an mmap
// that is unmapped on free, so the next revision pays a page fault per 4 KiB
// again, which on virtualised machines costs more than the work itself.
// Process-wide: the engine calls it once when it is loaded.
void retain_heap_pages();

}  // namespace dravenil::core
