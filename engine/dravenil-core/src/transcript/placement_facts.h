#pragma once

// What a cut placed from word alignment relied on, kept with its run plan so
// that a later change of the alignment can be recognised.

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/alignment/alignment_pass.h"
#include "dravenil-core/transcript/recorded_token.h"
#include "dravenil-core/transcript_ref.h"

#include <optional>
#include <utility>
#include <vector>

namespace dravenil::core::transcript {

struct PlacementFacts {
  // The run's first and last word and the kept words before and after it,
  // each once, in that order.
  std::vector<ViewRef> refs;
  // The pass chosen for each track the edges looked at, in track order.
  std::vector<std::pair<TrackId, std::optional<alignment::PassChoice>>> choices;
  // The aligned range of each context reference at placement time.
  std::vector<RecordedToken> recorded;
  // The aligned ranges of the neighbouring kept words, once a cut fits.
  std::optional<std::vector<RecordedToken>> neighbours;
  // No cut fits between the neighbours.
  bool no_room = false;
  // The cut fits only without the hangovers kept clear of the neighbours.
  bool hangovers_dropped = false;

  friend bool operator==(const PlacementFacts&, const PlacementFacts&) = default;
};

}  // namespace dravenil::core::transcript
