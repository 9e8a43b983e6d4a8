#pragma once

// The heard side of one track's waveform: drawn from the studio-processed
// pyramid that playback plays while the track has an effective processed
// result. Failures here never reach the caller: the own waveform is served
// instead, and a processed pyramid that cannot be read is not asked again.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/lane.h"
#include "dravenil-core/peaks_answer.h"
#include "dravenil-core/studio_record.h"
#include "peaks/level_slots.h"

namespace dravenil::audio {
class CacheDir;
}

namespace dravenil::session::peaks::heard {

// The lanes of every track as the session's live studio levels see them.
using LiveLanes = std::shared_ptr<const std::vector<core::TrackLanes>>;

// The processed pyramid of one cache key and length. Shared by successive
// publishes while both stay the same, so its pyramids stay open.
struct Treated {
  Treated(const core::ContentHash& key, std::uint64_t frames) : key(key), frames(frames) {}

  core::ContentHash key;
  std::uint64_t frames;
  LevelSlots slots;
  // Set once the processed pyramid proved unreadable.
  std::atomic<bool> failed{false};
};

class Heard {
 public:
  // The heard side of `track`: none unless one of `records` is its effective
  // processed result (the first such). `frames`: the length of the track's
  // cache. The previous treated part is reused when key and length match.
  static std::shared_ptr<const Heard> published(std::span<const core::StudioRecord> records, const core::TrackId& track,
                                                std::uint64_t frames, const std::shared_ptr<Treated>& previous,
                                                LiveLanes lanes);

  Heard(core::StudioRecord record, LiveLanes lanes, std::shared_ptr<Treated> treated)
      : record_(std::move(record)), lanes_(std::move(lanes)), treated_(std::move(treated)) {}

  // The bins served processed, or none when the processed pyramid cannot give
  // them (a CacheUnreadable failure also disables this heard side for good).
  std::optional<core::PeaksAnswer> answer(const audio::CacheDir& dir, const core::TrackId& track, std::uint32_t level,
                                          std::uint64_t first, std::uint64_t end, std::uint64_t token,
                                          float master) const;

  const core::StudioRecord& record() const { return record_; }
  const std::shared_ptr<Treated>& treated() const { return treated_; }
  // The lane gains, worked out once on first use.
  const std::vector<core::LaneGain>& gains() const;

 private:
  core::StudioRecord record_;
  LiveLanes lanes_;
  std::shared_ptr<Treated> treated_;
  mutable std::once_flag gains_once_;
  mutable std::vector<core::LaneGain> gains_;
};

// The lane gains of a heard waveform: the track's live lane gains, each with
// its lane's participant when the track has lanes (walked side by side with
// the gains), else without one; empty unless `record` was made with live gain.
std::vector<core::LaneGain> lane_gains(const core::StudioRecord& record, std::span<const core::TrackLanes> partition,
                                       const core::TrackId& track);

}  // namespace dravenil::session::peaks::heard
