#include <utility>

#include "db/requests.h"
#include "dravenil-audio/build_control.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/try.h"
#include "dravenil-intelligence/job/whisper_job.h"
#include "dravenil-intelligence/models/models.h"
#include "dravenil-session/session/session.h"
#include "jobs/whisper_port.h"
#include "session/core.h"
#include "session/job_thread.h"
#include "transcript/begin.h"
#include "transcript/commit.h"
#include "transcript/requests.h"

namespace dravenil::session {

using core::EngineError;
using transcript::job_table::JobState;

namespace {

JobState failed_with(const core::TranscriptionFailure& failure) { return {JobState::Failed{failure}}; }

}  // namespace

core::Result<transcript::BeginOutcome> Session::begin(const transcript::BeginCommand& command) {
  LockedCore locked = DRAVENIL_TRY(core_->enter());
  Open& open = locked.open();

  auto earlier = DRAVENIL_TRY(
      transcript::requests::earlier(open.db.conn(), open.history, command.request_id, transcript::RequestKind::begin));
  if (const auto* stored = std::get_if<transcript::requests::Stored>(&earlier)) {
    const auto result = DRAVENIL_TRY(stored->row.decode<transcript::begin::BeginResult>(command.request_id));
    return transcript::BeginOutcome{result.job_id, core_->repeated_begin(open, result.job_id, command.track), true};
  }
  if (std::holds_alternative<transcript::requests::Batch>(earlier)) {
    return std::unexpected(EngineError::RequestIdReused{command.request_id});
  }
  // A locale the transcript could never be stored under is refused before
  // anything is registered.
  if (!core::Locale::make(command.locale)) return std::unexpected(EngineError::InvalidRange{});

  auto checked = DRAVENIL_TRY(transcript::begin::begin_checks(open, core_->shared(), command));
  const core::JobId job = core::JobId::make();

  std::optional<core::History> next;
  std::optional<core::Append> append;
  if (!command.keep_edits) {
    next = open.history;
    std::vector<core::NewEdit> edits;
    edits.push_back(core::NewEdit{core::EditPayload{core::ClearOverlayPayload{{}, command.track, job}}});
    auto recorded = DRAVENIL_TRY(next->record_batch(command.request_id, std::move(edits)));
    append = std::move(recorded.append);
  }
  const transcript::begin::BeginResult result{job};
  DRAVENIL_TRY(transcript::commit::commit(open, std::move(next), append, [&](db::Transaction& tx) {
    return db::requests::insert_request(tx, command.request_id, core::to_name(transcript::RequestKind::begin), result);
  }));

  core_->shared().jobs()->register_with(
      {command.locale, std::move(checked.cache), job, command.track, checked.frames, command.engine},
      transcript::job_table::guard::ordinary);
  return transcript::BeginOutcome{job, core_->reflect_with(open, false, false), false};
}

core::Result<std::vector<float>> Session::read_for_job(const core::JobId& job, const core::TrackId& track,
                                                       std::uint64_t start, std::uint64_t count) {
  return core_->job_read(job, track, start, count);
}

core::Result<void> Session::job_progress(const core::JobId& job, float fraction) {
  return core_->job_progress(job, fraction);
}

core::Result<transcript::StoreOutcome> Session::store_transcript(
    const core::JobId& job, std::optional<std::string> model,
    std::span<const core::transcript::words::EngineWord> words) {
  auto snapshot = DRAVENIL_TRY(core_->store_job(job, std::move(model), words, {}));
  const auto* entry = core_->shared().jobs()->get(job);
  const auto* ready = entry ? std::get_if<JobState::Ready>(&entry->state.value) : nullptr;
  // Stored above, or earlier; a job the table no longer shows as stored was
  // ended by someone else meanwhile.
  if (!ready) return std::unexpected(EngineError::JobEnded{job});
  return transcript::StoreOutcome{ready->transcript, std::move(snapshot)};
}

core::Result<void> Session::fail_job(const core::JobId& job, const core::TranscriptionFailure& failure) {
  DRAVENIL_TRY(core_->require_open());
  return core_->shared().jobs()->fail(job, failed_with(failure), true);
}

core::Result<void> Session::end_job_failed(const core::JobId& job, const core::TranscriptionFailure& failure) {
  DRAVENIL_TRY(core_->require_open());
  auto ended = core_->shared().jobs()->fail(job, failed_with(failure), false);
  if (!ended && ended.error().is<EngineError::Cancelled>()) return {};
  return ended;
}

core::Result<void> Session::cancel_job(const core::JobId& job) {
  DRAVENIL_TRY(core_->require_open());
  return core_->shared().jobs()->cancel(job);
}

core::Result<void> Session::spawn_transcription_worker(const core::JobId& job, std::string name,
                                                       TranscriptionWork work) {
  // Held to the end, so a close cannot slip in between the checks and the
  // thread joining the registry.
  auto held = core_->command();
  std::shared_ptr<audio::BuildControl> control = DRAVENIL_TRY(register_job_thread(*core_, held, job));
  return core_->jobs().spawn(std::move(name), [core = core_, control, job, work = std::move(work)]() mutable {
    {
      // Released before the job is ended below: a whisper job's model use
      // is given back first.
      TranscriptionWork running = std::move(work);
      running(jobs::JobScope{control, core, job});
    }
    // A worker that returned without ending its job fails it; a job
    // already stored, failed or cancelled is left alone.
    (void)core->shared().jobs()->fail(job, failed_with({core::TranscriptionFailureCode::engine_error, std::nullopt}),
                                      false);
  });
}

core::Result<void> Session::spawn_whisper_job(intelligence::job::WhisperJobRequest request,
                                              intelligence::models::ModelUse use) {
  auto ticket = use.store()->slot()->enqueue(intelligence::slot::Purpose::job(use.model().id));
  const core::JobId job = request.job;
  return spawn_transcription_worker(
      job, "dravenil-whisper-job",
      [request = std::move(request), use = std::move(use), ticket = std::move(ticket)](jobs::JobScope scope) mutable {
        auto port = std::make_shared<jobs::WhisperPort>(std::move(scope));
        intelligence::job::run(port, std::move(ticket), request, use);
      });
}

core::Result<transcript::BeginOutcome> Session::begin_whisper(transcript::BeginCommand command,
                                                              std::optional<intelligence::models::ModelUse> use) {
  command.engine = core::Engine::whisper;
  command.model = use.has_value();
  auto outcome = DRAVENIL_TRY(begin(command));
  if (outcome.repeated) return outcome;
  auto facts = intelligence::job::TrackFacts::from_snapshot(outcome.snapshot, command.track);
  bool started = false;
  if (facts) {
    started = spawn_whisper_job({command.locale, outcome.job, *facts}, std::move(*use)).has_value();
  }
  if (!started) {
    (void)end_job_failed(outcome.job, {core::TranscriptionFailureCode::engine_error, std::nullopt});
    if (auto now = snapshot()) outcome.snapshot = std::move(*now);
  }
  return outcome;
}

}  // namespace dravenil::session
