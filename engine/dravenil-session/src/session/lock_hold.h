#pragma once

// How long commands keep the core lock: the sum of every hold made through a
// LockedCore and their count. Two clock reads and two relaxed adds per hold,
// so it stays on in every build; benchmarks read it around a command.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace dravenil::session {

struct LockHold {
  std::atomic<std::uint64_t> nanoseconds{0};
  std::atomic<std::uint64_t> holds{0};

  void add(std::chrono::steady_clock::duration held) {
    nanoseconds.fetch_add(static_cast<std::uint64_t>(std::chrono::nanoseconds(held).count()),
                          std::memory_order_relaxed);
    holds.fetch_add(1, std::memory_order_relaxed);
  }
};

}  // namespace dravenil::session
