#include "media/claim.h"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "bundle/files.h"
#include "bundle/media_file_name.h"
#include "db/database.h"
#include "db/errors.h"
#include "db/session_row.h"
#include "db/track_row.h"
#include "db/tracks.h"
#include "db/transcription_operations.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-core/try.h"
#include "processing/commands.h"
#include "session/bundle.h"
#include "session/core.h"
#include "store_failure.h"

namespace dravenil::session::media::claim {

namespace {

// A new imported track's row: not decoded yet, no recording, no speaker.
db::TrackRow new_row(const ClaimInput& input, const core::TrackId& id, const std::string& media_file) {
  return db::TrackRow{.id = id,
                      .content_hash = input.content_hash,
                      .name = input.name,
                      .media_file = media_file,
                      .import_request_id = input.request,
                      .source_rate = core::SampleRate{input.source_rate},
                      .decoded = std::nullopt,
                      .participant = std::nullopt,
                      .origin = std::nullopt};
}

// The rows of a claim, in one transaction: the duplicate's request, or the new
// track with its membership, the session rate and its request.
core::Result<ClaimOutcome> write_rows(Open& open, const ClaimInput& input, const core::TrackId& id,
                                      const std::string& media_file) {
  const auto& path = open.db.path();
  auto tx = open.db.transaction();
  if (!tx) return std::unexpected(with_needed(std::move(tx.error()), input.reserved));
  auto failed = [&](const db::SqlError& error) { return std::unexpected(store_failure(path, error, input.reserved)); };

  auto existing = db::tracks::existing_track(tx->conn(), input.content_hash);
  if (!existing) return failed(existing.error());
  if (*existing) {
    auto uuid = core::Uuid::parse(**existing);
    if (!uuid) return std::unexpected(db::corrupt(std::move(uuid.error())));
    const core::TrackId duplicate(*uuid);
    if (auto done = db::tracks::record_request(tx->conn(), input.request, duplicate); !done) {
      return failed(done.error());
    }
    if (auto done = tx->commit(); !done) return failed(done.error());
    return Duplicate{duplicate};
  }

  if (auto done = new_row(input, id, media_file).insert(tx->conn()); !done) return failed(done.error());
  if (input.operation) {
    if (auto done = db::transcription_operations::claim(tx->conn(), *input.operation, id); !done) {
      return failed(done.error());
    }
  }
  if (auto done = db::session_row::set_rate_if_unset(tx->conn(), core::SampleRate{input.source_rate}); !done) {
    return failed(done.error());
  }
  if (auto done = db::tracks::record_request(tx->conn(), input.request, id); !done) {
    return failed(done.error());
  }
  if (auto done = tx->commit(); !done) return failed(done.error());
  return Claimed{id, {}, 0};
}

Track new_track(const ClaimInput& input, const core::TrackId& id, const std::string& media_file,
                core::TrackState state) {
  return Track{.row = new_row(input, id, media_file),
               .state = std::move(state),
               .cache = nullptr,
               .rebuild = core::CacheRebuild::not_rebuilding};
}

std::string not_undone(const core::EngineError& failure, const core::EngineError& undo) {
  return fmt::format("{}; the import could not be undone: {}", failure.message(), undo.message());
}

}  // namespace

core::Result<ClaimOutcome> claim(Core& core, Open& open, const ClaimInput& input) {
  const Bundle bundle = Bundle::at(core.bundle());
  const core::TrackId id = core::TrackId::from_content_hash(input.content_hash);
  const std::string media_file = bundle::media_file_name(input.content_hash, input.source);

  auto written = write_rows(open, input, id, media_file);
  if (!written || std::holds_alternative<Duplicate>(*written)) {
    (void)bundle::remove_file(input.temp);
    return written;
  }

  const auto media = bundle.media_dir() / media_file;
  if (auto moved = bundle::rename_durably(input.temp, media); !moved) {
    if (auto undone = delete_row(open.db, id); undone) {
      (void)bundle::remove_file(input.temp);
      if (open.tracks.empty()) open.rate.reset();
    } else {
      // The row stays, so the track stays in the session: failed, with both texts.
      if (!open.rate) open.rate = core::SampleRate{input.source_rate};
      open.tracks.push_back(
          new_track(input, id, media_file, {core::TrackState::Failed{not_undone(moved.error(), undone.error())}}));
      core.reflect_with(open, true, false);
    }
    return std::unexpected(std::move(moved.error()));
  }

  if (!open.rate) open.rate = core::SampleRate{input.source_rate};
  open.tracks.push_back(new_track(input, id, media_file, {core::TrackState::Decoding{}}));
  // A studio that cannot follow fails the claim; the track stays as it is,
  // decoding, and no cache is built for it.
  auto followed = processing::tracks_changed(core, open);
  if (followed) open.imports.identified(input.request, id);
  core.reflect_with(open, true, false);
  if (!followed) return std::unexpected(std::move(followed.error()));
  return Claimed{id, media, open.rate->value};
}

void abandon(Core& core, Open& open, const core::TrackId& track_id, const core::EngineError& failure) {
  Track* track = open.tracks.find(track_id);
  if (!track) return;
  const Bundle bundle = Bundle::at(core.bundle());
  const auto temp = bundle.media_temp(track->row.import_request_id.uuid());

  core::Result<void> undone;
  if (auto media = bundle::confined(bundle.media_dir(), track->row.media_file); !media) {
    undone = std::unexpected(std::move(media.error()));
  } else {
    undone = bundle::rename_durably(*media, temp);
  }
  if (undone) undone = delete_row(open.db, track_id);
  if (!undone) {
    track->cache.reset();
    track->state = {core::TrackState::Failed{not_undone(failure, undone.error())}};
    return;
  }

  (void)bundle::remove_file(temp);
  (void)audio::CacheDir::in_bundle(bundle.path()).remove_entry(track_id);
  auto& list = open.tracks.list();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Track& t) { return t.id() == track_id; }), list.end());
  if (open.tracks.empty()) open.rate.reset();
  auto followed = processing::tracks_changed(core, open);
  open.imports.failures.insert_or_assign(track_id, followed ? failure : followed.error());
}

core::Result<void> delete_row(db::Database& db, const core::TrackId& track) {
  auto tx = DRAVENIL_TRY(db.transaction());
  if (auto done = db::tracks::delete_track(tx.conn(), track); !done) {
    return std::unexpected(store_failure(db.path(), done.error(), 4096));
  }
  if (auto done = tx.commit(); !done) return std::unexpected(store_failure(db.path(), done.error(), 4096));
  return {};
}

}  // namespace dravenil::session::media::claim
