#include "transcript/listing.h"

#include <bit>
#include <utility>

namespace dravenil::session::transcript::listing {
namespace {

void add(std::atomic<std::uint64_t>& counter, std::uint64_t by) { counter.fetch_add(by, std::memory_order_relaxed); }

std::uint64_t get(const std::atomic<std::uint64_t>& counter) { return counter.load(std::memory_order_relaxed); }

struct SipState {
  // The initial words with both keys zero.
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void word(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

}  // namespace

PlacementKey key_of(const core::CutRequest& request) {
  return {request.start.value, request.end.value, request.lower.value, request.upper.value,
          request.session_length.value};
}

std::uint64_t placement_digest(const PlacementKey& key, std::uint64_t kind) {
  SipState s;
  for (std::uint64_t word : key) s.word(word);
  s.word(kind);
  // 48 bytes in whole words: the last block holds only the length.
  s.word(std::uint64_t{48} << 56);
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t level_bytes(std::uint64_t start, std::uint64_t end, std::uint64_t tracks) {
  return end < start ? 0 : 4 * tracks * (end - start);
}

void Listing::stopped_now() {
  std::int64_t none = -1;
  reads_at_stop_.compare_exchange_strong(none, static_cast<std::int64_t>(reads()));
}

std::uint64_t Listing::reads() const {
  return get(counts_.prefetch_reads) + get(counts_.read_on_reads) + get(counts_.placements);
}

ListingDiagnostics Listing::diagnostics(bool stopped) const {
  ListingDiagnostics out;
  out.stopped = stopped;
  out.prefetch_reads = get(counts_.prefetch_reads);
  out.prefetch_bytes = get(counts_.prefetch_bytes);
  out.read_on_reads = get(counts_.read_on_reads);
  out.read_on_bytes = get(counts_.read_on_bytes);
  out.placements = get(counts_.placements);
  out.placement_bytes = get(counts_.placement_bytes);
  out.builds = get(counts_.builds);
  out.derive_passes = get(counts_.derive_passes);
  out.repeats_in_pass = get(counts_.repeats_in_pass);
  out.repeats_across_restarts = get(counts_.repeats_across_restarts);
  out.repeats_across_builds = get(counts_.repeats_across_builds);
  out.reads = out.prefetch_reads + out.read_on_reads + out.placements;
  if (const std::int64_t at_stop = reads_at_stop_.load(); at_stop >= 0)
    out.reads_at_stop = static_cast<std::uint64_t>(at_stop);
  std::lock_guard lock(ring_mutex_);
  out.recent_builds.assign(ring_.begin(), ring_.end());
  return out;
}

void BuildTally::prefetched(std::uint64_t start, std::uint64_t end, std::uint64_t tracks) {
  const std::uint64_t bytes = level_bytes(start, end, tracks);
  add(listing_.counts_.prefetch_reads, 1);
  add(listing_.counts_.prefetch_bytes, bytes);
  ++build_.prefetch_reads;
  build_.prefetch_bytes += bytes;
}

void BuildTally::read_on(std::uint64_t start, std::uint64_t end, std::uint64_t tracks) {
  const std::uint64_t bytes = level_bytes(start, end, tracks);
  add(listing_.counts_.read_on_reads, 1);
  add(listing_.counts_.read_on_bytes, bytes);
  ++build_.read_on_reads;
  build_.read_on_bytes += bytes;
}

void BuildTally::derive_pass() {
  add(listing_.counts_.derive_passes, 1);
  ++build_.derive_passes;
}

void BuildTally::placed(const PlacementKey& key, core::CutHint kind, std::uint64_t start, std::uint64_t end,
                        std::uint64_t tracks) {
  const std::uint64_t bytes = level_bytes(start, end, tracks);
  add(listing_.counts_.placements, 1);
  add(listing_.counts_.placement_bytes, bytes);
  ++build_.placements;
  build_.placement_bytes += bytes;

  const std::uint64_t digest = placement_digest(key, static_cast<std::uint64_t>(kind));
  if (this_pass_.contains(digest)) {
    add(listing_.counts_.repeats_in_pass, 1);
    ++build_.repeats_in_pass;
  } else if (earlier_passes_.contains(digest)) {
    add(listing_.counts_.repeats_across_restarts, 1);
    ++build_.repeats_across_restarts;
  } else {
    std::lock_guard lock(listing_.digests_mutex_);
    if (listing_.published_.contains(digest)) {
      add(listing_.counts_.repeats_across_builds, 1);
      ++build_.repeats_across_builds;
    }
  }
  this_pass_.insert(digest);
}

void BuildTally::restart() {
  earlier_passes_.merge(this_pass_);
  this_pass_.clear();
}

void BuildTally::finish(bool listed) && {
  build_.listed = listed;
  add(listing_.counts_.builds, 1);
  {
    std::lock_guard lock(listing_.ring_mutex_);
    if (listing_.ring_.size() == Listing::kRecentBuilds) listing_.ring_.pop_front();
    listing_.ring_.push_back(build_);
  }
  if (!publish_) return;
  earlier_passes_.merge(this_pass_);
  std::lock_guard lock(listing_.digests_mutex_);
  listing_.published_ = std::move(earlier_passes_);
}

}  // namespace dravenil::session::transcript::listing
