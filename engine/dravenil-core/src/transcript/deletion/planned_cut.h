#pragma once

// A cut as deletion planning asks for it, before its edges are placed in
// the audio.

#include "dravenil-core/cut_hint.h"
#include "dravenil-core/units.h"

#include <optional>

namespace dravenil::core::transcript::deletion {

struct PlannedCut {
  // The outermost frames the placed cut may reach.
  struct Limits {
    Frames lower;
    Frames upper;
    friend constexpr bool operator==(const Limits&, const Limits&) = default;
  };

  // None for a cut whose edges stay where planned.
  std::optional<Limits> limits;
  Frames start;
  Frames end;
  // How placement treats the edges.
  CutHint rule = CutHint::asr;

  friend constexpr bool operator==(const PlannedCut&, const PlannedCut&) = default;
};

}  // namespace dravenil::core::transcript::deletion
