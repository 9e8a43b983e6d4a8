#pragma once

// The table of tracks from which waveform requests are answered, republished
// with every snapshot so that an answer always comes from the same picture of
// the tracks and studio results as the last snapshot. Every answer carries a
// token made from the table's generation, which grows at every publish.
//
// The table lock is held only to clone or swap the table's handle: reads lock
// just the slot of their track and level, so a publish never waits for a read.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/peaks_answer.h"
#include "dravenil-core/studio_record.h"
#include "peaks/heard.h"
#include "peaks/level_slots.h"

namespace dravenil::audio {
class CacheDir;
class TrackCache;
}  // namespace dravenil::audio

namespace dravenil::session {
struct Open;
class Tracks;
}  // namespace dravenil::session

namespace dravenil::session::peaks {

struct PeaksEntry {
  core::TrackId track;
  // The track's sample cache and the slots of its own pyramid; both absent
  // while the track has no cache. The slots go with the cache handle.
  std::shared_ptr<const audio::TrackCache> cache;
  std::shared_ptr<LevelSlots> own;
  // Absent without an effective processed result.
  std::shared_ptr<const heard::Heard> heard;
};

struct PeaksTable {
  // One per track, in track order.
  std::vector<PeaksEntry> entries;
  // The linear gain heard waveforms are drawn with.
  std::optional<float> master;
  // 0 in an empty table, one more at every publish.
  std::uint64_t generation = 0;

  const PeaksEntry* find(const core::TrackId& track) const;
};

class PublishedPeaks {
 public:
  PublishedPeaks() : table_(std::make_shared<const PeaksTable>()) {}

  // Builds and installs the table of `open`'s tracks and studio records.
  void publish(const Open& open, std::optional<float> master);
  // The same from its parts: the tracks, the studio records, and the lanes the
  // live studio levels see (none: every track one lane).
  void publish(const Tracks& tracks, std::span<const core::StudioRecord> records, heard::LiveLanes lanes,
               std::optional<float> master);
  // Tracks alone: no track shows a heard waveform.
  void publish(const Tracks& tracks, std::optional<float> master);

  std::optional<float> master() const;
  // Installs an empty table (generation 0), dropping every open pyramid with
  // the old one once its last reader lets go.
  void clear();
  std::shared_ptr<const PeaksTable> table() const;

  // The bins [first, end) of `level` of `track` from `dir`, heard or own.
  // InvalidRange for a level outside 8 to 16, UnknownTrack for a track the
  // table does not hold; a failure to open or read the own pyramid is returned.
  core::Result<core::PeaksAnswer> level(const audio::CacheDir& dir, const core::TrackId& track, std::uint32_t level,
                                        std::uint64_t first, std::uint64_t end, bool heard) const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const PeaksTable> table_;
};

}  // namespace dravenil::session::peaks
