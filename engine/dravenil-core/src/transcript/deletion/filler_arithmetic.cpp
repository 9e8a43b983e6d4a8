#include "transcript/deletion/filler_arithmetic.h"

#include <algorithm>
#include <cstdint>

namespace dravenil::core::transcript::deletion::arithmetic {
namespace {

// The shares of the gap kept before (left) and after (right) the filler.
struct Kept {
  std::uint64_t left;
  std::uint64_t right;
};

// Splits the gap in halves; an unfixed side takes over what the other side
// has no room for. When the gap is odd the larger half goes to the right.
Kept split_gap(std::uint64_t gap, std::uint64_t left_room, std::uint64_t right_room, Flags flags) {
  const std::uint64_t half = gap / 2;
  const std::uint64_t other = gap - half;
  if (flags.left_fixed) {
    return {std::min(half, left_room), std::min(flags.right_fixed ? half : other, right_room)};
  }
  if (flags.right_fixed) return {std::min(other, left_room), std::min(half, right_room)};
  const std::uint64_t first = std::min(half, left_room);
  const std::uint64_t right = std::min(gap - first, right_room);
  const std::uint64_t left = first + right < gap ? std::min(gap - right, left_room) : first;
  return {left, right};
}

}  // namespace

std::vector<Bounded> cuts(Frames gap_frames, Frames shortest_middle, const FillerGaps& gaps, Flags flags) {
  const std::uint64_t gap = gap_frames.value;
  const std::uint64_t left_room = gaps.lead_gap.value;
  const std::uint64_t right_room = gaps.trail_gap.value;
  Kept kept = split_gap(gap, left_room, right_room, flags);

  // The cut edges: the kept share of each room stays next to the sound.
  const auto start_of = [&](const Kept& k) { return gaps.voiced_start.saturating_sub(Frames{left_room - k.left}); };
  const auto end_of = [&](const Kept& k) { return gaps.voiced_end.saturating_add(Frames{right_room - k.right}); };

  const Frames all_silence = gaps.lead_gap.saturating_add(gaps.trail_gap).saturating_add(gaps.silent_total);
  if (kept.left + kept.right < gap && all_silence.value > gap) {
    // The rooms cannot hold the gap, but there is more silence inside the
    // sound: keep the rest there when it is long enough to be heard as a
    // pause, else move it to a side that has room for it.
    const std::uint64_t rest = gap - kept.left - kept.right;
    const auto& middle = gaps.longest_silence;
    const std::uint64_t middle_length = middle ? middle->end.saturating_sub(middle->start).value : 0;
    if (middle && rest >= shortest_middle.value && middle_length >= shortest_middle.value) {
      const std::uint64_t keep = std::min(middle_length, rest);
      const Frames keep_start{middle->start.value + middle_length / 2 - keep / 2};
      const Bounded before{start_of(kept), keep_start, flags.start_mark && kept.left == left_room, false};
      const Bounded after{keep_start + Frames{keep}, end_of(kept), false, flags.end_mark && kept.right == right_room};
      std::vector<Bounded> out;
      if (before.start < before.end) out.push_back(before);
      if (after.start < after.end) out.push_back(after);
      return out;
    }
    if (!flags.left_fixed && left_room - kept.left >= rest) {
      kept.left += rest;
    } else if (!flags.right_fixed && right_room - kept.right >= rest) {
      kept.right += rest;
    }
  }
  return {Bounded{start_of(kept), end_of(kept), flags.start_mark && kept.left == left_room,
                  flags.end_mark && kept.right == right_room}};
}

std::vector<PlannedCut> planned_cuts(std::span<const Bounded> proposed, std::optional<Frames> previous_word_end,
                                     std::optional<Frames> next_word_start, Frames length) {
  std::vector<PlannedCut> out;
  for (const Bounded& b : proposed) {
    if (!(b.start < b.end)) continue;
    Frames lower = b.start;
    if (b.open_start) lower = previous_word_end ? std::min(b.start, *previous_word_end) : Frames{0};
    Frames upper = b.end;
    if (b.open_end) upper = std::max(b.end, next_word_start.value_or(length));
    out.push_back({PlannedCut::Limits{lower, upper}, b.start, b.end, CutHint::asr});
  }
  return out;
}

}  // namespace dravenil::core::transcript::deletion::arithmetic
