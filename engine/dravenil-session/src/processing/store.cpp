#include "processing/store.h"

#include <algorithm>
#include <utility>

#include "db/database.h"
#include "db/errors.h"
#include "db/studio.h"
#include "dravenil-core/try.h"
#include "processing/cache_retirement.h"

namespace dravenil::session::processing::store {

namespace {

std::optional<bool> room_noise_found(core::RoomNoise noise) {
  switch (noise) {
    case core::RoomNoise::found:
      return true;
    case core::RoomNoise::not_found:
      return false;
    case core::RoomNoise::not_assessed:
      break;
  }
  return std::nullopt;
}

}  // namespace

core::Result<void> commit(Store& store, db::Database& db, std::vector<core::StudioRecord> records,
                          const core::StudioSettings& switches) {
  auto tx = DRAVENIL_TRY(db.transaction());
  if (auto written = db::studio::write_settings(tx.conn(), switches); !written)
    return std::unexpected(db::failure(db.path(), written.error()));
  if (auto written = db::studio::write_records(tx.conn(), records); !written)
    return std::unexpected(db::failure(db.path(), written.error()));
  if (auto done = tx.commit(); !done) return std::unexpected(db::failure(db.path(), done.error()));
  store.records = std::move(records);
  store.switches = switches;
  return {};
}

core::Result<void> drop_effective(Store& store, db::Database& db, CacheRetirement& caches) {
  std::vector<core::StudioRecord> dropped;
  std::vector<core::StudioRecord> kept;
  for (const core::StudioRecord& record : store.records)
    (record.is_effective_processed() ? dropped : kept).push_back(record);
  DRAVENIL_TRY(commit(store, db, std::move(kept), store.switches));
  store.balance_id.reset();
  store.lanes_identity.reset();
  store.retired.insert(store.retired.end(), std::make_move_iterator(dropped.begin()),
                       std::make_move_iterator(dropped.end()));
  return collect_retired(store, caches);
}

core::Result<void> collect_retired(Store& store, CacheRetirement& caches) {
  std::vector<core::StudioRecord> still_read;
  for (const core::StudioRecord& record : store.retired) {
    auto reclaimed = caches.retire_record(record);
    if (!reclaimed) return std::unexpected(dsp(reclaimed.error()));
    if (!*reclaimed) still_read.push_back(record);
  }
  store.retired = std::move(still_read);
  return {};
}

bool levels_updating(const Store& store, std::span<const core::TrackId> tracks,
                     const std::optional<core::ContentHash>& lane_partition) {
  if (!store.switches.levels_on || tracks.empty()) return false;
  for (const core::TrackId& track : tracks) {
    if (effective_record(store.records, track) == nullptr) continue;
    return !store.lanes_identity || store.lanes_identity != lane_partition;
  }
  return false;
}

core::StudioSnapshot projection(const Store& store, std::span<const core::TrackId> tracks,
                                const std::optional<core::ContentHash>& lane_partition) {
  core::StudioSnapshot studio;
  studio.cleanup_on = store.switches.cleanup_on;
  studio.cleanup_amount = std::string(core::to_name(store.switches.cleanup_amount));
  studio.levels_on = store.switches.levels_on;
  studio.levels_updating = levels_updating(store, tracks, lane_partition);
  studio.tracks.reserve(tracks.size());
  for (const core::TrackId& track : tracks) {
    core::StudioTrackSnapshot entry;
    entry.track = track;
    if (const core::StudioRecord* record = effective_record(store.records, track)) {
      entry.key = record->key;
      entry.balance = record->balance_id;
      entry.figures = figures(*record);
      entry.state.value = core::StudioTrackState::Published{};
    }
    entry.updating = studio.levels_updating;
    studio.tracks.push_back(std::move(entry));
  }
  return studio;
}

core::StudioResultFigures figures(const core::StudioRecord& record) {
  const core::StudioFigures& stored = record.figures;
  core::StudioResultFigures shown;
  shown.room_noise_reduced = stored.room_noise_reduced();
  shown.hum_hz = record.findings.hum_fundamental_hz;
  shown.room_noise = room_noise_found(record.findings.room_noise);
  static_cast<core::StudioLevelFigures&>(shown) = stored;
  shown.lanes.reserve(stored.lanes.size());
  for (const core::StudioFigures::Lane& lane : stored.lanes) {
    shown.lanes.push_back(core::StudioLaneFigures{lane, !lane.lift_db.has_value()});
  }
  return shown;
}

core::EngineError dsp(const StudioError& error) {
  if (error.path) return core::EngineError::IoError{error.path->string(), error.text};
  return core::EngineError::RenderFailed{error.text};
}

const core::StudioRecord* effective_record(std::span<const core::StudioRecord> records, const core::TrackId& track) {
  auto found = std::ranges::find_if(records, [&](const core::StudioRecord& record) {
    return record.track_id == track && record.is_effective_processed();
  });
  return found == records.end() ? nullptr : &*found;
}

std::vector<core::StudioRecord> without_reusable(std::span<const core::StudioRecord> records,
                                                 const core::TrackId& track, const core::ContentHash& key) {
  std::vector<core::StudioRecord> kept;
  for (const core::StudioRecord& record : records)
    if (record.track_id != track || record.key != key) kept.push_back(record);
  return kept;
}

const std::pair<core::TrackId, core::ContentHash>* entry_of(
    std::span<const std::pair<core::TrackId, core::ContentHash>> entries, const core::TrackId& track) {
  auto found = std::ranges::find_if(entries, [&](const auto& entry) { return entry.first == track; });
  return found == entries.end() ? nullptr : &*found;
}

}  // namespace dravenil::session::processing::store
