#include "dravenil-core/edl/timeline.h"

#include <algorithm>

namespace dravenil::core::edl {

Timeline Timeline::make(std::span<const KeptRange> kept) {
  Timeline timeline;
  for (const KeptRange& range : kept) {
    if (!(range.start < range.end)) continue;
    // A range out of order would break the binary searches of every
    // mapping; a compiled playlist never gives one.
    if (!timeline.segments_.empty() && range.start < timeline.segments_.back().source_end) continue;
    timeline.segments_.push_back({range.start, range.end, timeline.output_length_});
    timeline.output_length_ = timeline.output_length_.saturating_add(range.end - range.start);
  }
  return timeline;
}

std::optional<Frames> Timeline::to_output(Frames frame) const {
  // The last segment starting at or before the frame.
  const auto after = std::ranges::upper_bound(segments_, frame, {}, &Segment::source_start);
  if (after == segments_.begin()) return std::nullopt;
  const Segment& segment = *(after - 1);
  if (!(frame < segment.source_end)) return std::nullopt;
  return (frame - segment.source_start).saturating_add(segment.output_start);
}

std::optional<Frames> Timeline::to_source(Frames frame) const {
  const auto after = std::ranges::upper_bound(segments_, frame, {}, &Segment::output_start);
  if (after == segments_.begin()) return std::nullopt;
  const Segment& segment = *(after - 1);
  const Frames source = (frame - segment.output_start).saturating_add(segment.source_start);
  if (!(source < segment.source_end)) return std::nullopt;
  return source;
}

std::vector<std::optional<Frames>> Timeline::to_output_many(std::span<const Frames> frames) const {
  std::vector<std::optional<Frames>> out;
  out.reserve(frames.size());
  for (Frames frame : frames) out.push_back(to_output(frame));
  return out;
}

}  // namespace dravenil::core::edl
