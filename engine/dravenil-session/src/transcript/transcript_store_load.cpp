// Reading the transcript store when a project opens.

#include "transcript/transcript_store.h"

#include <utility>

#include "db/alignment.h"
#include "db/cut_sources.h"
#include "db/kept.h"
#include "db/transcripts.h"
#include "dravenil-core/try.h"

namespace dravenil::session::transcript {

core::Result<TranscriptStore> TranscriptStore::load(db::Connection& conn) {
  TranscriptStore store;
  auto transcripts = DRAVENIL_TRY(db::transcripts::load_transcripts(conn));
  for (auto& transcript : transcripts) {
    const core::TrackId track = transcript.track_id;
    store.transcripts.insert_or_assign(track, std::move(transcript));
  }
  store.stored_jobs = DRAVENIL_TRY(db::transcripts::load_stored_jobs(conn));
  store.cut_sources = DRAVENIL_TRY(db::cut_sources::load_cut_sources(conn));
  store.alignment.passes = DRAVENIL_TRY(db::alignment::load_alignment(conn));
  store.kept_sources = DRAVENIL_TRY(db::kept::load_kept(conn));
  store.dismissed = DRAVENIL_TRY(db::transcripts::load_dismissed(conn));
  if (!store.transcripts.empty()) store.rebuild_state = RebuildState::all_pending;
  return store;
}

}  // namespace dravenil::session::transcript
