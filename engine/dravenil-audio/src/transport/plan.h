#pragma once

// The plan of one transport load: the edited programme, the tracks with
// their feeds and lanes, and every constant that follows from the sample
// rate. Immutable once made and shared by every playback state built for the
// load; only the tracks' `faulted` flags change afterwards.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dravenil-audio/preview_limiter.h"
#include "dravenil-audio/transport/transport_track.h"
#include "dravenil-core/edl/edl.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/lane.h"
#include "dravenil-core/mask_table.h"
#include "dravenil-core/programme_runs.h"

namespace dravenil::audio {

class TrackCache;

// Frame counts derived from the session rate, fixed when a plan is made.
struct PlanConstants {
  std::uint64_t ring_size = 1;         // every ring's capacity: four seconds, at least 1
  std::uint64_t start_threshold = 0;   // buffered before playing starts: a quarter second
  std::uint64_t starve_limit = 0;      // starved frames that stop playback: a quarter second
  std::uint64_t lead = 0;              // swap preparation margin beside the start threshold
  std::uint64_t edge_fade = 0;         // fades at range edges: 10 ms rounded
  std::uint64_t rate = 0;              // one second: fill horizon of a range
  std::uint32_t ramp_length = 1;       // gain ramps on mix changes: 10 ms, at least 1
  std::uint32_t crossfade_length = 1;  // handover crossfade: 10 ms, at least 1

  static PlanConstants of(std::uint32_t rate);
  friend bool operator==(const PlanConstants&, const PlanConstants&) = default;
};

struct PlanTrack {
  std::vector<core::LaneId> lanes;  // never empty: a track without lanes has its whole-track lane
  core::MaskTable mask;
  TrackFeed feed;
  std::vector<float> levels;  // one per lane
  core::TrackId track;
  // Set by the prefetch thread when a read of this track failed; the track
  // then plays as silence.
  mutable std::atomic<bool> faulted{false};

  PlanTrack(std::vector<core::LaneId> lanes, core::MaskTable mask, TrackFeed feed, std::vector<float> levels,
            core::TrackId track);
  PlanTrack(PlanTrack&& other) noexcept;
  PlanTrack& operator=(PlanTrack&&) = delete;

  bool is_faulted() const { return faulted.load(std::memory_order_acquire); }
};

class Plan {
 public:
  // Builds the runs of the playlist, one plan track per transport track
  // (in order) and the constants. The preview is kept only when the
  // original is not monitored.
  static std::shared_ptr<const Plan> make(const core::edl::Playlist& playlist, std::uint32_t rate,
                                          std::vector<TransportTrack> tracks, bool monitor_original,
                                          std::optional<PreviewSettings> preview = std::nullopt);

  core::edl::Playlist kept;
  core::Runs runs;
  std::vector<PlanTrack> tracks;
  std::optional<PreviewSettings> preview;
  // The end of the last kept range: source frames at or past it read silent.
  std::uint64_t source_end = 0;
  PlanConstants constants;
  bool monitor_original = false;

  std::uint64_t length() const { return runs.length.value; }
  // Preview look-ahead counted in every played count: round(rate × 0.005)
  // + 16 frames with a preview, else 0.
  std::uint64_t latency() const;

  // The cache track `i` plays from by its feed's kind: the cache, or for a
  // studio track the processed cache when it is available and the original
  // is not monitored, else the plain one. Null for a silent or unready
  // feed, or an index out of range.
  const TrackCache* source(std::size_t i) const;

  // The edited programme of `cache` for programme frames [from, from +
  // out.size()): plain runs copy source audio, crossfade runs blend the
  // audio before and after the cut with equal power. Source frames at or
  // past min(cache length, source_end) and programme frames past the end
  // read as 0. A failed read is CacheUnreadable for the cache's track.
  // Allocates nothing.
  core::Result<void> render(const TrackCache& cache, std::uint64_t from, std::span<float> out) const;

 private:
  Plan() = default;
};

// The preview look-ahead of a limiter at `rate`: round(rate × 0.005) + 16.
std::uint64_t preview_latency(std::uint32_t rate);

}  // namespace dravenil::audio
