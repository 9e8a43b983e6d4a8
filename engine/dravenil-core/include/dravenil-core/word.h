#pragma once

// One word of a track's stored transcript, as a speech engine timed it and
// word trimming left it.

#include "dravenil-core/units.h"

#include <optional>
#include <string>

namespace dravenil::core {

struct Word {
  std::string text;
  Frames start;
  Frames end;  // after start
  std::optional<Confidence> confidence;
  // Set when trimming could not tighten the word's timing to its audio.
  bool untrimmed = false;

  friend bool operator==(const Word&, const Word&) = default;
};

}  // namespace dravenil::core
