#pragma once

// One track made from a project's latest recording take.

#include <cstdint>
#include <string>

namespace dravenil::core {

struct TakeTrack {
  // The recording input it came from, counted from 0.
  std::uint8_t ordinal = 0;
  std::string name;

  friend bool operator==(const TakeTrack&, const TakeTrack&) = default;
};

}  // namespace dravenil::core
