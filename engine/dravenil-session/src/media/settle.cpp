#include "media/settle.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "db/database.h"
#include "db/statement.h"
#include "db/transcription_operations.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"
#include "processing/commands.h"
#include "session/core.h"
#include "store_failure.h"

namespace dravenil::session::media::settle {

namespace {

// The database stores frame counts as signed 64-bit values.
std::int64_t stored_frames(std::uint64_t frames) {
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(frames, largest));
}

}  // namespace

core::Result<void> record_decoded(db::Database& db, Track& track, const audio::Sidecar& sidecar) {
  const db::TrackDecoded decoded{core::Frames{sidecar.frames}, sidecar.resampled, sidecar.downmixed};
  const core::SampleRate source_rate{sidecar.source_rate};
  if (track.row.decoded == decoded && track.row.source_rate == source_rate) return {};

  constexpr std::uint64_t page = 4096;
  auto tx = DRAVENIL_TRY(db.transaction());
  auto failed = [&](const db::SqlError& error) { return std::unexpected(store_failure(db.path(), error, page)); };
  auto update = db::Statement::prepare(
      tx.conn(), "UPDATE tracks SET source_rate = ?2, frames = ?3, resampled = ?4, downmixed = ?5 WHERE id = ?1");
  if (!update) return failed(update.error());
  update->bind(1, track.row.id.to_string())
      .bind(2, sidecar.source_rate)
      .bind(3, stored_frames(sidecar.frames))
      .bind(4, sidecar.resampled)
      .bind(5, sidecar.downmixed);
  if (auto done = update->run(); !done) return failed(done.error());
  if (auto done = db::transcription_operations::settle(tx.conn(), track.row.id); !done) {
    return failed(done.error());
  }
  if (auto done = tx.commit(); !done) return failed(done.error());
  track.row.decoded = decoded;
  track.row.source_rate = source_rate;
  return {};
}

core::Result<void> settle_built(Core& core, Open& open, const core::TrackId& track_id, const audio::Sidecar& sidecar) {
  Track* track = open.tracks.find(track_id);
  if (!track) return std::unexpected(core::EngineError::UnknownTrack{});
  auto cache =
      DRAVENIL_TRY(audio::TrackCache::open(audio::CacheDir::in_bundle(core.bundle()), track_id, sidecar.frames));
  DRAVENIL_TRY(record_decoded(open.db, *track, sidecar));
  track->cache = std::make_shared<const audio::TrackCache>(std::move(cache));
  track->state = {core::TrackState::Ready{}};
  if (track->rebuild == core::CacheRebuild::failed) track->rebuild = core::CacheRebuild::not_rebuilding;
  return processing::tracks_changed(core, open);
}

}  // namespace dravenil::session::media::settle
