#pragma once

// The project's pause settings and the bounds a change of them must keep.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/units.h"

namespace dravenil::core::transcript::pauses {

struct TranscriptSettings {
  // The pause left in place of a removed one.
  Frames natural_gap;
  // The shortest gap offered for removal.
  Frames long_pause;

  // At `rate`: a natural gap of at most 2 s, and a long pause from 0.5 s to
  // 30 s that exceeds the natural gap by more than 20 ms, so that removing a
  // long pause always shortens it. InvalidSetting names the first value out
  // of range.
  Result<void> validate(SampleRate rate) const;

  friend constexpr bool operator==(const TranscriptSettings&, const TranscriptSettings&) = default;
};

// The shortest pause the clean-up listing offers: the long pause, and
// always more than 20 ms beyond the natural gap.
bool long_enough(Frames duration, const TranscriptSettings& settings, SampleRate rate);

}  // namespace dravenil::core::transcript::pauses
