#include <cerrno>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "bundle/io_error.h"
#include "db/database.h"
#include "db/edits.h"
#include "db/export_settings.h"
#include "db/migrate.h"
#include "db/participants.h"
#include "db/session_row.h"
#include "db/settings.h"
#include "db/studio.h"
#include "db/track_row.h"
#include "db/workspace.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-session/session/session.h"
#include "dravenil-studio/cache_key.h"
#include "media/rebuild.h"
#include "recording/attach.h"
#include "recording/recovery.h"
#include "recording/summaries.h"
#include "session/bundle.h"
#include "session/classify.h"
#include "session/core.h"
#include "session/registry.h"
#include "session/session_lock.h"
#include "studio/commands.h"
#include "studio/recovery.h"
#include "transcript/epoch/refresh.h"
#include "transcript/wordless.h"

namespace dravenil::session {

namespace {

// What the project holds on disk, read before anything is written to it.
struct Stored {
  db::SessionRow row;
  core::History history;
  std::vector<db::TrackRow> tracks;
  std::vector<core::ParticipantRow> participants;
  db::StoredSettings settings;
  transcript::TranscriptStore transcripts;
  speakers::store::SpeakerStore speakers;
  core::ExportSettings export_settings;
  core::CompanionSettings companion_settings;
  core::CompanionRecords companions;
  core::StudioSettings studio_settings;
  std::vector<core::StudioRecord> studio_records;
};

core::Result<void> require_database(const std::filesystem::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) {
    return std::unexpected(bundle::io_error(path, {errno, std::generic_category()}));
  }
  return {};
}

core::Result<db::SessionRow> read_row_and_tracks(db::Connection& conn, std::vector<db::TrackRow>& tracks) {
  auto row = db::SessionRow::read(conn);
  if (!row) return row;
  auto loaded = db::TrackRow::load_all(conn);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (!loaded->empty() && !row->session_rate) {
    return std::unexpected(core::EngineError::SessionCorrupt{"tracks exist but the session rate is unset"});
  }
  tracks = std::move(*loaded);
  return row;
}

// Every stored part of the project, through the read-only connection.
core::Result<Stored> read_stored(db::Database& db) {
  Stored stored;
  auto row = read_row_and_tracks(db.conn(), stored.tracks);
  if (!row) return std::unexpected(std::move(row.error()));
  stored.row = std::move(*row);

  auto rows = db::edits::load_edits(db.conn());
  if (!rows) return std::unexpected(std::move(rows.error()));
  auto history = core::History::from_rows(std::move(*rows), core::EditId{stored.row.cursor});
  if (!history) return std::unexpected(std::move(history.error()));
  stored.history = std::move(*history);

  auto participants = db::participants::load_participants(db.conn());
  if (!participants) return std::unexpected(std::move(participants.error()));
  stored.participants = std::move(*participants);
  auto settings = db::settings::load_settings(db.conn());
  if (!settings) return std::unexpected(std::move(settings.error()));
  stored.settings = std::move(*settings);
  auto transcripts = transcript::TranscriptStore::load(db.conn());
  if (!transcripts) return std::unexpected(std::move(transcripts.error()));
  stored.transcripts = std::move(*transcripts);
  auto speakers = speakers::store::SpeakerStore::load(db.conn());
  if (!speakers) return std::unexpected(std::move(speakers.error()));
  stored.speakers = std::move(*speakers);
  auto export_settings = db::export_settings::load_export_settings(db.conn());
  if (!export_settings) return std::unexpected(std::move(export_settings.error()));
  stored.export_settings = std::move(*export_settings);

  // Companion files arrived with schema version 10; older projects have none yet.
  auto version = db::migrate::user_version(db.conn());
  if (!version) return std::unexpected(std::move(version.error()));
  if (*version >= 10) {
    auto companion_settings = db::export_settings::load_companion_settings(db.conn());
    if (!companion_settings) return std::unexpected(std::move(companion_settings.error()));
    stored.companion_settings = std::move(*companion_settings);
    auto companions = db::export_settings::load_last_companions(db.conn());
    if (!companions) return std::unexpected(std::move(companions.error()));
    if (*companions) stored.companions = std::move(**companions);
  }

  auto studio_settings = db::studio::settings(db.conn());
  if (!studio_settings) return std::unexpected(std::move(studio_settings.error()));
  stored.studio_settings = std::move(*studio_settings);
  auto studio_records = db::studio::records(db.conn());
  if (!studio_records) return std::unexpected(std::move(studio_records.error()));
  stored.studio_records = std::move(*studio_records);
  return stored;
}

// The open proper, run while the opening lock is held.
core::Result<OpenedSession> open_bundle(const std::filesystem::path& package, const OpenFacts& facts) {
  const Bundle bundle = Bundle::at(package);
  if (auto present = require_database(bundle.database()); !present) return std::unexpected(std::move(present.error()));
  auto lock = SessionLock::acquire(bundle.lock_file());
  if (!lock) return std::unexpected(std::move(lock.error()));

  auto reader = db::Database::read_only(bundle.database());
  if (!reader) return std::unexpected(std::move(reader.error()));
  auto stored = read_stored(*reader);
  if (!stored) return std::unexpected(std::move(stored.error()));

  // The first write to the project: everything was read successfully.
  auto db = db::Database::into_writable(std::move(*reader));
  if (!db) return std::unexpected(std::move(db.error()));
  if (auto made = bundle.ensure_dirs(); !made) return std::unexpected(std::move(made.error()));

  // Takes an interrupted run left open are finished, and sealed takes become
  // tracks; what that may change is read again through the writable connection.
  if (auto recovered = recording::recovery::recover_open(package, *db); !recovered) {
    return std::unexpected(std::move(recovered.error()));
  }
  if (auto attached = recording::attach::attach_all(package, *db); !attached) {
    return std::unexpected(std::move(attached.error()));
  }
  auto row = read_row_and_tracks(db->conn(), stored->tracks);
  if (!row) return std::unexpected(std::move(row.error()));
  auto participants = db::participants::load_participants(db->conn());
  if (!participants) return std::unexpected(std::move(participants.error()));
  auto settings = db::settings::load_settings(db->conn());
  if (!settings) return std::unexpected(std::move(settings.error()));
  auto workspace = db::workspace::load_workspace_token(db->conn());
  if (!workspace) return std::unexpected(std::move(workspace.error()));
  auto recordings = recording::load_summaries(db->conn());
  if (!recordings) return std::unexpected(std::move(recordings.error()));

  if (auto recovered = classify::recover_media(bundle, stored->tracks); !recovered) {
    return std::unexpected(std::move(recovered.error()));
  }
  if (auto removed = bundle.remove_media_temps(); !removed) return std::unexpected(std::move(removed.error()));
  if (auto removed = audio::CacheDir::in_bundle(package).remove_temp_files(); !removed) {
    return std::unexpected(std::move(removed.error()));
  }
  if (auto cleared = studio::recovery::clear_temporary(package); !cleared) {
    return std::unexpected(std::move(cleared.error()));
  }
  if (auto removed = classify::remove_orphan_caches(bundle, stored->tracks); !removed) {
    return std::unexpected(std::move(removed.error()));
  }
  auto classified = classify::classify(bundle, facts.dataless, *db, std::move(stored->tracks), row->session_rate);
  if (!classified) return std::unexpected(std::move(classified.error()));

  Open open{.settings = std::move(*settings),
            .db = std::move(*db),
            .lock = std::move(*lock),
            .title = row->title,
            .history = std::move(stored->history),
            .tracks = Tracks(std::move(classified->tracks)),
            .recordings = std::move(*recordings),
            .companions = std::move(stored->companions),
            .rate = row->session_rate,
            .workspace = std::move(*workspace),
            .participants = std::move(*participants),
            .speakers = std::move(stored->speakers),
            .export_settings = std::move(stored->export_settings),
            .companion_settings = std::move(stored->companion_settings),
            .transcripts = std::move(stored->transcripts)};
  transcript::wordless::install_stored(open);
  const bool has_transcript = !open.transcripts.transcripts.empty();
  auto core = Core::make(package, facts.volume_is_local, facts.ubiquitous, row->id, std::move(open));
  if (!core) return std::unexpected(std::move(core.error()));
  // From here a failure drops the session, which closes it completely.
  auto session = Session::make(std::move(*core));
  Core& shared = session->core();

  core::SessionSnapshot first;
  {
    auto held = shared.command();
    auto& state = shared.state(held);
    if (!state || state->offline) return std::unexpected(core::EngineError::UnknownSession{});
    // The studio results that still describe the opened project, checked
    // against the cache folder and the speaker lanes of one refresh.
    (void)transcript::refresh::refresh({shared.shared(), shared.shared().epoch_slot(), nullptr}, *state,
                                       state->history.project(state->tracks.session_len()), false);
    const auto& partition = *state->transcripts.lanes;
    const studio::recovery::Lanes lanes{core::ContentHash(partition.id()), partition.lanes()};
    auto studio_store = studio::recovery::load(package, state->db, state->tracks, state->rate, facts, lanes);
    if (!studio_store) return std::unexpected(std::move(studio_store.error()));
    state->studio_store = std::move(*studio_store);
    first = shared.reflect_with(*state, true, false);
  }
  registry::insert(shared.canonical(), session, shared.release());

  if (auto scheduled = media::rebuild::schedule_rebuilds(shared, std::move(classified->rebuilds), {}); !scheduled) {
    return std::unexpected(std::move(scheduled.error()));
  }
  if (has_transcript) {
    if (auto rebuild = shared.schedule_transcript_rebuild(); !rebuild)
      return std::unexpected(std::move(rebuild.error()));
  }
  if (auto badge = studio::start_badge(shared); !badge) return std::unexpected(std::move(badge.error()));
  if (auto resumed = studio::resume(shared); !resumed) return std::unexpected(std::move(resumed.error()));
  shared.studio().fill(first.studio);
  first.studio.preview.monitor_original = shared.monitor_original.load();
  return OpenedSession{std::move(session), std::move(first)};
}

}  // namespace

core::Result<OpenedSession> Session::open(const std::filesystem::path& package, const OpenFacts& facts) {
  if (!facts.volume_is_local) return std::unexpected(core::EngineError::SessionOnNetworkVolume{package.string()});
  if (!facts.studio_engine_identity || !dravenil::studio::valid_engine_identity(*facts.studio_engine_identity)) {
    return std::unexpected(core::EngineError::EngineUnavailable{core::Engine::apple,
                                                                core::EngineUnavailableCode::missing_engine_identity});
  }
  auto settled = registry::settle(package);
  if (!settled) return std::unexpected(std::move(settled.error()));
  if (settled->live) {
    auto live = std::move(settled->live);
    if (live->core().closing.load()) return std::unexpected(core::EngineError::UnknownSession{});
    auto snapshot = live->core().snapshot_now();
    return OpenedSession{std::move(live), std::move(snapshot)};
  }
  return open_bundle(package, facts);
}

}  // namespace dravenil::session
