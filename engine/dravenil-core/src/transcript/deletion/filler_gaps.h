#pragma once

// The silence measured around and inside the sound of a filler run, from
// which the filler arithmetic decides how much of it stays.

#include "dravenil-core/units.h"

#include <optional>

namespace dravenil::core::transcript::deletion {

struct FillerGaps {
  struct Stretch {
    Frames start;
    Frames end;
    friend constexpr bool operator==(const Stretch&, const Stretch&) = default;
  };

  // The longest stretch of silent blocks inside the voiced span (the
  // earlier of two equally long ones).
  std::optional<Stretch> longest_silence;
  // Where the filler's sound begins and ends.
  Frames voiced_start;
  Frames voiced_end;
  // Silence before the voiced start and after the voiced end that may be
  // cut or kept.
  Frames lead_gap;
  Frames trail_gap;
  // Frames of silent blocks inside the voiced span.
  Frames silent_total;

  friend constexpr bool operator==(const FillerGaps&, const FillerGaps&) = default;
};

}  // namespace dravenil::core::transcript::deletion
