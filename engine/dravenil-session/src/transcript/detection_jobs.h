#pragma once

// The speaker-detection jobs of one open session. The diarizer runs in the
// application; the engine serves it the track's audio and collects its
// per-cell activity (one byte per 10 ms cell, bit n = speaker slot n heard)
// until the application publishes. Every job registered since the project
// opened is kept (never stored), with the latest job of each track and, for a
// publication just committed, the state the job had before, so a snapshot
// taken while the derived state is rebuilt still shows it publishing.
//
// The table sits behind a mutex of its own in the session's shared transcript
// state; every operation here expects the caller to hold it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/speaker_job.h"
#include "dravenil-core/transcript/speakers/speaker_run_key.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::session::transcript::speakers {

struct DetectionJob {
  // What the job analyses; its covered cells bound the activity.
  core::transcript::speakers::SpeakerRunKey key;
  // The activity appended so far, from cell 0 in cell order; emptied when the
  // job ends.
  std::vector<std::uint8_t> masks;
  core::SpeakerJobState state{core::SpeakerJobState::Queued{}};
  // Serves the speaker audio stream.
  std::shared_ptr<const audio::TrackCache> cache;
  core::TrackId track;
  // A stored run with an equal key: the job needs no activity and publishing
  // binds that run again.
  std::optional<core::SpeakerRunId> reuse;
};

class DetectionJobs {
 public:
  // The most cells one append may carry (about 41 s of audio).
  static constexpr std::size_t max_append = 4096;

  // Makes the job its track's latest, replacing any job under the same id.
  void register_job(const core::JobId& id, DetectionJob job);

  // Whether a job of the track has not ended.
  bool in_progress(const core::TrackId& track) const;

  // The job, or UnknownJob; Cancelled or JobEnded once it ended.
  core::Result<const DetectionJob*> live(const core::JobId& id) const;

  // Appended cells ÷ covered cells; 1 for a reuse job or one covering no cells.
  core::Result<float> progress(const core::JobId& id) const;

  // Appends `masks` at `first_cell`, which must be the next cell, keeping
  // within the covered cells and `max_append`; the job is Running after.
  // InvalidRange otherwise (and for a reuse job), with nothing changed.
  core::Result<void> append(const core::JobId& id, std::uint64_t first_cell, std::span<const std::uint8_t> masks);

  // Ends a job that has not ended as failed with `code`. A job that ended is
  // left as it is (answering Cancelled when it was cancelled), so a late report
  // never overwrites a publication. stale_source is the engine's own:
  // InvalidRange.
  core::Result<void> fail(const core::JobId& id, core::SpeakerFailureCode code);

  // Ends a job that has not ended as cancelled; an ended one is left as it is.
  core::Result<void> cancel(const core::JobId& id);
  // Cancels every job that has not ended (the session closes).
  void cancel_all();

  // Ends the job with `outcome` whatever its state; an absent id does nothing.
  void end(const core::JobId& id, const core::SpeakerJobOutcome& outcome);
  // A publication was committed: the state the job had is held for the
  // snapshot until published(), then the job ends with `outcome`.
  void end_committed(const core::JobId& id, const core::SpeakerJobOutcome& outcome);
  // Gives a job that has not ended the state `state`.
  void set_state(const core::JobId& id, const core::SpeakerJobState& state);
  // The publication is reflected: drops the held state.
  void published(const core::JobId& id);

  // The latest job of each track, ended or not, as the snapshot lists it,
  // ordered by track id then job id.
  std::vector<core::SpeakerJob> shown() const;

 private:
  std::unordered_map<core::JobId, DetectionJob> jobs_;
  std::unordered_map<core::TrackId, core::JobId> by_track_;
  std::unordered_map<core::JobId, core::SpeakerJobState> held_;
};

}  // namespace dravenil::session::transcript::speakers
