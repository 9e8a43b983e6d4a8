#include "peaks/published_peaks.h"

#include <algorithm>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"
#include "session/open.h"
#include "session/tracks.h"

namespace dravenil::session::peaks {

const PeaksEntry* PeaksTable::find(const core::TrackId& track) const {
  const auto found = std::ranges::find_if(entries, [&](const PeaksEntry& e) { return e.track == track; });
  return found == entries.end() ? nullptr : &*found;
}

void PublishedPeaks::publish(const Open& open, std::optional<float> master) {
  // The live studio levels see the speaker lanes last published; the handle
  // shares the partition rather than copying its lanes.
  const auto& partition = open.transcripts.lanes;
  heard::LiveLanes lanes = partition ? heard::LiveLanes(partition, &partition->lanes()) : nullptr;
  publish(open.tracks, open.studio_store.records, std::move(lanes), master);
}

void PublishedPeaks::publish(const Tracks& tracks, std::optional<float> master) {
  publish(tracks, {}, nullptr, master);
}

void PublishedPeaks::publish(const Tracks& tracks, std::span<const core::StudioRecord> records, heard::LiveLanes lanes,
                             std::optional<float> master) {
  const auto previous = table();
  auto next = std::make_shared<PeaksTable>();
  next->entries.reserve(tracks.size());
  for (const Track& track : tracks) {
    PeaksEntry entry{track.id(), track.cache, nullptr, nullptr};
    if (track.cache) {
      const PeaksEntry* before = previous->find(track.id());
      // Slots stay with the cache handle they were opened for.
      entry.own = before && before->own && before->cache == track.cache ? before->own : std::make_shared<LevelSlots>();
      const std::shared_ptr<heard::Treated> treated = before && before->heard ? before->heard->treated() : nullptr;
      entry.heard = heard::Heard::published(records, track.id(), track.cache->frames(), treated, lanes);
    }
    next->entries.push_back(std::move(entry));
  }
  next->master = master;
  next->generation = previous->generation + 1;
  std::lock_guard lock(mutex_);
  table_ = std::move(next);
}

std::optional<float> PublishedPeaks::master() const { return table()->master; }

void PublishedPeaks::clear() {
  auto empty = std::make_shared<const PeaksTable>();
  std::lock_guard lock(mutex_);
  table_ = std::move(empty);
}

std::shared_ptr<const PeaksTable> PublishedPeaks::table() const {
  std::lock_guard lock(mutex_);
  return table_;
}

core::Result<core::PeaksAnswer> PublishedPeaks::level(const audio::CacheDir& dir, const core::TrackId& track,
                                                      std::uint32_t level, std::uint64_t first, std::uint64_t end,
                                                      bool heard) const {
  if (!is_level(level)) return std::unexpected(core::EngineError::InvalidRange{});
  const auto current = table();
  const PeaksEntry* entry = current->find(track);
  if (!entry) return std::unexpected(core::EngineError::UnknownTrack{});
  const float master = heard && current->master ? *current->master : 1.0F;
  const std::uint64_t token = 2 * current->generation;
  if (!entry->own) return core::PeaksAnswer{core::PeaksServed::own, {}, master, token, {}};

  if (heard && entry->heard) {
    if (auto answered = entry->heard->answer(dir, track, level, first, end, token + 1, master)) return *answered;
    // A publish may have brought another processed result meanwhile.
    const auto later = table();
    const PeaksEntry* again = later->find(track);
    if (again && again->heard && again->heard->record().key != entry->heard->record().key) {
      if (auto answered = again->heard->answer(dir, track, level, first, end, 2 * later->generation + 1,
                                               later->master.value_or(1.0F))) {
        return *answered;
      }
    }
  }

  auto bytes = DRAVENIL_TRY(entry->own->read(level, first, end, [&] { return audio::Peaks::open(dir, track); }));
  return core::PeaksAnswer{core::PeaksServed::own, {}, master, token, std::move(bytes)};
}

}  // namespace dravenil::session::peaks
