#pragma once

// What the transcription, speaker-detection and alignment job tables share:
// every job kept by id, the latest job of each track, and the states held for
// the snapshot while a job's result is being reflected.

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dravenil-core/ids.h"

namespace dravenil::session::transcript {

// Makes `job` its track's latest under `id`, replacing any job registered
// under the same id. A job re-registered for another track no longer stands
// for the track it had, and a fresh registration holds no earlier state.
template <class Job, class Held>
void register_latest(std::unordered_map<core::JobId, Job>& jobs,
                     std::unordered_map<core::TrackId, core::JobId>& by_track,
                     std::unordered_map<core::JobId, Held>& held, const core::JobId& id, Job job) {
  if (auto earlier = jobs.find(id); earlier != jobs.end()) {
    auto named = by_track.find(earlier->second.track);
    if (earlier->second.track != job.track && named != by_track.end() && named->second == id) by_track.erase(named);
    held.erase(id);
  }
  by_track.insert_or_assign(job.track, id);
  jobs.insert_or_assign(id, std::move(job));
}

// The order in which a snapshot lists speaker-detection and alignment jobs:
// by track id, then job id, each compared byte by byte; equal keys keep their
// order.
template <class Listed>
void sort_by_track_then_job(std::vector<Listed>& jobs) {
  std::stable_sort(jobs.begin(), jobs.end(), [](const Listed& a, const Listed& b) {
    if (a.track_id != b.track_id) return a.track_id < b.track_id;
    return a.job_id < b.job_id;
  });
}

}  // namespace dravenil::session::transcript
