#pragma once

// One opened peak pyramid per level 8 to 16, each opened on first use and kept
// behind its own lock, so that reads of different levels run in parallel and a
// pyramid stays open across publishes of the peak table.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "dravenil-audio/peak_pyramid.h"
#include "dravenil-audio/peaks.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::session::peaks {

inline constexpr std::uint32_t kLevels = audio::pyramid_last_level - audio::pyramid_first_level + 1;

// Whether `level` is a level of the pyramid.
constexpr bool is_level(std::uint32_t level) {
  return level >= audio::pyramid_first_level && level <= audio::pyramid_last_level;
}

class LevelSlots {
 public:
  // The bins [first, end) of `level` (8 to 16), opening the pyramid with `open`
  // while this level's slot is still unopened. An opening failure is returned
  // and leaves the slot unopened, so the next request tries again.
  core::Result<std::vector<std::uint8_t>> read(std::uint32_t level, std::uint64_t first, std::uint64_t end,
                                               const std::function<core::Result<audio::Peaks>()>& open);

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<audio::Peaks> peaks;
  };
  std::array<Slot, kLevels> slots_;
};

}  // namespace dravenil::session::peaks
