#pragma once

// The loop of a playback state that plays a range: which range applies from
// which played count, and the next range, queued until a cycle boundary.
//
// The realtime side reads it without a lock (`pass`); the prefetch side
// appends entries (`turn`) and the control side queues the next range. An
// entry is written before `count` publishes it and is overwritten only when
// no audible position can still need it, so readers see whole entries.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "dravenil-audio/play_range.h"

namespace dravenil::audio {

// From played count `at` on, the range [start, start + length) plays with
// `gap` frames of silence after it; at `at` the playhead is `offset` frames
// into its cycle and `repeats` cycles have been completed.
struct ScheduleEntry {
  std::uint64_t at = 0;
  std::uint64_t offset = 0;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::uint64_t gap = 0;
  std::uint64_t repeats = 0;

  friend bool operator==(const ScheduleEntry&, const ScheduleEntry&) = default;
};

// A retained entry as kept for queries after the state is gone.
struct Held {
  std::uint64_t at = 0;
  std::uint64_t offset = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t gap = 0;

  friend bool operator==(const Held&, const Held&) = default;
};

// The cycle at one played count. The playhead is in the range body while
// offset < end − start, else in the gap.
struct CyclePass {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t gap = 0;
  std::uint64_t offset = 0;
  std::uint64_t repeats = 0;

  bool in_body() const { return offset < end - start; }
  // The cycle length, saturating.
  std::uint64_t cycle() const;

  friend bool operator==(const CyclePass&, const CyclePass&) = default;
};

// A copy of a schedule: its queued range, its retained entries (oldest
// first) and the furthest ring position written when it was taken.
struct ScheduleTable {
  std::optional<PlayRange> pending;
  std::vector<Held> entries;
  std::uint64_t written = 0;

  friend bool operator==(const ScheduleTable&, const ScheduleTable&) = default;
};

// The cycle at played count `a` among `entries` (oldest first): the newest
// entry with at ≤ a, or the oldest when none has. Empty entries give a zero
// cycle.
CyclePass pass_held(const std::vector<Held>& entries, std::uint64_t a);

class Schedule {
 public:
  // Enough entries for the audible position to lag the furthest rendered
  // one by the preview latency plus a second of ranges of the shortest
  // length (twice the edge fade): (latency + second) / (2 × max(fade, 1)) + 3.
  static std::size_t capacity_for(std::uint64_t latency, std::uint64_t second, std::uint64_t edge_fade);

  // A schedule whose first entry plays `range` from played count 0, landing
  // at programme frame `landing` (its offset: landing − start, saturating).
  Schedule(std::size_t capacity, const PlayRange& range, std::uint64_t landing);

  Schedule(const Schedule&) = delete;
  Schedule& operator=(const Schedule&) = delete;

  std::size_t capacity() const { return capacity_; }
  // Entries ever pushed.
  std::uint64_t count() const { return count_.load(std::memory_order_seq_cst); }

  // The cycle at played count `a`. Lock-free; the realtime side's lookup.
  CyclePass pass(std::uint64_t a) const;
  // `pass` under the queue's mutex, for the control side.
  CyclePass observe(std::uint64_t a) const;

  // The cycle at render position `a`, first installing the queued range
  // when `a` is a cycle boundary that no ring has passed yet (a ≥ the
  // furthest written position `written`). A full entry ring whose oldest
  // entries are still audible (`audible` below the second-oldest entry's
  // start) postpones the queued range by a cycle.
  CyclePass turn(std::uint64_t a, std::uint64_t written, std::uint64_t audible);

  // Queues `range` (or clears the queue) for the next cycle boundary.
  void replace(std::optional<PlayRange> range);
  // The queued range.
  std::optional<PlayRange> waiting() const;
  // A copy of the queue and the retained entries.
  ScheduleTable table(std::uint64_t written) const;

 private:
  // Entry fields are atomics (relaxed) so a slot reused while a reader's
  // scan still looks at it is a stale value, never a torn one.
  struct Slot {
    std::atomic<std::uint64_t> at{0};
    std::atomic<std::uint64_t> offset{0};
    std::atomic<std::uint64_t> start{0};
    std::atomic<std::uint64_t> length{0};
    std::atomic<std::uint64_t> gap{0};
    std::atomic<std::uint64_t> repeats{0};
  };

  ScheduleEntry entry(std::uint64_t k) const;
  void store(std::uint64_t k, const ScheduleEntry& e);

  std::size_t capacity_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<std::uint64_t> count_{0};
  mutable std::mutex pending_mutex_;
  std::optional<PlayRange> pending_;

 public:
  // Holds the queue's mutex for a multi-step read on the control side: the
  // queued range and the oldest retained entry in one view.
  class Lock {
   public:
    explicit Lock(const Schedule& s) : schedule_(s), guard_(s.pending_mutex_) {}
    const std::optional<PlayRange>& pending() const { return schedule_.pending_; }
    std::uint64_t oldest_at() const;

   private:
    const Schedule& schedule_;
    std::lock_guard<std::mutex> guard_;
  };
};

}  // namespace dravenil::audio
