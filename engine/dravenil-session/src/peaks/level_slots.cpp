#include "peaks/level_slots.h"

#include "dravenil-core/try.h"

namespace dravenil::session::peaks {

core::Result<std::vector<std::uint8_t>> LevelSlots::read(std::uint32_t level, std::uint64_t first, std::uint64_t end,
                                                         const std::function<core::Result<audio::Peaks>()>& open) {
  if (!is_level(level)) return std::unexpected(core::EngineError::InvalidRange{});
  Slot& slot = slots_[level - audio::pyramid_first_level];
  std::lock_guard lock(slot.mutex);
  if (!slot.peaks) {
    auto opened = DRAVENIL_TRY(open());
    slot.peaks.emplace(std::move(opened));
  }
  return slot.peaks->level_bytes(level, first, end);
}

}  // namespace dravenil::session::peaks
