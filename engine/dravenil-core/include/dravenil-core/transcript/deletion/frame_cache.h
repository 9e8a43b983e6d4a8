#pragma once

// The 10 ms level cache of a project's audio. Planners never read audio: they
// read the RMS levels of the mix and of every track per grid frame from this
// cache, and when a frame is not cached they hand back the span they lack
// (MissingFrames). The session answers by reading that audio and inserting
// its levels (frame_fill.h), then runs the planner again.
//
// The cache only grows: a frame's row is stored once, from a read that
// covered all of its samples, and never changes. It belongs to one state of
// the project's audio and track list; other audio needs a new cache.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/frame_grid.h"
#include "dravenil-core/silence_window.h"
#include "dravenil-core/transcript/deletion/frame_store.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace dravenil::core::transcript::deletion {

// Samples [start, end) that a level query needs and the cache lacks: a
// request to read, not a failure.
struct MissingFrames {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend constexpr bool operator==(const MissingFrames&, const MissingFrames&) = default;
};

// The answer of a level query, or what must be read first.
template <class T>
using FrameLevels = std::expected<T, MissingFrames>;

// Reads project audio for the cache. Implemented by the session over its
// track caches.
class SampleReader {
 public:
  virtual ~SampleReader() = default;
  // One sample list per track of the cache, in its track order, each from
  // sample `start` and as long as that track has audio within `length`
  // samples (shorter lists are allowed), or the reason the audio cannot be
  // read.
  virtual Result<std::vector<std::vector<float>>> read(std::uint64_t start, std::uint64_t length) = 0;
};

// The loudest levels over a range of frames.
struct LoudestLevels {
  float mix = 0.0F;
  std::vector<float> tracks;  // one per track of the cache
  friend bool operator==(const LoudestLevels&, const LoudestLevels&) = default;
};

class FrameCache {
 public:
  // An empty cache with no tracks over no audio.
  FrameCache();
  // An empty cache for `grid`; `track_levels` holds each track's known
  // speech level (used when a window does not measure it) and fixes the
  // number of tracks.
  FrameCache(const FrameGrid& grid, std::vector<std::optional<float>> track_levels);

  const FrameGrid& grid() const { return grid_; }
  std::size_t track_count() const { return track_levels_.size(); }
  std::span<const std::optional<float>> track_levels() const { return track_levels_; }
  // The number of frames with a row.
  std::size_t cached_frames() const { return store_.size(); }
  bool has_row(std::uint64_t frame) const { return store_.has(frame); }

  // Measures samples [start, start + length) from one list per track, each
  // beginning at `start`, and stores the rows of the whole frames inside
  // that are not cached yet. Samples a list lacks count as silence; lists
  // past the number of tracks are ignored.
  void insert(std::uint64_t start, std::uint64_t length, std::span<const std::vector<float>> sources);

  // Nothing when every frame of samples [start, end) has a row; else the
  // uncached part of the block of the first frame without one.
  std::optional<MissingFrames> require(std::uint64_t start, std::uint64_t end) const;

  // The mix level then each track's level of frame `frame`; none when the
  // frame lies past the end of the audio.
  FrameLevels<std::optional<std::span<const float>>> row(std::uint64_t frame) const;

  // The rows of frames [first, end) that lie before the end of the audio,
  // each as row() gives it, when every frame of the range is cached; else
  // what require() reports for the range's samples. One block lookup per
  // block, for loops over a range of frames.
  FrameLevels<FrameRows> rows(FrameRange frames) const;

  // The loudest levels over frames [first, end); a frame past the end of
  // the audio counts as 0.0, and a not-a-number level is passed over.
  FrameLevels<LoudestLevels> loudest(FrameRange frames) const;

  // Reference levels over frames [first, end): a track flagged in
  // `measured` (missing flags are false) takes its loudest level there,
  // another its known level, and one without a level the loudest mix level.
  FrameLevels<References> references(FrameRange frames, std::span<const bool> measured) const;

  // Whether frame `frame` is silent against `references`: the mix and every
  // track that has a reference level are strictly below their thresholds.
  // A frame past the end of the audio is silent; a not-a-number level is not.
  FrameLevels<bool> is_silent(std::uint64_t frame, const References& references) const;

  // The sample spans of the maximal runs of frames without a row, in frame
  // order. Frames past the end of the audio are never uncached.
  std::vector<SampleSpan> uncached_stretches(FrameRange frames) const;
  std::vector<SampleSpan> uncached_spans(SampleSpan samples) const;

  // Reads and inserts every uncached stretch of `frames`. A read error ends
  // the reading; rows inserted before it stay.
  Result<void> read_uncached(FrameRange frames, SampleReader& reader);

 private:
  std::uint64_t total_frames() const;
  std::optional<std::span<const float>> cached_row(std::uint64_t frame) const;

  std::vector<std::optional<float>> track_levels_;
  // The rows of all cached frames, each the mix level then one per track.
  FrameStore store_;
  FrameGrid grid_{1, 0};
};

}  // namespace dravenil::core::transcript::deletion
