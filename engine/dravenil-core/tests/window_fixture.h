#pragma once

// A mix window over one track of samples, for the tests of cut placement.

#include "dravenil-core/mix_window.h"
#include "dravenil-core/units.h"

#include <cstdint>
#include <span>
#include <vector>

namespace dravenil::core::testing {

// The window over `samples` whose first sample is source frame `start`.
inline MixWindow window_of(const std::vector<float>& samples, std::uint64_t start = 0) {
  std::vector<std::span<const float>> tracks{samples};
  return MixWindow::from_tracks(Frames{start}, samples.size(), tracks);
}

}  // namespace dravenil::core::testing
