#pragma once

// The counters of a session's clean-up listing, shared by every build and
// read by the diagnostics, and the tally one build keeps of its own reading
// and placing. A placement is recognised again by a digest of its request and
// hint: within the build's pass, from its earlier passes, or from the last
// build that published its digests.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "dravenil-core/cut_hint.h"
#include "dravenil-core/cut_request.h"
#include "dravenil-session/transcript/clean_up_listing.h"

namespace dravenil::session::transcript::listing {

// The request a placement is made for: its range, its limits and the session
// length.
using PlacementKey = std::array<std::uint64_t, 5>;

PlacementKey key_of(const core::CutRequest& request);

// SipHash-1-3 with both keys zero over the key's words and the kind, each as
// 8 little-endian bytes.
std::uint64_t placement_digest(const PlacementKey& key, std::uint64_t kind);

// Bytes of `tracks` 32-bit levels over [start, end); none when end < start.
std::uint64_t level_bytes(std::uint64_t start, std::uint64_t end, std::uint64_t tracks);

class Listing {
 public:
  // Builds kept for the diagnostics, oldest dropped first.
  static constexpr std::size_t kRecentBuilds = 32;

  Listing() = default;
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // Keeps the reads counted so far as the reads at the stop; only the first
  // call does.
  void stopped_now();
  // The counters as they stand, each read on its own; `stopped` is the
  // session's stop flag.
  ListingDiagnostics diagnostics(bool stopped) const;

  std::uint64_t reads() const;

 private:
  friend class BuildTally;
  struct Counts {
    std::atomic<std::uint64_t> prefetch_reads{0};
    std::atomic<std::uint64_t> prefetch_bytes{0};
    std::atomic<std::uint64_t> read_on_reads{0};
    std::atomic<std::uint64_t> read_on_bytes{0};
    std::atomic<std::uint64_t> placements{0};
    std::atomic<std::uint64_t> placement_bytes{0};
    std::atomic<std::uint64_t> derive_passes{0};
    std::atomic<std::uint64_t> builds{0};
    std::atomic<std::uint64_t> repeats_in_pass{0};
    std::atomic<std::uint64_t> repeats_across_restarts{0};
    std::atomic<std::uint64_t> repeats_across_builds{0};
  };

  Counts counts_;
  std::atomic<std::int64_t> reads_at_stop_{-1};
  mutable std::mutex digests_mutex_;
  std::unordered_set<std::uint64_t> published_;
  mutable std::mutex ring_mutex_;
  std::deque<ListingBuild> ring_;
};

// One build's counts; used by one thread at a time.
class BuildTally {
 public:
  explicit BuildTally(Listing& listing) : listing_(listing) {}

  void prefetched(std::uint64_t start, std::uint64_t end, std::uint64_t tracks);
  void read_on(std::uint64_t start, std::uint64_t end, std::uint64_t tracks);
  void derive_pass();
  void placed(const PlacementKey& key, core::CutHint kind, std::uint64_t start, std::uint64_t end,
              std::uint64_t tracks);
  // A derive pass starts over: what it placed becomes earlier passes' work.
  void restart();
  // Whether `finish` publishes the build's digests for the next build.
  void publish() { publish_ = true; }

  // Records the build in the listing's ring and counts it.
  void finish(bool listed) &&;

  const ListingBuild& build() const { return build_; }

 private:
  Listing& listing_;
  ListingBuild build_;
  std::unordered_set<std::uint64_t> this_pass_;
  std::unordered_set<std::uint64_t> earlier_passes_;
  bool publish_ = false;
};

}  // namespace dravenil::session::transcript::listing
