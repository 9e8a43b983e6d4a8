// Reading the transcript store when a project opens.

#include "transcript/transcript_store.h"

#include <utility>

#include "db/alignment.h"
#include "db/cut_sources.h"
#include "db/kept.h"
#include "db/transcripts.h"

namespace dravenil::session::transcript {

core::Result<TranscriptStore> TranscriptStore::load(db::Connection& conn) {
  TranscriptStore store;
  auto transcripts = db::transcripts::load_transcripts(conn);
  if (!transcripts) return std::unexpected(std::move(transcripts.error()));
  for (auto& transcript : *transcripts) {
    const core::TrackId track = transcript.track_id;
    store.transcripts.insert_or_assign(track, std::move(transcript));
  }
  auto jobs = db::transcripts::load_stored_jobs(conn);
  if (!jobs) return std::unexpected(std::move(jobs.error()));
  store.stored_jobs = std::move(*jobs);
  auto sources = db::cut_sources::load_cut_sources(conn);
  if (!sources) return std::unexpected(std::move(sources.error()));
  store.cut_sources = std::move(*sources);
  auto passes = db::alignment::load_alignment(conn);
  if (!passes) return std::unexpected(std::move(passes.error()));
  store.alignment.passes = std::move(*passes);
  auto kept = db::kept::load_kept(conn);
  if (!kept) return std::unexpected(std::move(kept.error()));
  store.kept_sources = std::move(*kept);
  auto dismissed = db::transcripts::load_dismissed(conn);
  if (!dismissed) return std::unexpected(std::move(dismissed.error()));
  store.dismissed = std::move(*dismissed);
  if (!store.transcripts.empty()) store.rebuild_state = RebuildState::all_pending;
  return store;
}

}  // namespace dravenil::session::transcript
