#include "dravenil-intelligence/slot/lease.h"

#include <chrono>

namespace dravenil::intelligence::slot::lease {

namespace {

std::int64_t monotonic_nanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::uint64_t whole_seconds_between(Elapsed from, Elapsed to) {
  if (to <= from) return 0;
  std::uint64_t seconds = to.seconds - from.seconds;
  if (to.nanos < from.nanos) --seconds;
  return seconds;
}

MonotonicClock::MonotonicClock() : start_nanos_(monotonic_nanos()) {}

Elapsed MonotonicClock::now() const {
  const auto nanos = static_cast<std::uint64_t>(std::max<std::int64_t>(monotonic_nanos() - start_nanos_, 0));
  return Elapsed{nanos / 1000000000u, static_cast<std::uint32_t>(nanos % 1000000000u)};
}

}  // namespace dravenil::intelligence::slot::lease
