#pragma once

// The records cut membership reads: an active cut as membership sees it, and
// the source a committed cut keeps of the view tokens it was made from.

#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

#include <string>
#include <vector>

namespace dravenil::core::transcript::membership {

// One active cut: its source range and its fade, half of which reaches past
// each edge. (The history's record of an active cut is core::ActiveCut.)
struct ActiveCut {
  CutId id;
  Frames start;
  Frames end;
  Frames fade;

  friend bool operator==(const ActiveCut&, const ActiveCut&) = default;
};

// What one cut was made from, as stored beside it.
struct CutSource {
  std::vector<ViewRef> refs;
  // The range of each reference when the cut was made, by position. Only
  // the prefix that `refs` and `ranges` have in common is listed.
  std::vector<FrameSpan> ranges;
  std::vector<std::string> texts;  // the display text of each reference then
  CutId cut_id;
  // The run the cut belongs to: the id of the run's first cut.
  CutId run_id;
  CutSourceKind kind = CutSourceKind::words;

  friend bool operator==(const CutSource&, const CutSource&) = default;
};

}  // namespace dravenil::core::transcript::membership
