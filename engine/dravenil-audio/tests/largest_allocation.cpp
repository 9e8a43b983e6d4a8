#include "largest_allocation.h"

#include <atomic>

// Defined by the sanitizer runtime when there is one; weak, so that a build
// without it links and finds it null.
extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                                                   std::size_t),
                                                                               void (*free_hook)(const volatile void*));

namespace dravenil::audio::testing {

namespace {

std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

// Runs inside the allocator: no allocation, no lock.
void on_malloc(const volatile void*, std::size_t size) {
  if (!watching.load(std::memory_order_relaxed)) return;
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {}
}

void on_free(const volatile void*) {}

bool install_hooks() {
  return __sanitizer_install_malloc_and_free_hooks != nullptr &&
         __sanitizer_install_malloc_and_free_hooks(&on_malloc, &on_free) != 0;
}

}  // namespace

std::optional<std::size_t> largest_allocation_during(const std::function<void()>& run) {
  // The hooks cannot be removed again: installed once, they idle between watches.
  static const bool hooked = install_hooks();
  if (!hooked) {
    run();
    return std::nullopt;
  }
  largest.store(0);
  watching.store(true);
  run();
  watching.store(false);
  return largest.load();
}

}  // namespace dravenil::audio::testing
