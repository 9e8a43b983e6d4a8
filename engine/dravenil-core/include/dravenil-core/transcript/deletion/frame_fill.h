#pragma once

// Driving planners over the frame level cache: a plan step runs against the
// cache and either answers or names the span it lacks; `fill` reads that span
// and runs the plan again until it answers. `prefetch` reads known spans
// ahead, a block at a time, so that few such rounds are needed.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/frame_grid.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/try.h"

#include <concepts>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace dravenil::core::transcript::deletion {

// Frames [first, end) cut at every multiple of frames_per_block.
std::vector<FrameRange> block_pieces(FrameRange frames);

// The frames of every span (its end capped at the audio's end; empty spans
// skipped) as block pieces, turned back into sample spans, in span order.
std::vector<SampleSpan> block_spans(const FrameGrid& grid, std::span<const SampleSpan> spans);

// The frames of every span as one sorted list of reads: spans capped at the
// audio's end, widened to whole frames, merged where their frames touch or
// overlap, and cut into block pieces. Reading in this order visits each
// block once, whatever order the spans came in.
std::vector<SampleSpan> in_blocks(const FrameGrid& grid, std::span<const SampleSpan> spans);

// Reads every uncached frame of `spans`, block piece by block piece, in
// order. The first read error ends it; rows read before it stay.
Result<void> prefetch(FrameCache& cache, std::span<const SampleSpan> spans, SampleReader& reader);

namespace detail {
template <class T>
struct FrameLevelsValue;
template <class T>
struct FrameLevelsValue<std::expected<T, MissingFrames>> {
  using type = T;
};

// Reads the frames of `missing`; InvalidRange when they add no row, since
// running the plan again would only report them again.
Result<void> read_missing(FrameCache& cache, const MissingFrames& missing, SampleReader& reader);
}  // namespace detail

// Runs `plan` (const FrameCache& -> FrameLevels<T>) until it answers, reading
// each span it reports. The answer, or the first read error.
template <class Plan>
requires std::invocable<Plan&, const FrameCache&>
auto fill(FrameCache& cache, Plan&& plan, SampleReader& reader) -> Result<
    typename detail::FrameLevelsValue<std::remove_cvref_t<std::invoke_result_t<Plan&, const FrameCache&>>>::type> {
  for (;;) {
    auto answer = plan(std::as_const(cache));
    if (answer) return std::move(*answer);
    DRAVENIL_TRY(detail::read_missing(cache, answer.error(), reader));
  }
}

}  // namespace dravenil::core::transcript::deletion
