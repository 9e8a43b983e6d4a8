#pragma once

// Leases: the application's turns on the model slot for models the engine
// does not run (speaker detection, alignment). A lease must be polled: queued,
// it keeps its place only while polled at least every 5 seconds; granted, it
// is reported revoked once 5 whole seconds pass without a poll and loses its
// hold on the slot after 10. A lease is granted only by a poll, when it is
// first in the queue and the slot is free. Records are kept for the slot's
// whole life, so a repeated request id always finds its lease.

#include "dravenil-core/ids.h"

#include <compare>
#include <cstdint>
#include <map>
#include <memory>

namespace dravenil::intelligence::slot::lease {

// Time since a clock's fixed start.
struct Elapsed {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;
  friend auto operator<=>(const Elapsed&, const Elapsed&) = default;
};

// Whole seconds from `from` to `to`; 0 when `to` is earlier.
std::uint64_t whole_seconds_between(Elapsed from, Elapsed to);

class LeaseClock {
 public:
  virtual ~LeaseClock() = default;
  virtual Elapsed now() const = 0;
};

// Monotonic time since the clock was made.
class MonotonicClock final : public LeaseClock {
 public:
  MonotonicClock();
  Elapsed now() const override;

 private:
  std::int64_t start_nanos_ = 0;
};

enum class Status : std::uint8_t { queued, granted, lapsed, revoked, released };

struct Record {
  core::LeaseId lease_id;
  Elapsed last_poll;
  std::uint64_t ticket = 0;
  Status status = Status::queued;
};

// What a lease holder is told; `ahead` (users before it) only when queued.
struct LeaseState {
  enum class Kind : std::uint8_t { queued, granted, released, revoked };
  Kind kind = Kind::queued;
  std::uint32_t ahead = 0;

  static LeaseState queued_behind(std::uint32_t ahead) { return {Kind::queued, ahead}; }
  static LeaseState granted() { return {Kind::granted, 0}; }
  static LeaseState released() { return {Kind::released, 0}; }
  static LeaseState revoked() { return {Kind::revoked, 0}; }
  friend bool operator==(const LeaseState&, const LeaseState&) = default;
};

struct LeaseGrant {
  core::LeaseId lease_id;
  LeaseState state;
  friend bool operator==(const LeaseGrant&, const LeaseGrant&) = default;
};

struct Leases {
  std::map<core::Uuid, Record> records;          // by lease id
  std::map<core::Uuid, core::LeaseId> requests;  // request id → lease id
};

}  // namespace dravenil::intelligence::slot::lease
