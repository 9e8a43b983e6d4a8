#include "transport/schedule.h"

#include <algorithm>

#include "dravenil-core/saturating.h"

namespace dravenil::audio {

using core::sat_add;
using core::sat_sub;

namespace {

// The cycle of `e` at played count `a`: whole cycles since the entry add to
// its repeats.
CyclePass cycle_of(const ScheduleEntry& e, std::uint64_t a) {
  const std::uint64_t m = sat_add(e.length, e.gap);
  const std::uint64_t q = sat_add(e.offset, sat_sub(a, e.at));
  CyclePass r{e.start, sat_add(e.start, e.length), e.gap, 0, e.repeats};
  if (m == 0) return r;
  r.offset = q % m;
  r.repeats = sat_add(e.repeats, q / m);
  return r;
}

}  // namespace

std::uint64_t CyclePass::cycle() const { return sat_add(end - start, gap); }

CyclePass pass_held(const std::vector<Held>& entries, std::uint64_t a) {
  if (entries.empty()) return {};
  auto it = std::find_if(entries.rbegin(), entries.rend(), [a](const Held& h) { return h.at <= a; });
  const Held& h = it == entries.rend() ? entries.front() : *it;
  // Held entries carry no repeat count: positions only.
  return cycle_of(ScheduleEntry{h.at, h.offset, h.start, h.end - h.start, h.gap, 0}, a);
}

std::size_t Schedule::capacity_for(std::uint64_t latency, std::uint64_t second, std::uint64_t edge_fade) {
  const std::uint64_t shortest = 2 * std::max<std::uint64_t>(edge_fade, 1);
  return static_cast<std::size_t>(sat_add(latency, second) / shortest + 3);
}

Schedule::Schedule(std::size_t capacity, const PlayRange& range, std::uint64_t landing)
    : capacity_(std::max<std::size_t>(capacity, 1)), slots_(new Slot[capacity_]) {
  store(0, ScheduleEntry{0, sat_sub(landing, range.start), range.start, sat_sub(range.end, range.start), range.gap, 0});
  count_.store(1, std::memory_order_seq_cst);
}

ScheduleEntry Schedule::entry(std::uint64_t k) const {
  const Slot& s = slots_[k % capacity_];
  return ScheduleEntry{s.at.load(std::memory_order_relaxed),    s.offset.load(std::memory_order_relaxed),
                       s.start.load(std::memory_order_relaxed), s.length.load(std::memory_order_relaxed),
                       s.gap.load(std::memory_order_relaxed),   s.repeats.load(std::memory_order_relaxed)};
}

void Schedule::store(std::uint64_t k, const ScheduleEntry& e) {
  Slot& s = slots_[k % capacity_];
  s.at.store(e.at, std::memory_order_relaxed);
  s.offset.store(e.offset, std::memory_order_relaxed);
  s.start.store(e.start, std::memory_order_relaxed);
  s.length.store(e.length, std::memory_order_relaxed);
  s.gap.store(e.gap, std::memory_order_relaxed);
  s.repeats.store(e.repeats, std::memory_order_relaxed);
}

CyclePass Schedule::pass(std::uint64_t a) const {
  const std::uint64_t n = count_.load(std::memory_order_acquire);
  const std::uint64_t oldest = n > capacity_ ? n - capacity_ : 0;
  // Newest first: the scan stops at the entry in force, which the turn
  // rule keeps from being overwritten while it can still be audible.
  for (std::uint64_t k = n; k > oldest; --k) {
    const ScheduleEntry e = entry(k - 1);
    if (e.at <= a) return cycle_of(e, a);
  }
  return cycle_of(entry(oldest), a);
}

CyclePass Schedule::observe(std::uint64_t a) const {
  std::lock_guard guard(pending_mutex_);
  return pass(a);
}

CyclePass Schedule::turn(std::uint64_t a, std::uint64_t written, std::uint64_t audible) {
  const CyclePass r = pass(a);
  if (r.offset != 0 || a == 0 || a < written) return r;
  std::lock_guard guard(pending_mutex_);
  if (!pending_) return r;
  const std::uint64_t n = count_.load(std::memory_order_seq_cst);
  if (n >= capacity_ && capacity_ > 1 && audible < entry(n - capacity_ + 1).at) return r;
  store(n, ScheduleEntry{a, 0, pending_->start, sat_sub(pending_->end, pending_->start), pending_->gap, r.repeats});
  count_.store(n + 1, std::memory_order_seq_cst);
  pending_.reset();
  return pass(a);
}

void Schedule::replace(std::optional<PlayRange> range) {
  std::lock_guard guard(pending_mutex_);
  pending_ = range;
}

std::optional<PlayRange> Schedule::waiting() const {
  std::lock_guard guard(pending_mutex_);
  return pending_;
}

ScheduleTable Schedule::table(std::uint64_t written) const {
  std::lock_guard guard(pending_mutex_);
  ScheduleTable t{pending_, {}, written};
  const std::uint64_t n = count_.load(std::memory_order_seq_cst);
  const std::uint64_t oldest = n > capacity_ ? n - capacity_ : 0;
  t.entries.reserve(static_cast<std::size_t>(n - oldest));
  for (std::uint64_t k = oldest; k < n; ++k) {
    const ScheduleEntry e = entry(k);
    t.entries.push_back(Held{e.at, e.offset, e.start, sat_add(e.start, e.length), e.gap});
  }
  return t;
}

std::uint64_t Schedule::Lock::oldest_at() const {
  const std::uint64_t n = schedule_.count_.load(std::memory_order_seq_cst);
  return schedule_.entry(n > schedule_.capacity_ ? n - schedule_.capacity_ : 0).at;
}

}  // namespace dravenil::audio
