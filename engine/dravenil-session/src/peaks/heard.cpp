#include "peaks/heard.h"

#include <algorithm>

#include "dravenil-audio/cache_dir.h"
#include "processing/live_levels.h"
#include "processing/store.h"

namespace dravenil::session::peaks::heard {

std::shared_ptr<const Heard> Heard::published(std::span<const core::StudioRecord> records, const core::TrackId& track,
                                              std::uint64_t frames, const std::shared_ptr<Treated>& previous,
                                              LiveLanes lanes) {
  const core::StudioRecord* record = processing::store::effective_record(records, track);
  if (!record) return nullptr;
  std::shared_ptr<Treated> treated = previous;
  if (!treated || treated->key != record->key || treated->frames != frames) {
    treated = std::make_shared<Treated>(record->key, frames);
  }
  return std::make_shared<const Heard>(*record, std::move(lanes), std::move(treated));
}

std::optional<core::PeaksAnswer> Heard::answer(const audio::CacheDir& dir, const core::TrackId& track,
                                               std::uint32_t level, std::uint64_t first, std::uint64_t end,
                                               std::uint64_t token, float master) const {
  Treated& part = *treated_;
  if (part.failed.load() || !is_level(level)) return std::nullopt;
  auto bytes = part.slots.read(level, first, end,
                               [&] { return audio::Peaks::open_processed(dir, track, part.key, part.frames); });
  if (!bytes) {
    // An unreadable processed pyramid stays unreadable until a new result is
    // published; asking it again would only fail again.
    if (bytes.error().get_if<core::EngineError::CacheUnreadable>()) part.failed.store(true);
    return std::nullopt;
  }
  return core::PeaksAnswer{core::PeaksServed::processed, gains(), master, token, std::move(*bytes)};
}

const std::vector<core::LaneGain>& Heard::gains() const {
  std::call_once(gains_once_, [&] {
    static const std::vector<core::TrackLanes> none;
    gains_ =
        lane_gains(record_, lanes_ ? std::span<const core::TrackLanes>(*lanes_) : std::span(none), record_.track_id);
  });
  return gains_;
}

std::vector<core::LaneGain> lane_gains(const core::StudioRecord& record, std::span<const core::TrackLanes> partition,
                                       const core::TrackId& track) {
  const auto levels = processing::live::levels(record, partition, track);
  std::vector<core::LaneGain> gains;
  if (!levels) return gains;
  if (levels->lanes.empty()) {
    for (float gain : levels->gains) gains.push_back(core::LaneGain{gain, std::nullopt});
    return gains;
  }
  const std::size_t paired = std::min(levels->lanes.size(), levels->gains.size());
  for (std::size_t i = 0; i < paired; ++i) {
    gains.push_back(core::LaneGain{levels->gains[i], levels->lanes[i].id.participant});
  }
  return gains;
}

}  // namespace dravenil::session::peaks::heard
