#pragma once

// How much of the silence around a removed filler is kept, and whether the
// removal is one cut or two (a cut on either side of a silence kept inside
// the filler's sound).

#include "dravenil-core/units.h"
#include "transcript/deletion/filler_gaps.h"
#include "transcript/deletion/planned_cut.h"

#include <optional>
#include <span>
#include <vector>

namespace dravenil::core::transcript::deletion::arithmetic {

// One proposed cut: frames [start, end) are removed. An open edge means the
// whole silence on that side was kept and the cut begins (ends) exactly at
// the sound, so placement may later move it as far as the neighbouring word.
struct Bounded {
  Frames start;
  Frames end;
  bool open_start = false;
  bool open_end = false;

  friend constexpr bool operator==(const Bounded&, const Bounded&) = default;
};

struct Flags {
  // The caller's marks, kept on a cut edge only when that whole side's
  // silence stays (the run's sound touches its window's start / end).
  bool start_mark = false;
  bool end_mark = false;
  // A side shared with a neighbouring filler run keeps at most its own
  // half of the gap and never takes over what the other side lacks.
  bool left_fixed = false;
  bool right_fixed = false;
};

// The cuts that remove the filler of `gaps` while keeping `gap` frames of
// silence in all (as far as there is silence to keep). A kept stretch inside
// the sound is only worth it when it is at least `shortest_middle` long.
// Returns one cut, or two around a kept middle (an empty one dropped).
std::vector<Bounded> cuts(Frames gap, Frames shortest_middle, const FillerGaps& gaps, Flags flags);

// The proposed cuts as planned cuts (empty ones dropped), placed by the
// recognition rule within limits: an open edge may move out as far as the
// neighbouring kept word (the start of the timeline, or `length`, when there
// is none); a closed edge stays.
std::vector<PlannedCut> planned_cuts(std::span<const Bounded> proposed, std::optional<Frames> previous_word_end,
                                     std::optional<Frames> next_word_start, Frames length);

}  // namespace dravenil::core::transcript::deletion::arithmetic
