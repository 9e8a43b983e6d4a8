#include <memory>
#include <utility>

#include "dravenil-audio/build_control.h"
#include "dravenil-core/try.h"
#include "dravenil-intelligence/job/whisper_job.h"
#include "dravenil-intelligence/models/models.h"
#include "dravenil-session/session/session.h"
#include "jobs/guarded_whisper_port.h"
#include "jobs/staged_channel.h"
#include "session/core.h"
#include "session/job_thread.h"

namespace dravenil::session {

using core::EngineError;

namespace {

// What a guarded job's thread works with; all of it is let go before the
// result is sent, so the caller that receives it finds the model free.
struct GuardedWork {
  intelligence::job::WhisperJobRequest request;
  intelligence::models::ModelUse use;
  intelligence::slot::Ticket ticket;
  std::shared_ptr<const transcript::guard_input::GuardInput> input;
};

jobs::StagedResult stage_guarded_work(GuardedWork work, jobs::JobScope scope) {
  auto port = std::make_shared<jobs::GuardedWhisperPort>(std::move(scope), std::move(work.input));
  DRAVENIL_TRY(intelligence::job::stage(port, std::move(work.ticket), work.request, work.use, *port));
  auto staged = port->take_staged();
  if (!staged) return std::unexpected(EngineError::JobEnded{work.request.job});
  return std::move(*staged);
}

// A job that did not hand over a staged transcript and is still live ends
// failed; one stored, failed or cancelled meanwhile is left as it is.
void end_unstaged(Core& core, const core::JobId& job) {
  using transcript::job_table::JobState;
  (void)core.shared().jobs()->fail(
      job, {JobState::Failed{{core::TranscriptionFailureCode::engine_error, std::nullopt}}}, false);
}

}  // namespace

core::Result<jobs::StagedReceiver> Session::spawn_guarded_whisper_job(
    intelligence::job::WhisperJobRequest request, intelligence::models::ModelUse use,
    std::shared_ptr<const transcript::guard_input::GuardInput> input) {
  auto ticket = use.store()->slot()->enqueue(intelligence::slot::Purpose::job(use.model().id));
  const core::JobId job = request.job;
  auto [sender, receiver] = jobs::make_staged_channel(job);

  // Held to the end, so a close cannot slip in between the checks and the
  // thread joining the registry.
  auto held = core_->command();
  std::shared_ptr<audio::BuildControl> control = DRAVENIL_TRY(register_job_thread(*core_, held, job));
  GuardedWork work{std::move(request), std::move(use), std::move(ticket), std::move(input)};
  DRAVENIL_TRY(core_->jobs().spawn("dravenil-whisper-job", [core = core_, control, job, work = std::move(work),
                                                            sender = std::move(sender)]() mutable {
    jobs::StagedResult result = stage_guarded_work(std::move(work), jobs::JobScope{control, core, job});
    // Ended before the error is sent, so the caller finds the job over.
    if (!result) end_unstaged(*core, job);
    // A staged transcript nobody receives is dropped, which cancels its job.
    (void)std::move(sender).send(std::move(result));
  }));
  return std::move(receiver);
}

core::Result<jobs::StagedReceiver> Session::spawn_guarded_whisper_job(intelligence::job::WhisperJobRequest request,
                                                                      intelligence::models::ModelUse use,
                                                                      transcript::guard_input::GuardInput input) {
  return spawn_guarded_whisper_job(std::move(request), std::move(use),
                                   std::make_shared<const transcript::guard_input::GuardInput>(std::move(input)));
}

}  // namespace dravenil::session
