#pragma once

// The clean-up listing: the candidate rows of one published epoch, quoted
// back with the epoch when the ticked rows are stripped, and the counters of
// the reading and cut placement the listing did so far.

#include <cstdint>
#include <optional>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/cleanup/candidate_listing.h"
#include "dravenil-core/transcript_ref.h"

namespace dravenil::session::transcript {

using core::transcript::cleanup::CandidateRow;

struct CleanUpCandidates {
  core::Revision revision;  // of the view's token index
  std::uint64_t epoch = 0;  // send it back with clean_up
  std::vector<CandidateRow> rows;
  std::vector<core::ViewRef> included;
  std::uint64_t total_saved = 0;  // frames
  friend bool operator==(const CleanUpCandidates&, const CleanUpCandidates&) = default;
};

// What one listing build read and placed.
struct ListingBuild {
  bool listed = false;
  std::uint64_t prefetch_reads = 0;
  std::uint64_t prefetch_bytes = 0;
  std::uint64_t read_on_reads = 0;
  std::uint64_t read_on_bytes = 0;
  std::uint64_t placements = 0;
  std::uint64_t placement_bytes = 0;
  std::uint64_t derive_passes = 0;
  std::uint64_t repeats_in_pass = 0;
  std::uint64_t repeats_across_restarts = 0;
  std::uint64_t repeats_across_builds = 0;
  friend bool operator==(const ListingBuild&, const ListingBuild&) = default;
};

struct ListingDiagnostics {
  bool stopped = false;
  std::uint64_t reads = 0;  // prefetch reads + read-on reads + placements
  std::optional<std::uint64_t> reads_at_stop;
  std::uint64_t prefetch_reads = 0;
  std::uint64_t prefetch_bytes = 0;
  std::uint64_t read_on_reads = 0;
  std::uint64_t read_on_bytes = 0;
  std::uint64_t placements = 0;
  std::uint64_t placement_bytes = 0;
  std::uint64_t builds = 0;
  std::uint64_t derive_passes = 0;
  std::uint64_t repeats_in_pass = 0;
  std::uint64_t repeats_across_restarts = 0;
  std::uint64_t repeats_across_builds = 0;
  std::vector<ListingBuild> recent_builds;  // oldest first
  friend bool operator==(const ListingDiagnostics&, const ListingDiagnostics&) = default;
};

}  // namespace dravenil::session::transcript
