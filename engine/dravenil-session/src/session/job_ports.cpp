#include <utility>

#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"
#include "session/core.h"
#include "transcript/epoch/epoch_view.h"

namespace dravenil::session {

using core::EngineError;

core::Result<void> Core::job_running(const core::JobId& job) {
  DRAVENIL_TRY(require_open());
  return shared_.jobs()->mark_running(job);
}

core::Result<std::vector<float>> Core::job_read(const core::JobId& job, const std::optional<core::TrackId>& track,
                                                std::uint64_t start, std::uint64_t count) {
  DRAVENIL_TRY(require_open());
  // The read itself runs with no lock held.
  const transcript::job_table::Live live = DRAVENIL_TRY(shared_.jobs()->live(job, true));
  if (track && *track != live.track) return std::unexpected(EngineError::UnknownTrack{});
  const std::uint64_t end = shared_.epoch()->session_len.value;
  auto samples = live.cache->read(start, count, end);
  if (!samples) return std::unexpected(read_failed(live.track, std::move(samples.error())));
  return std::move(*samples);
}

core::Result<void> Core::job_progress(const core::JobId& job, float fraction) {
  DRAVENIL_TRY(require_open());
  return shared_.jobs()->progress(job, fraction);
}

core::Result<void> Core::job_fail(const core::JobId& job, const transcript::job_table::JobState& final_state) {
  DRAVENIL_TRY(require_open());
  return shared_.jobs()->fail(job, final_state, false);
}

}  // namespace dravenil::session
