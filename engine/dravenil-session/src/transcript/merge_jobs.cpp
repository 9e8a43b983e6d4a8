#include "transcript/merge_jobs.h"

#include "transcript/job_table.h"

namespace dravenil::session::transcript::snapshot {

namespace {

using job_table::JobState;

core::TranscriptState shown_as(const JobState& state) {
  struct {
    core::TranscriptState operator()(const JobState::Registered&) const {
      return {core::TranscriptState::Registered{}};
    }
    core::TranscriptState operator()(const JobState::Running& s) const {
      return {core::TranscriptState::Running{s.progress}};
    }
    core::TranscriptState operator()(const JobState::Ready&) const { return {core::TranscriptState::Ready{}}; }
    core::TranscriptState operator()(const JobState::Failed& s) const {
      return {core::TranscriptState::Failed{s.failure}};
    }
    core::TranscriptState operator()(const JobState::Cancelled&) const { return {core::TranscriptState::Cancelled{}}; }
  } map;
  return std::visit(map, state.value);
}

}  // namespace

void merge_jobs(core::SessionSnapshot& snapshot, const job_table::JobTable& jobs) {
  if (jobs.empty()) return;
  for (core::TranscriptSnapshot& transcript : snapshot.transcripts) {
    auto shown = jobs.shown(transcript.track_id);
    if (!shown) continue;
    transcript.state = shown_as(shown->state);
    transcript.job = shown->job;
    // A transcription that is not (yet) ready has no alignment to show, even
    // where an older transcript of the track was aligned.
    if (!std::holds_alternative<JobState::Ready>(shown->state.value)) {
      transcript.alignment = {core::TranscriptAlignment::None{}};
    }
  }
}

}  // namespace dravenil::session::transcript::snapshot
