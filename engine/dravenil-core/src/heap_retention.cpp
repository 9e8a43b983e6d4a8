#include "dravenil-core/heap_retention.h"

#include <malloc.h>

namespace dravenil::core {

void retain_heap_pages() {
  // Blocks up to 32 MiB (glibc's ceiling for this setting) come from the
  // heap, and the heap top is only trimmed once 1 GiB lies free above the
  // highest block in use.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace dravenil::core
