// The speaker detection commands of an open project. Begin and publish run in
// the command frame under the core lock and take the detection table's lock
// inside it; the job controls take that lock alone, answering UnknownSession
// once close has begun.

#include <utility>

#include "dravenil-audio/track_cache.h"
#include "dravenil-core/speaker_job.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "dravenil-session/speakers/commands.h"
#include "session/command.h"
#include "session/core.h"
#include "session/open.h"
#include "speakers/detect.h"
#include "speakers/plan.h"
#include "speakers/publish.h"
#include "transcript/commit.h"
#include "transcript/detection_jobs.h"
#include "transcript/shared.h"

namespace dravenil::session {

namespace {

using speakers::detect::BeginResult;
using speakers::plan::PublishResult;

core::Result<void> not_closing(const Core& core) {
  if (core.closing.load(std::memory_order_acquire)) return std::unexpected(core::EngineError::UnknownSession{});
  return {};
}

speakers::SpeakerPublishOutcome publish_outcome(const PublishResult& result, core::SessionSnapshot snapshot) {
  speakers::SpeakerPublishOutcome outcome{
      snapshot.transcript_revision, result.run_id, {}, result.replaced_import_participant, std::move(snapshot)};
  for (const auto& [slot, participant] : result.bound) outcome.bound.push_back({slot.value(), participant});
  return outcome;
}

}  // namespace

core::Result<speakers::SpeakerBeginOutcome> Session::begin_speaker_detection(const core::RequestId& request,
                                                                             const core::TrackId& track) {
  LockedCore locked = DRAVENIL_TRY(core_->enter());
  if (auto earlier = DRAVENIL_TRY(ReplayStored<BeginResult>{transcript::RequestKind::speaker_begin}(locked, request))) {
    return speakers::SpeakerBeginOutcome{earlier->job_id, earlier->reuse, core_->snapshot_now()};
  }
  Open& open = locked.open();
  auto [key, cache] = DRAVENIL_TRY(speakers::detect::ready_key(open, track));
  if (core_->shared().detection()->in_progress(track)) {
    return std::unexpected(core::EngineError::SpeakerDetectionInProgress{track});
  }
  const auto reuse = open.speakers.reusable(track, key);
  const BeginResult result{core::JobId::make(), reuse.has_value()};
  DRAVENIL_TRY(commit_with_result(open.db, request, transcript::RequestKind::speaker_begin, result,
                                  [](db::Transaction&) -> std::expected<void, db::SqlError> { return {}; }));
  core_->shared().detection()->register_job(
      result.job_id,
      transcript::speakers::DetectionJob{std::move(key), {}, core::SpeakerJobState{}, std::move(cache), track, reuse});
  // Nothing but the job changed, and the snapshot merges the jobs itself.
  return speakers::SpeakerBeginOutcome{result.job_id, result.reuse, core_->snapshot_now()};
}

core::Result<speakers::SpeakerJobSource> Session::speaker_job_source(const core::JobId& job) const {
  DRAVENIL_TRY(not_closing(*core_));
  auto table = core_->shared().detection();
  const auto* live = DRAVENIL_TRY(table->live(job));
  return speakers::SpeakerJobSource{live->track, live->key.frames, live->key.covered_cells(), live->key.sample_rate};
}

core::Result<std::vector<float>> Session::read_for_speaker_job(const core::JobId& job, std::uint64_t start,
                                                               std::uint64_t length) const {
  DRAVENIL_TRY(not_closing(*core_));
  auto table = core_->shared().detection();
  const auto* live = DRAVENIL_TRY(table->live(job));
  const core::TrackId track = live->track;
  const std::shared_ptr<const audio::TrackCache> cache = live->cache;
  table.unlock();
  // Past the programme's end there is nothing to hear, whatever the cache holds.
  const std::uint64_t end = core_->shared().epoch()->session_len.value;
  auto samples = cache->read(start, length, end);
  if (!samples) return std::unexpected(core_->read_failed(track, std::move(samples.error())));
  return std::move(*samples);
}

core::Result<void> Session::append_speaker_activity(const core::JobId& job, std::uint64_t first_cell,
                                                    std::span<const std::uint8_t> masks) {
  DRAVENIL_TRY(not_closing(*core_));
  return core_->shared().detection()->append(job, first_cell, masks);
}

core::Result<float> Session::speaker_progress(const core::JobId& job) const {
  DRAVENIL_TRY(not_closing(*core_));
  return core_->shared().detection()->progress(job);
}

core::Result<void> Session::fail_speaker_detection(const core::JobId& job, core::SpeakerFailureCode code) {
  DRAVENIL_TRY(not_closing(*core_));
  return core_->shared().detection()->fail(job, code);
}

core::Result<void> Session::cancel_speaker_detection(const core::JobId& job) {
  DRAVENIL_TRY(not_closing(*core_));
  return core_->shared().detection()->cancel(job);
}

core::Result<speakers::SpeakerPublishOutcome> Session::publish_speakers(const core::JobId& job,
                                                                        const core::RequestId& request) {
  auto& shared = core_->shared();
  const auto body = [&](LockedCore& locked) -> core::Result<PublishResult> {
    Open& open = locked.open();
    speakers::plan::Pending pending = DRAVENIL_TRY(speakers::publish::pending(shared, job));
    const auto key = speakers::detect::source_key(open, pending.track);
    if (!key || *key != pending.key) {
      shared.detection()->end(
          job, core::SpeakerJobOutcome{core::SpeakerJobOutcome::Failed{core::SpeakerFailureCode::stale_source}});
      return std::unexpected(core::EngineError::StaleSource{});
    }
    auto written = [&]() -> core::Result<PublishResult> {
      auto plan = DRAVENIL_TRY(speakers::plan::plan(open, pending, speakers::plan::now_ms()));
      return speakers::publish::write(open, shared, job, request, std::move(plan));
    }();
    // The worker may publish again under the same request id.
    if (!written) shared.detection()->set_state(job, pending.prior_state);
    return written;
  };
  auto answer =
      DRAVENIL_TRY(run_stored<PublishResult>(*core_, request, transcript::RequestKind::speaker_publish, body));
  // The derived state now shows the run; the job stops showing as publishing.
  shared.detection()->published(job);
  return publish_outcome(answer.outcome, core_->snapshot_now());
}

}  // namespace dravenil::session
