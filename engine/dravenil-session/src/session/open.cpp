#include <string>
#include <utility>
#include <vector>

#include "bundle/files.h"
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
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "dravenil-studio/cache_key.h"
#include "media/rebuild.h"
#include "processing/commands.h"
#include "processing/recovery.h"
#include "recording/attach.h"
#include "recording/recovery.h"
#include "recording/summaries.h"
#include "session/bundle.h"
#include "session/classify.h"
#include "session/core.h"
#include "session/registry.h"
#include "session/session_lock.h"
#include "transcript/epoch/refresh.h"
#include "transcript/wordless.h"

namespace dravenil::session {

namespace {

// What the project holds on disk and the open passes on as it read it, before
// anything was written.
struct Stored {
  core::History history;
  transcript::TranscriptStore transcripts;
  speakers::store::SpeakerStore speakers;
  core::ExportSettings export_settings;
  core::CompanionSettings companion_settings;
  core::CompanionRecords companions;
  processing::recovery::StoredRows studio;
};

struct RowAndTracks {
  db::SessionRow row;
  std::vector<db::TrackRow> tracks;
};

// The parts that migrating, recovering takes and attaching them may change,
// read once more after those steps.
struct Recovered {
  RowAndTracks project;
  std::vector<core::transcript::speakers::ParticipantRow> participants;
  db::StoredSettings settings;
  std::optional<core::WorkspaceToken> workspace;
  std::vector<core::RecordingSummary> recordings;
};

core::Result<RowAndTracks> read_row_and_tracks(db::Connection& conn) {
  auto row = DRAVENIL_TRY(db::SessionRow::read(conn));
  auto tracks = DRAVENIL_TRY(db::TrackRow::load_all(conn));
  if (!tracks.empty() && !row.session_rate) {
    return std::unexpected(core::EngineError::SessionCorrupt{"tracks exist but the session rate is unset"});
  }
  return RowAndTracks{std::move(row), std::move(tracks)};
}

// Companion files arrived with schema version 10; older projects have none yet.
core::Result<void> read_companions(db::Connection& conn, Stored& stored) {
  if (DRAVENIL_TRY(db::migrate::user_version(conn)) < 10) return {};
  stored.companion_settings = DRAVENIL_TRY(db::export_settings::load_companion_settings(conn));
  auto companions = DRAVENIL_TRY(db::export_settings::load_last_companions(conn));
  if (companions) stored.companions = std::move(*companions);
  return {};
}

// Every stored part of the project, through the read-only connection, so that
// a project that does not read is left untouched. The row, tracks, participants
// and settings are read here only for that: the open takes them from
// read_recovered.
core::Result<Stored> read_stored(db::Connection& conn) {
  const auto project = DRAVENIL_TRY(read_row_and_tracks(conn));
  auto edits = DRAVENIL_TRY(db::edits::load_edits(conn));
  Stored stored;
  stored.history = DRAVENIL_TRY(core::History::from_rows(std::move(edits), core::EditId{project.row.cursor}));
  (void)DRAVENIL_TRY(db::participants::load_participants(conn));
  (void)DRAVENIL_TRY(db::settings::load_settings(conn));
  stored.transcripts = DRAVENIL_TRY(transcript::TranscriptStore::load(conn));
  stored.speakers = DRAVENIL_TRY(speakers::store::SpeakerStore::load(conn));
  stored.export_settings = DRAVENIL_TRY(db::export_settings::load_export_settings(conn));
  DRAVENIL_TRY(read_companions(conn, stored));
  stored.studio = DRAVENIL_TRY(processing::recovery::read_rows(conn));
  return stored;
}

// Takes an interrupted run left open are finished, and sealed takes become tracks.
core::Result<void> recover_takes(const std::filesystem::path& package, db::Database& db) {
  DRAVENIL_TRY(recording::recovery::recover_open(package, db));
  return recording::attach::attach_all(package, db);
}

core::Result<Recovered> read_recovered(db::Connection& conn) {
  Recovered recovered;
  recovered.project = DRAVENIL_TRY(read_row_and_tracks(conn));
  recovered.participants = DRAVENIL_TRY(db::participants::load_participants(conn));
  recovered.settings = DRAVENIL_TRY(db::settings::load_settings(conn));
  recovered.workspace = DRAVENIL_TRY(db::workspace::load_workspace_token(conn));
  recovered.recordings = DRAVENIL_TRY(recording::load_summaries(conn));
  return recovered;
}

// Finishes or removes what an earlier session left half done in the package.
core::Result<void> clear_leftovers(const Bundle& bundle, const std::vector<db::TrackRow>& tracks) {
  DRAVENIL_TRY(classify::recover_media(bundle, tracks));
  DRAVENIL_TRY(bundle.remove_media_temps());
  DRAVENIL_TRY(audio::CacheDir::in_bundle(bundle.path()).remove_temp_files());
  DRAVENIL_TRY(processing::recovery::clear_temporary(bundle.path()));
  (void)DRAVENIL_TRY(classify::remove_orphan_caches(bundle, tracks));
  return {};
}

// The state the core holds, from what was read; the stored studio rows stay
// behind for the first snapshot.
Open assemble(Stored& stored, Recovered& recovered, std::vector<Track> tracks, db::Database db, SessionLock lock) {
  return Open{.settings = std::move(recovered.settings),
              .db = std::move(db),
              .lock = std::move(lock),
              .title = recovered.project.row.title,
              .history = std::move(stored.history),
              .tracks = Tracks(std::move(tracks)),
              .recordings = std::move(recovered.recordings),
              .companions = std::move(stored.companions),
              .rate = recovered.project.row.session_rate,
              .workspace = std::move(recovered.workspace),
              .participants = std::move(recovered.participants),
              .speakers = std::move(stored.speakers),
              .export_settings = std::move(stored.export_settings),
              .companion_settings = std::move(stored.companion_settings),
              .transcripts = std::move(stored.transcripts)};
}

// The first snapshot of the new session, with the studio results that still
// describe the opened project, checked against the cache folder and the speaker
// lanes of one refresh.
core::Result<core::SessionSnapshot> first_snapshot(Core& shared, const std::filesystem::path& package,
                                                   const OpenFacts& facts, processing::recovery::StoredRows studio) {
  auto held = shared.command();
  Open* state = DRAVENIL_TRY(shared.usable(held));
  (void)transcript::refresh::refresh({shared.shared(), shared.shared().epoch_slot(), nullptr}, *state,
                                     state->history.project(state->tracks.session_len()), false);
  const auto& partition = *state->transcripts.lanes;
  const processing::recovery::Lanes lanes{core::ContentHash(partition.id()), partition.lanes()};
  state->studio_store = DRAVENIL_TRY(
      processing::recovery::load(package, state->db, std::move(studio), state->tracks, state->rate, facts, lanes));
  return shared.reflect_with(*state, true, false);
}

// The work the opened session starts in the background.
core::Result<void> start_background(Core& shared, std::vector<media::Rebuild> rebuilds, bool has_transcript) {
  DRAVENIL_TRY(media::rebuild::schedule_rebuilds(shared, std::move(rebuilds), {}));
  if (has_transcript) DRAVENIL_TRY(shared.schedule_transcript_rebuild());
  DRAVENIL_TRY(processing::start_badge(shared));
  return processing::resume(shared);
}

// The open proper, run while the opening lock is held.
core::Result<OpenedSession> open_bundle(const std::filesystem::path& package, const OpenFacts& facts) {
  const Bundle bundle = Bundle::at(package);
  DRAVENIL_TRY(bundle::require_present(bundle.database()));
  auto lock = DRAVENIL_TRY(SessionLock::acquire(bundle.lock_file()));
  auto reader = DRAVENIL_TRY(db::Database::read_only(bundle.database()));
  Stored stored = DRAVENIL_TRY(read_stored(reader.conn()));

  // The first write to the project: everything was read successfully.
  auto db = DRAVENIL_TRY(db::Database::into_writable(std::move(reader)));
  DRAVENIL_TRY(bundle.ensure_dirs());
  DRAVENIL_TRY(recover_takes(package, db));
  Recovered recovered = DRAVENIL_TRY(read_recovered(db.conn()));
  DRAVENIL_TRY(clear_leftovers(bundle, recovered.project.tracks));
  auto classified = DRAVENIL_TRY(classify::classify(bundle, facts.dataless, db, std::move(recovered.project.tracks),
                                                    recovered.project.row.session_rate));

  Open open = assemble(stored, recovered, std::move(classified.tracks), std::move(db), std::move(lock));
  transcript::wordless::install_stored(open);
  const bool has_transcript = !open.transcripts.transcripts.empty();
  auto core = DRAVENIL_TRY(
      Core::make(package, facts.volume_is_local, facts.ubiquitous, recovered.project.row.id, std::move(open)));
  // From here a failure drops the session, which closes it completely.
  auto session = Session::make(std::move(core));
  Core& shared = session->core();
  auto first = DRAVENIL_TRY(first_snapshot(shared, package, facts, std::move(stored.studio)));
  registry::insert(shared.canonical(), session, shared.release());
  DRAVENIL_TRY(start_background(shared, std::move(classified.rebuilds), has_transcript));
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
  auto settled = DRAVENIL_TRY(registry::settle(package));
  if (settled.live) {
    auto live = std::move(settled.live);
    if (live->core().closing.load()) return std::unexpected(core::EngineError::UnknownSession{});
    auto snapshot = live->core().snapshot_now();
    return OpenedSession{std::move(live), std::move(snapshot)};
  }
  return open_bundle(package, facts);
}

}  // namespace dravenil::session
