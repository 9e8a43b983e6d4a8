#include "transcript/detection_jobs.h"

#include <limits>

#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"
#include "job_maps.h"

namespace dravenil::session::transcript::speakers {

namespace {

using core::EngineError;
using core::SpeakerJobOutcome;
using core::SpeakerJobState;

const SpeakerJobOutcome* outcome_of(const SpeakerJobState& state) {
  const auto* ended = std::get_if<SpeakerJobState::Ended>(&state.value);
  return ended ? &ended->outcome : nullptr;
}

bool is_cancelled(const SpeakerJobOutcome& outcome) {
  return std::holds_alternative<SpeakerJobOutcome::Cancelled>(outcome.value);
}

void end_job(DetectionJob& job, const SpeakerJobOutcome& outcome) {
  job.state = {SpeakerJobState::Ended{outcome}};
  // The buffer goes with the job's end, not just its contents.
  std::vector<std::uint8_t>().swap(job.masks);
}

}  // namespace

void DetectionJobs::register_job(const core::JobId& id, DetectionJob job) {
  register_latest(jobs_, by_track_, held_, id, std::move(job));
}

bool DetectionJobs::in_progress(const core::TrackId& track) const {
  for (const auto& [id, job] : jobs_) {
    if (job.track == track && !outcome_of(job.state)) return true;
  }
  return false;
}

core::Result<const DetectionJob*> DetectionJobs::live(const core::JobId& id) const {
  auto found = jobs_.find(id);
  if (found == jobs_.end()) return std::unexpected(EngineError::UnknownJob{});
  if (const SpeakerJobOutcome* outcome = outcome_of(found->second.state)) {
    if (is_cancelled(*outcome)) return std::unexpected(EngineError::Cancelled{});
    return std::unexpected(EngineError::JobEnded{id});
  }
  return &found->second;
}

core::Result<float> DetectionJobs::progress(const core::JobId& id) const {
  auto job = DRAVENIL_TRY(live(id));
  const std::uint64_t cells = job->key.covered_cells();
  if (job->reuse || cells == 0) return 1.0F;
  return static_cast<float>(static_cast<double>(job->masks.size()) / static_cast<double>(cells));
}

core::Result<void> DetectionJobs::append(const core::JobId& id, std::uint64_t first_cell,
                                         std::span<const std::uint8_t> masks) {
  (void)DRAVENIL_TRY(live(id));
  DetectionJob& job = jobs_.find(id)->second;
  if (job.reuse) return std::unexpected(EngineError::InvalidRange{});
  const std::uint64_t have = job.masks.size();
  const std::uint64_t cells = job.key.covered_cells();
  const std::uint64_t count = masks.size();
  const std::uint64_t end = first_cell > std::numeric_limits<std::uint64_t>::max() - count
                                ? std::numeric_limits<std::uint64_t>::max()
                                : first_cell + count;
  if (count > max_append || first_cell != have || end > cells) return std::unexpected(EngineError::InvalidRange{});
  job.masks.insert(job.masks.end(), masks.begin(), masks.end());
  const float fraction =
      cells == 0 ? 1.0F : static_cast<float>(static_cast<double>(have + count) / static_cast<double>(cells));
  job.state = {SpeakerJobState::Running{fraction}};
  return {};
}

core::Result<void> DetectionJobs::fail(const core::JobId& id, core::SpeakerFailureCode code) {
  // Only the engine finds a job's source stale; the application may not say so.
  if (code == core::SpeakerFailureCode::stale_source) return std::unexpected(EngineError::InvalidRange{});
  auto found = jobs_.find(id);
  if (found == jobs_.end()) return std::unexpected(EngineError::UnknownJob{});
  if (const SpeakerJobOutcome* outcome = outcome_of(found->second.state)) {
    if (is_cancelled(*outcome)) return std::unexpected(EngineError::Cancelled{});
    return {};
  }
  end_job(found->second, {SpeakerJobOutcome::Failed{code}});
  return {};
}

core::Result<void> DetectionJobs::cancel(const core::JobId& id) {
  auto found = jobs_.find(id);
  if (found == jobs_.end()) return std::unexpected(EngineError::UnknownJob{});
  if (!outcome_of(found->second.state)) end_job(found->second, {SpeakerJobOutcome::Cancelled{}});
  return {};
}

void DetectionJobs::cancel_all() {
  for (auto& [id, job] : jobs_) {
    if (!outcome_of(job.state)) end_job(job, {SpeakerJobOutcome::Cancelled{}});
  }
}

void DetectionJobs::end(const core::JobId& id, const SpeakerJobOutcome& outcome) {
  auto found = jobs_.find(id);
  if (found != jobs_.end()) end_job(found->second, outcome);
}

void DetectionJobs::end_committed(const core::JobId& id, const SpeakerJobOutcome& outcome) {
  auto found = jobs_.find(id);
  if (found == jobs_.end()) return;
  held_.insert_or_assign(id, found->second.state);
  end_job(found->second, outcome);
}

void DetectionJobs::set_state(const core::JobId& id, const SpeakerJobState& state) {
  auto found = jobs_.find(id);
  if (found == jobs_.end() || outcome_of(found->second.state)) return;
  // An ending given this way ends the job as end() does.
  if (const SpeakerJobOutcome* outcome = outcome_of(state)) {
    end_job(found->second, *outcome);
    return;
  }
  found->second.state = state;
}

void DetectionJobs::published(const core::JobId& id) { held_.erase(id); }

std::vector<core::SpeakerJob> DetectionJobs::shown() const {
  std::vector<core::SpeakerJob> listed;
  listed.reserve(by_track_.size());
  for (const auto& [track, id] : by_track_) {
    auto job = jobs_.find(id);
    if (job == jobs_.end()) continue;
    auto held = held_.find(id);
    listed.push_back({id, job->second.track, held != held_.end() ? held->second : job->second.state});
  }
  sort_by_track_then_job(listed);
  return listed;
}

}  // namespace dravenil::session::transcript::speakers
