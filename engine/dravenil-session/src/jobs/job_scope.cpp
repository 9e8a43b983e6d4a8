#include "dravenil-session/jobs/job_scope.h"

#include "dravenil-core/try.h"
#include "session/core.h"
#include "transcript/guard_input.h"

namespace dravenil::session::jobs {

using transcript::job_table::JobState;

core::Result<core::JobId> JobScope::transcription() const {
  if (!job) return std::unexpected(core::EngineError::UnknownJob{});
  return *job;
}

core::Result<void> JobScope::mark_running() const { return core->job_running(DRAVENIL_TRY(transcription())); }

core::Result<void> JobScope::progress(float fraction) const {
  return core->job_progress(DRAVENIL_TRY(transcription()), fraction);
}

core::Result<void> JobScope::fail(const core::TranscriptionFailure& failure) const {
  return core->job_fail(DRAVENIL_TRY(transcription()), {JobState::Failed{failure}});
}

core::Result<std::vector<float>> JobScope::read(std::uint64_t start, std::uint64_t count) const {
  return core->job_read(DRAVENIL_TRY(transcription()), std::nullopt, start, count);
}

core::Result<std::vector<float>> JobScope::read_guarded(const transcript::guard_input::GuardInput& input,
                                                        std::uint64_t start, std::uint64_t count) const {
  if (!job || *job != input.job()) return std::unexpected(core::EngineError::UnknownJob{});
  return input.read(*core, start, count);
}

core::Result<void> JobScope::store_retaining(std::optional<std::string> model,
                                             std::span<const core::transcript::words::EngineWord> words,
                                             const std::vector<bool>& keep) const {
  const core::JobId id = DRAVENIL_TRY(transcription());
  DRAVENIL_TRY(core->store_job(id, std::move(model), words, keep));
  return {};
}

}  // namespace dravenil::session::jobs
