#pragma once

// The deletion planners' read-only view of one project's transcript, taken
// from the session's current view.

#include "dravenil-core/cut.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

#include <unordered_map>
#include <vector>

namespace dravenil::core::transcript::deletion {

struct PlanInput {
  // The view's tokens, in view order (ascending start): every binary search
  // of the planners relies on it.
  std::vector<Token> tokens;
  // The project's tracks; a track's index here is its index in every
  // per-track list of planning.
  std::vector<TrackId> tracks;
  // The active cuts with their fades.
  std::vector<Cut> placed_cuts;
  // The programme length.
  Frames length;
  // The active cut that holds each cut token.
  std::unordered_map<ViewRef, CutId> cut_of_ref;
  // The pause left in place of a removed pause.
  Frames natural_gap;
  Frames long_pause;
  // Filler runs are analysed and placed with their surrounding silence.
  bool aligned_fillers = false;
  SampleRate rate;
};

}  // namespace dravenil::core::transcript::deletion
