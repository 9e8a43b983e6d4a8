#include <chrono>
#include <optional>
#include <unordered_set>
#include <utility>

#include "db/cut_sources.h"
#include "db/errors.h"
#include "db/kept.h"
#include "db/transcripts.h"
#include "dravenil-core/frame_grid.h"
#include "dravenil-core/try.h"
#include "session/core.h"
#include "transcript/carry.h"
#include "transcript/commit.h"
#include "transcript/epoch/epoch_view.h"
#include "transcript/word_trim.h"

namespace dravenil::session {

using core::EngineError;
using transcript::job_table::JobState;

namespace {

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

core::Result<transcript::store::Trimmed> Core::trim(const transcript::job_table::Live& live,
                                                    std::optional<std::string> model, std::vector<core::Word> words,
                                                    core::SampleRate rate, core::Frames frames) {
  auto locale = core::Locale::make(live.locale);
  if (!locale) return std::unexpected(EngineError::InvalidRange{});
  const core::FrameGrid grid = core::FrameGrid::make(rate, frames.value);
  auto trimmed = transcript::audio::trim_words(grid, *live.cache, words);
  if (!trimmed) return std::unexpected(read_failed(live.track, std::move(trimmed.error())));
  core::StoredTranscript transcript{
      core::TranscriptId::make(), live.track,       live.engine,           std::move(*locale),
      std::move(model),           std::move(words), trimmed->speech_level, 0};
  // Only a transcript with words has a speech level.
  if (transcript.words.empty()) transcript.speech_level.reset();
  return transcript::store::Trimmed{std::move(transcript), trimmed->trimmed, trimmed->silent};
}

core::Result<core::SessionSnapshot> Core::publish_trimmed(const core::JobId& job,
                                                          const transcript::job_table::Live& live,
                                                          transcript::store::Trimmed trimmed) {
  LockedCore locked = DRAVENIL_TRY(enter());
  Open& open = locked.open();
  const core::TrackId track_id = trimmed.transcript.track_id;

  const Track* track = open.tracks.find(track_id);
  if (!track || !track->is_ready()) {
    DRAVENIL_TRY(shared_.jobs()->fail(
        job, {JobState::Failed{{core::TranscriptionFailureCode::read_failed, std::nullopt}}}, false));
    return std::unexpected(EngineError::CacheUnreadable{track_id});
  }

  // The sources are carried onto the new transcript before anything is
  // written; memory takes them only once the transaction holds.
  transcript::TranscriptStore& store = open.transcripts;
  const auto previous = store.transcripts.find(track_id);
  const core::StoredTranscript* old = previous == store.transcripts.end() ? nullptr : &previous->second;
  std::unordered_set<core::TranscriptId> live_ids;
  for (const auto& [id, stored] : store.transcripts) live_ids.insert(stored.id);
  auto cut_sources = transcript::carry::carry_forward(store.cut_sources, old, trimmed.transcript, live_ids);
  auto kept_sources = transcript::carry::carry_kept(store.kept_sources, old, trimmed.transcript);

  std::int64_t rowid = 0;
  std::optional<transcript::shared::Locked<transcript::job_table::JobTable>> jobs;
  const auto writes = [&](db::Transaction& tx) -> std::expected<void, db::SqlError> {
    DRAVENIL_TRY(db::transcripts::insert_stored_job(tx.conn(), job, track_id));
    rowid = DRAVENIL_TRY(db::transcripts::replace_transcript(tx.conn(), trimmed.transcript, now_seconds()));
    for (const auto& carried : cut_sources) {
      if (carried.changed) DRAVENIL_TRY(db::cut_sources::update_cut_source(tx.conn(), carried.source));
    }
    for (std::size_t i = 0; i < kept_sources.size(); ++i) {
      if (kept_sources[i] != store.kept_sources[i]) DRAVENIL_TRY(db::kept::write_kept(tx.conn(), kept_sources[i]));
    }
    return {};
  };
  // The job must still be live when the transaction commits; the table stays
  // locked from that check until the job is ended below.
  const auto check = [&] {
    jobs.emplace(shared_.jobs());
    const auto* entry = (*jobs)->get(job);
    return entry && entry->state.is_live();
  };
  if (auto committed = transcript::commit::commit(open, std::nullopt, std::nullopt, writes, check); !committed) {
    jobs.reset();
    auto table = shared_.jobs();
    DRAVENIL_TRY(table->require_ordinary(job));
    DRAVENIL_TRY(table->live(job, false));
    return std::unexpected(std::move(committed.error()));
  }
  (*jobs)->end_ready(job, trimmed.transcript.id);
  jobs.reset();

  shared_.counters.trimmed_words.fetch_add(trimmed.trimmed, std::memory_order_relaxed);
  shared_.counters.untrimmed_words.fetch_add(trimmed.untrimmed, std::memory_order_relaxed);
  store.stored_jobs.insert(job);
  if (old) store.alignment.prune(old->id, std::nullopt);
  store.kept_sources = std::move(kept_sources);
  store.cut_sources.clear();
  for (auto& carried : cut_sources) store.cut_sources.push_back(std::move(carried.source));
  trimmed.transcript.rowid = rowid;
  store.transcripts.insert_or_assign(track_id, std::move(trimmed.transcript));
  store.revision.value += 1;

  (void)reflect_with(open, false, true);
  shared_.jobs()->published_ready(job);
  (void)live;
  return snapshot_now();
}

core::Result<core::SessionSnapshot> Core::store_job(const core::JobId& job, std::optional<std::string> model,
                                                    std::span<const core::transcript::words::EngineWord> words,
                                                    const std::vector<bool>& keep) {
  DRAVENIL_TRY(require_open());
  transcript::job_table::Live live;
  {
    auto jobs = shared_.jobs();
    const auto* entry = DRAVENIL_TRY(jobs->require_ordinary(job));
    // Stored already: the words are not stored twice.
    if (std::holds_alternative<JobState::Ready>(entry->state.value)) {
      jobs.unlock();
      return snapshot_now();
    }
    live = DRAVENIL_TRY(jobs->live(job, false));
  }
  const auto view = shared_.epoch();
  if (!view->rate) return std::unexpected(EngineError::TrackNotReady{live.track});
  const core::Frames frames{live.frames};
  auto stored = DRAVENIL_TRY(core::transcript::words::words_from_engine_retaining(words, *view->rate, frames, keep));
  auto trimmed = DRAVENIL_TRY(trim(live, std::move(model), std::move(stored), *view->rate, frames));
  return publish_trimmed(job, live, std::move(trimmed));
}

core::SessionSnapshot Core::repeated_begin(const Open& open, const core::JobId& job, const core::TrackId& track) {
  core::SessionSnapshot snapshot = snapshot_now();
  if (shared_.jobs()->get(job)) return snapshot;
  // The job table is new since the begin (the project was reopened): what
  // the store remembers of the job is all there is to show.
  for (auto& row : snapshot.transcripts) {
    if (row.track_id != track) continue;
    if (open.transcripts.stored_jobs.contains(job)) {
      row.state = {core::TranscriptState::Ready{}};
    } else {
      row.state = {core::TranscriptState::None{}};
    }
    row.job = job;
  }
  return snapshot;
}

}  // namespace dravenil::session
