#include "dravenil-core/edl/edl.h"

#include <algorithm>

namespace dravenil::core::edl {

std::span<const Join> truncated_joins(std::span<const Join> joins, Frames limit) {
  const auto first_past = std::ranges::find_if(joins, [limit](const Join& join) { return !(join.at < limit); });
  return joins.first(static_cast<std::size_t>(first_past - joins.begin()));
}

Playlist Playlist::truncated(Frames limit) const {
  if (limit >= output_length) return *this;

  Playlist cut_down;
  const auto joins_kept = truncated_joins(joins, limit);
  cut_down.joins.assign(joins_kept.begin(), joins_kept.end());

  Frames position{0};
  for (std::size_t i = 0; i < ranges.size() && i <= joins_kept.size(); ++i) {
    const KeptRange& range = ranges[i];
    const Frames taken = std::min(range.end.saturating_sub(range.start), limit.saturating_sub(position));
    cut_down.ranges.push_back({range.start, range.start.saturating_add(taken)});
    position = position.saturating_add(taken);
  }
  cut_down.output_length = limit;
  return cut_down;
}

}  // namespace dravenil::core::edl
