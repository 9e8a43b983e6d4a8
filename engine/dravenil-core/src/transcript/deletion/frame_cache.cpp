#include "dravenil-core/transcript/deletion/frame_cache.h"

#include "dravenil-core/saturating.h"
#include "dravenil-core/try.h"

#include <algorithm>
#include <cmath>

namespace dravenil::core::transcript::deletion {
namespace {

// The largest of `a` and `b`, passing over a not-a-number `b`.
float fold_max(float a, float b) { return std::fmax(a, b); }

}  // namespace

FrameCache::FrameCache() : FrameCache(FrameGrid{1, 0}, {}) {}

FrameCache::FrameCache(const FrameGrid& grid, std::vector<std::optional<float>> track_levels)
    : track_levels_(std::move(track_levels)), store_(track_levels_.size() + 1), grid_(grid) {
  if (grid_.frame_length == 0) grid_.frame_length = 1;
}

std::uint64_t FrameCache::total_frames() const {
  const std::uint64_t f = grid_.frame_length;
  return grid_.total / f + (grid_.total % f != 0 ? 1 : 0);
}

std::optional<std::span<const float>> FrameCache::cached_row(std::uint64_t frame) const {
  const float* levels = store_.find(frame);
  if (levels == nullptr) return std::nullopt;
  return std::span<const float>(levels, store_.width());
}

void FrameCache::insert(std::uint64_t start, std::uint64_t length, std::span<const std::vector<float>> sources) {
  const std::uint64_t f = grid_.frame_length;
  const std::uint64_t span_end = std::min(grid_.total, sat_add(start, length));
  if (start >= span_end) return;

  const std::size_t n = track_count();
  std::vector<std::span<const float>> pieces(n);
  for (std::uint64_t h = start; h < span_end;) {
    // Chunks end at the next block boundary, so no chunk measures more
    // than one block.
    const std::uint64_t first_frame = h / f + (h % f != 0 ? 1 : 0);
    const std::uint64_t next_block = sat_add(first_frame / frames_per_block * frames_per_block, frames_per_block);
    const std::uint64_t chunk_end = std::min(span_end, sat_mul(next_block, f));

    const std::uint64_t offset = h - start;
    for (std::size_t t = 0; t < n; ++t) {
      pieces[t] = {};
      if (t < sources.size() && offset < sources[t].size())
        pieces[t] = std::span<const float>(sources[t]).subspan(offset);
    }
    // Missing samples read as zeros, so a short read still yields rows
    // and a fill round always makes progress.
    const SilenceWindow window = SilenceWindow::make(grid_, h, chunk_end - h, pieces);

    const FrameRange frames = grid_.frames_of({h, chunk_end});
    for (std::uint64_t k = std::max(frames.start, window.mix.first); k < std::min(frames.end, window.mix.end()); ++k) {
      const std::span<float> row = store_.claim(k);
      if (row.empty()) continue;  // stored once, never changed
      row[0] = window.mix.at(k);
      for (std::size_t t = 0; t < window.tracks.size(); ++t) row[t + 1] = window.tracks[t].at(k);
    }
    h = chunk_end;
  }
}

std::optional<MissingFrames> FrameCache::require(std::uint64_t start, std::uint64_t end) const {
  end = std::min(end, grid_.total);
  if (start >= end) return std::nullopt;
  const FrameRange frames = grid_.frames_of({start, end});
  const std::uint64_t i = store_.first_absent(frames.start, frames.end);
  if (i == frames.end) return std::nullopt;

  // From the first to the last uncached frame of i's block (frame i
  // included), rows between them read again with the rest.
  const std::uint64_t o = i / frames_per_block * frames_per_block;
  const std::uint64_t r = std::max(std::min(total_frames(), sat_add(o, frames_per_block)), i + 1);
  const SampleSpan samples = grid_.span({store_.first_absent(o, r), store_.last_absent_end(o, r)});
  return MissingFrames{samples.start, samples.end};
}

FrameLevels<std::optional<std::span<const float>>> FrameCache::row(std::uint64_t frame) const {
  const SampleSpan samples = grid_.span({frame, sat_add(frame, 1)});
  if (samples.start >= samples.end) return std::nullopt;
  if (auto cached = cached_row(frame)) return cached;
  if (auto missing = require(samples.start, samples.end)) return std::unexpected(*missing);
  return std::nullopt;
}

FrameLevels<FrameRows> FrameCache::rows(FrameRange frames) const {
  const SampleSpan samples = grid_.span(frames);
  if (auto missing = require(samples.start, samples.end)) return std::unexpected(*missing);
  return FrameRows(store_, frames.start, std::min(frames.end, total_frames()));
}

FrameLevels<LoudestLevels> FrameCache::loudest(FrameRange frames) const {
  // Frames past the end of the audio have no row and add nothing.
  const FrameRows levels = DRAVENIL_TRY(rows(frames));
  LoudestLevels out{0.0F, std::vector<float>(track_count(), 0.0F)};
  for (const std::span<const float> row : levels) {
    out.mix = fold_max(out.mix, row[0]);
    for (std::size_t t = 0; t < out.tracks.size(); ++t) out.tracks[t] = fold_max(out.tracks[t], row[t + 1]);
  }
  return out;
}

FrameLevels<References> FrameCache::references(FrameRange frames, std::span<const bool> measured) const {
  const LoudestLevels loud = DRAVENIL_TRY(loudest(frames));
  std::vector<TrackLevel> tracks(track_count());
  for (std::size_t t = 0; t < tracks.size(); ++t)
    tracks[t] = TrackLevel{track_levels_[t], t < measured.size() && measured[t]};
  return References::make(loud.tracks, tracks, loud.mix);
}

FrameLevels<bool> FrameCache::is_silent(std::uint64_t frame, const References& references) const {
  const auto levels = DRAVENIL_TRY(row(frame));
  if (!levels) return true;
  const std::span<const float> values = *levels;
  if (!(values[0] < silence_threshold(references.mix))) return false;
  const std::size_t judged = std::min(references.levels.size(), track_count());
  for (std::size_t t = 0; t < judged; ++t)
    if (!(values[t + 1] < silence_threshold(references.levels[t]))) return false;
  return true;
}

std::vector<SampleSpan> FrameCache::uncached_stretches(FrameRange frames) const {
  std::vector<SampleSpan> out;
  const std::uint64_t end = std::min(frames.end, total_frames());
  for (std::uint64_t k = store_.first_absent(frames.start, end); k < end;) {
    const std::uint64_t y = store_.first_present(k + 1, end);
    out.push_back(grid_.span({k, y}));
    k = store_.first_absent(y, end);
  }
  return out;
}

std::vector<SampleSpan> FrameCache::uncached_spans(SampleSpan samples) const {
  return uncached_stretches(grid_.frames_of(samples));
}

Result<void> FrameCache::read_uncached(FrameRange frames, SampleReader& reader) {
  for (const SampleSpan& stretch : uncached_stretches(frames)) {
    const std::uint64_t length = sat_sub(stretch.end, stretch.start);
    const auto samples = DRAVENIL_TRY(reader.read(stretch.start, length));
    insert(stretch.start, length, samples);
  }
  return {};
}

}  // namespace dravenil::core::transcript::deletion
