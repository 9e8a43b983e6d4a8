#include "transcript/job_table.h"

#include <algorithm>
#include <cmath>

#include "dravenil-audio/build_control.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"
#include "job_maps.h"

namespace dravenil::session::transcript::job_table {

namespace {

using core::EngineError;

// What an operation that needs a live job answers for one that ended.
EngineError ended_error(const core::JobId& id, const JobState& state) {
  if (std::holds_alternative<JobState::Cancelled>(state.value)) return EngineError::Cancelled{};
  return EngineError::JobEnded{id};
}

// Puts a live job into a final state: the reader goes, and the worker is told
// to stop unless the job ended with its transcript.
void end_with(Job& job, const JobState& final_state) {
  job.state = final_state;
  job.cache.reset();
  if (!std::holds_alternative<JobState::Ready>(final_state.value) && job.control) job.control->cancel();
}

}  // namespace

void JobTable::register_with(NewJob job, std::uint8_t guard_phase) {
  const core::JobId id = job.job;
  register_latest(jobs_, by_track_, ready_, id,
                  Job{.state = {JobState::Registered{}},
                      .locale = std::move(job.locale),
                      .control = std::make_shared<audio::BuildControl>(),
                      .track = job.track,
                      .frames = job.frames,
                      .cache = std::move(job.cache),
                      .engine = job.engine,
                      .guard = guard_phase});
}

const Job* JobTable::get(const core::JobId& job) const {
  auto found = jobs_.find(job);
  return found == jobs_.end() ? nullptr : &found->second;
}

core::Result<Job*> JobTable::find(const core::JobId& job) {
  auto found = jobs_.find(job);
  if (found == jobs_.end()) return std::unexpected(EngineError::UnknownJob{});
  return &found->second;
}

core::Result<Job*> JobTable::find_live(const core::JobId& job) {
  auto found = find(job);
  if (!found) return found;
  if (!(*found)->state.is_live()) return std::unexpected(ended_error(job, (*found)->state));
  return found;
}

core::Result<Live> JobTable::live(const core::JobId& id, bool start) {
  auto found = DRAVENIL_TRY(find_live(id));
  Job& job = *found;
  if (start && std::holds_alternative<JobState::Registered>(job.state.value)) job.state = {JobState::Running{}};
  if (!job.cache) return std::unexpected(EngineError::Cancelled{});
  return Live{job.locale, job.cache, job.track, job.frames, job.engine};
}

core::Result<void> JobTable::mark_running(const core::JobId& id) {
  auto found = DRAVENIL_TRY(find_live(id));
  if (std::holds_alternative<JobState::Registered>(found->state.value)) found->state = {JobState::Running{}};
  return {};
}

core::Result<void> JobTable::progress(const core::JobId& id, float fraction) {
  auto found = DRAVENIL_TRY(find_live(id));
  Job& job = *found;
  float reached = 0.0F;
  if (const auto* running = std::get_if<JobState::Running>(&job.state.value)) reached = running->progress;
  if (std::isfinite(fraction)) reached = std::max(reached, std::clamp(fraction, 0.0F, 1.0F));
  job.state = {JobState::Running{reached}};
  return {};
}

core::Result<void> JobTable::bind_guard(const core::JobId& id) {
  auto found = DRAVENIL_TRY(find_live(id));
  if (found->guard >= guard::bound) return std::unexpected(EngineError::InvalidRange{});
  found->guard = guard::bound;
  return {};
}

core::Result<void> JobTable::mark_staged(const core::JobId& id) {
  auto found = DRAVENIL_TRY(find_live(id));
  if (found->guard != guard::bound) return std::unexpected(EngineError::InvalidRange{});
  found->guard = guard::staged;
  return {};
}

core::Result<void> JobTable::require_staged(const core::JobId& id) {
  auto found = DRAVENIL_TRY(find_live(id));
  if (found->guard != guard::staged) return std::unexpected(EngineError::InvalidRange{});
  return {};
}

core::Result<const Job*> JobTable::require_ordinary(const core::JobId& id) const {
  const Job* job = get(id);
  if (!job) return std::unexpected(EngineError::UnknownJob{});
  if (job->guard != guard::ordinary) return std::unexpected(EngineError::InvalidRange{});
  return job;
}

core::Result<void> JobTable::fail(const core::JobId& id, const JobState& final_state, bool platform_only) {
  // A live state would leave a job "ended" that still reads and reports.
  if (final_state.is_live()) return std::unexpected(EngineError::InvalidRange{});
  auto found = DRAVENIL_TRY(find(id));
  Job& job = *found;
  // The application may not end the engine's own whisper jobs.
  if (platform_only && job.engine == core::Engine::whisper) return std::unexpected(EngineError::UnknownJob{});
  if (job.state.is_live()) {
    end_with(job, final_state);
    return {};
  }
  if (std::holds_alternative<JobState::Cancelled>(job.state.value)) return std::unexpected(EngineError::Cancelled{});
  return {};
}

core::Result<void> JobTable::cancel(const core::JobId& id) {
  auto found = DRAVENIL_TRY(find(id));
  if (found->state.is_live()) end_with(*found, {JobState::Cancelled{}});
  return {};
}

void JobTable::fail_track(const core::TrackId& track, const JobState& final_state) {
  if (final_state.is_live()) return;
  for (auto& [id, job] : jobs_) {
    if (job.track == track && job.state.is_live()) end_with(job, final_state);
  }
}

void JobTable::stop_all() {
  for (auto& [id, job] : jobs_) {
    if (job.cache) end_with(job, {JobState::Cancelled{}});
  }
}

void JobTable::end_ready(const core::JobId& id, const core::TranscriptId& transcript) {
  auto found = jobs_.find(id);
  if (found == jobs_.end()) return;
  Job& job = found->second;
  ready_.insert_or_assign(id, job.state);
  job.state = {JobState::Ready{transcript}};
  job.cache.reset();
}

void JobTable::published_ready(const core::JobId& job) { ready_.erase(job); }

std::optional<core::JobId> JobTable::latest(const core::TrackId& track) const {
  auto found = by_track_.find(track);
  if (found == by_track_.end()) return std::nullopt;
  return found->second;
}

std::optional<Shown> JobTable::shown(const core::TrackId& track) const {
  auto id = latest(track);
  if (!id) return std::nullopt;
  const Job* job = get(*id);
  if (!job) return std::nullopt;
  auto before = ready_.find(*id);
  return Shown{*id, before != ready_.end() ? before->second : job->state};
}

}  // namespace dravenil::session::transcript::job_table
