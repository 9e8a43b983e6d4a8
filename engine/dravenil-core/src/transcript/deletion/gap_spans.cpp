#include "transcript/deletion/gap_spans.h"

#include "dravenil-core/cut.h"
#include "dravenil-core/token.h"

#include <algorithm>
#include <optional>

namespace dravenil::core::transcript::deletion {
namespace {

// The furthest the fades of the active cuts before and after [s, e) let a
// read reach.
struct CutLimits {
  std::optional<Frames> lower;
  std::optional<Frames> upper;
};

CutLimits cut_limits(std::span<const Cut> cuts, Frames s, Frames e) {
  CutLimits limits;
  for (const Cut& cut : cuts) {
    if (cut.end <= s) {
      const Frames reach = cut.end.saturating_add(cut.fade);
      if (!limits.lower || reach > *limits.lower) limits.lower = reach;
    }
    if (cut.start >= e) {
      const Frames reach = cut.start.saturating_sub(cut.fade);
      if (!limits.upper || reach < *limits.upper) limits.upper = reach;
    }
  }
  return limits;
}

}  // namespace

std::vector<FrameSpan> gap_spans(std::span<const std::size_t> positions, const Table& table,
                                 const PositionSet& selected, Frames pad, Frames total) {
  std::vector<FrameSpan> spans;
  spans.reserve(positions.size());
  for (const std::size_t position : positions) {
    if (table.cut_of(position)) continue;
    const Token& token = table.token(position);
    const Frames s = token.start;
    const Frames e = token.end;
    const CutLimits limits = cut_limits(table.input->placed_cuts, s, e);

    const std::optional<Frames> previous = table.previous_word_end(s, selected);
    Frames low = previous ? std::min(*previous, s.saturating_sub(pad)) : Frames{0};
    if (limits.lower) low = std::max(low, *limits.lower);

    const std::optional<Frames> next = table.next_word_start(e, selected);
    Frames high = next ? std::max(e.saturating_add(pad), *next) : total;
    high = std::min(high, limits.upper.value_or(total));
    high = std::max(high, e);

    spans.push_back(FrameSpan{std::min(low, s), std::min(high, total)});
  }
  return spans;
}

}  // namespace dravenil::core::transcript::deletion
