#include "counting_allocator.h"

#include <cstdlib>
#include <new>

namespace {

// Thread-local, so allocations by other threads during a fill are not
// counted, and plain (this is the executable: no allocation on first use).
thread_local bool counting = false;
thread_local std::uint64_t counted = 0;
thread_local std::uint64_t total = 0;
thread_local std::uint64_t watched = 0;

void note() {
  if (counting) ++counted;
}

void* allocate(std::size_t size) {
  note();
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  note();
  const std::size_t a = static_cast<std::size_t>(align);
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}

void release(void* p) {
  if (p == nullptr) return;
  note();
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace dravenil::audio::testing {

namespace {

void enter() {
  ++watched;
  start_counting();
}
std::uint64_t leave() { return stop_counting(); }

const AllocationWatch watch{&enter, &leave};

}  // namespace

const AllocationWatch& counting_watch() { return watch; }

std::uint64_t counted_on_this_thread() { return total; }
std::uint64_t watched_fills_on_this_thread() { return watched; }

void start_counting() {
  counted = 0;
  counting = true;
}

std::uint64_t stop_counting() {
  counting = false;
  total += counted;
  return counted;
}

}  // namespace dravenil::audio::testing
