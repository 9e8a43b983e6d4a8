#include "transcript/alignment_jobs.h"

#include "dravenil-audio/track_cache.h"
#include "job_maps.h"

namespace dravenil::session::transcript::alignment {

namespace {

using core::AlignmentJobState;
using core::AlignmentOutcome;
using core::EngineError;

const AlignmentOutcome* outcome_of(const AlignmentJobState& state) {
  const auto* ended = std::get_if<AlignmentJobState::Ended>(&state.value);
  return ended ? &ended->outcome : nullptr;
}

void end_job(Job& job, const AlignmentOutcome& outcome) {
  job.state = {AlignmentJobState::Ended{outcome}};
  job.cache.reset();
  job.words.reset();
}

}  // namespace

core::Result<std::vector<core::Anchor>> Job::anchors() const {
  if (!words) return std::unexpected(EngineError::InvalidWordList{0, core::WordListCode::count_mismatch});
  std::vector<core::Anchor> made;
  made.reserve(words->size());
  for (const core::WordBasis& word : *words) made.push_back(word.anchor());
  return made;
}

void AlignmentJobs::register_job(const core::JobId& id, Job job) {
  register_latest(jobs_, by_track_, held_, id, std::move(job));
}

bool AlignmentJobs::in_progress(const core::TrackId& track) const {
  for (const auto& [id, job] : jobs_) {
    if (job.track == track && std::holds_alternative<core::AlignmentKind::Whole>(job.kind.value) &&
        !outcome_of(job.state)) {
      return true;
    }
  }
  return false;
}

core::Result<Job*> AlignmentJobs::live(const core::JobId& id) {
  auto found = jobs_.find(id);
  if (found == jobs_.end()) return std::unexpected(EngineError::UnknownJob{});
  if (const AlignmentOutcome* outcome = outcome_of(found->second.state)) {
    if (std::holds_alternative<AlignmentOutcome::Cancelled>(outcome->value)) {
      return std::unexpected(EngineError::Cancelled{});
    }
    return std::unexpected(EngineError::JobEnded{id});
  }
  return &found->second;
}

core::Result<void> AlignmentJobs::cancel(const core::JobId& id) {
  auto found = jobs_.find(id);
  if (found == jobs_.end()) return std::unexpected(EngineError::UnknownJob{});
  if (!outcome_of(found->second.state)) end_job(found->second, {AlignmentOutcome::Cancelled{}});
  return {};
}

void AlignmentJobs::cancel_all() {
  for (auto& [id, job] : jobs_) {
    if (!outcome_of(job.state)) end_job(job, {AlignmentOutcome::Cancelled{}});
  }
}

void AlignmentJobs::end(const core::JobId& id, const AlignmentOutcome& outcome) {
  auto found = jobs_.find(id);
  if (found != jobs_.end()) end_job(found->second, outcome);
}

void AlignmentJobs::end_committed(const core::JobId& id, const AlignmentOutcome& outcome) {
  auto found = jobs_.find(id);
  if (found == jobs_.end()) return;
  held_.insert_or_assign(id, found->second.state);
  end_job(found->second, outcome);
}

void AlignmentJobs::published(const core::JobId& id) { held_.erase(id); }

std::vector<core::AlignmentJob> AlignmentJobs::shown() const {
  std::vector<core::AlignmentJob> listed;
  for (const auto& [id, job] : jobs_) {
    auto held = held_.find(id);
    const AlignmentJobState& state = held != held_.end() ? held->second : job.state;
    if (outcome_of(state)) {
      auto latest = by_track_.find(job.track);
      if (latest == by_track_.end() || latest->second != id) continue;
    }
    listed.push_back({id, job.track, job.kind, state});
  }
  sort_by_track_then_job(listed);
  return listed;
}

}  // namespace dravenil::session::transcript::alignment
