#include "processing/track_sources.h"

#include "processing/store.h"
#include "session/tracks.h"

namespace dravenil::session::processing {

std::vector<BadgeRow> badge_rows(const Tracks& tracks, std::span<const core::StudioRecord> records) {
  std::vector<BadgeRow> rows;
  rows.reserve(tracks.size());
  for (const Track& track : tracks) {
    // A record made with live gain still names its cache here.
    const core::StudioRecord* record = store::effective_record(records, track.id());
    rows.push_back(BadgeRow{track.id(), track.row.content_hash, track.length().value, track.cache != nullptr,
                            record ? TrackSource{record->key} : std::nullopt});
  }
  return rows;
}

std::vector<PreviewSource> preview_sources(const Tracks& tracks, std::span<const core::StudioRecord> records) {
  std::vector<PreviewSource> rows;
  rows.reserve(tracks.size());
  for (const Track& track : tracks) {
    PreviewEffective effective = NoRecord{};
    if (const core::StudioRecord* record = store::effective_record(records, track.id())) {
      if (record->figures.live_gain)
        effective = LiveGain{};
      else
        effective = record->key;
    }
    rows.push_back(PreviewSource{effective, track.id(), track.row.content_hash, track.cache != nullptr});
  }
  return rows;
}

}  // namespace dravenil::session::processing
