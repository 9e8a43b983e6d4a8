#include "dravenil-core/transcript/deletion/frame_fill.h"

#include "dravenil-core/try.h"

#include <algorithm>
#include <utility>

namespace dravenil::core::transcript::deletion {

std::vector<FrameRange> block_pieces(FrameRange frames) {
  std::vector<FrameRange> pieces;
  for (std::uint64_t x = frames.start; x < frames.end;) {
    const std::uint64_t next = x / frames_per_block * frames_per_block + frames_per_block;
    // `next` only wraps past the largest index, where the range ends anyway.
    const std::uint64_t y = next <= x ? frames.end : std::min(frames.end, next);
    pieces.push_back({x, y});
    x = y;
  }
  return pieces;
}

std::vector<SampleSpan> block_spans(const FrameGrid& grid, std::span<const SampleSpan> spans) {
  std::vector<SampleSpan> out;
  for (const SampleSpan& span : spans) {
    const SampleSpan clamped{span.start, std::min(span.end, grid.total)};
    if (clamped.start >= clamped.end) continue;
    for (const FrameRange& piece : block_pieces(grid.frames_of(clamped))) out.push_back(grid.span(piece));
  }
  return out;
}

std::vector<SampleSpan> in_blocks(const FrameGrid& grid, std::span<const SampleSpan> spans) {
  std::vector<FrameRange> ranges;
  ranges.reserve(spans.size());
  for (const SampleSpan& span : spans) {
    const FrameRange frames = grid.frames_of(span);
    if (frames.start < frames.end) ranges.push_back(frames);
  }
  std::ranges::sort(ranges, {}, [](const FrameRange& r) { return std::pair{r.start, r.end}; });
  std::vector<FrameRange> merged;
  for (const FrameRange& range : ranges) {
    if (!merged.empty() && range.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, range.end);
    } else {
      merged.push_back(range);
    }
  }
  std::vector<SampleSpan> out;
  for (const FrameRange& range : merged)
    for (const FrameRange& piece : block_pieces(range)) out.push_back(grid.span(piece));
  return out;
}

Result<void> prefetch(FrameCache& cache, std::span<const SampleSpan> spans, SampleReader& reader) {
  for (const SampleSpan& span : spans) {
    for (const FrameRange& piece : block_pieces(cache.grid().frames_of(span)))
      DRAVENIL_TRY(cache.read_uncached(piece, reader));
  }
  return {};
}

namespace detail {

Result<void> read_missing(FrameCache& cache, const MissingFrames& missing, SampleReader& reader) {
  const std::size_t before = cache.cached_frames();
  DRAVENIL_TRY(cache.read_uncached(cache.grid().frames_of({missing.start, missing.end}), reader));
  if (cache.cached_frames() == before) return std::unexpected(EngineError::InvalidRange{});
  return {};
}

}  // namespace detail
}  // namespace dravenil::core::transcript::deletion
