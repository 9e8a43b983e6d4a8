#pragma once

// The forced-alignment jobs of one open session. The aligner runs in the
// application; the engine serves it the audio and the words of a whole track
// or a window of it, and stores what comes back as a pass. Every job
// registered since the project opened is kept (never stored), with the latest
// job of each track and, for a result just committed, the state the job had
// before, so a snapshot taken while the derived state is rebuilt still shows
// the job storing.
//
// The table sits behind a mutex of its own in the session's shared transcript
// state; every operation here expects the caller to hold it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dravenil-core/alignment_job.h"
#include "dravenil-core/alignment_words.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/transcript/alignment/alignment_profile.h"
#include "dravenil-core/word_basis.h"
#include "transcript/alignment_source.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::session::transcript::alignment {

struct Job {
  core::AlignmentKind kind{core::AlignmentKind::Whole{}};
  // The failures already stored for the same source when the job began.
  std::vector<core::AlignmentFailure> failures;
  // The words to align, filled once by the words command; gone when the job
  // ends.
  std::optional<std::vector<core::WordBasis>> words;
  core::AlignmentJobState state{core::AlignmentJobState::Queued{}};
  Source source;
  core::TrackId track;
  // The track's decoded audio; released when the job ends.
  std::shared_ptr<const audio::TrackCache> cache;
  // The aligner profile, the track's length and the session rate at begin.
  std::string profile;
  std::uint64_t frames = 0;
  std::uint32_t session_rate = 0;
  // How the aligner's answers are screened and shifted: by the engine that
  // made the transcript and the language of its locale.
  core::transcript::alignment::ScreenLimits limits{};
  core::transcript::alignment::profile::Row row{};
  bool whisper = false;

  // One anchor per word, in order; InvalidWordList (index 0, count_mismatch)
  // before the words were asked for.
  core::Result<std::vector<core::Anchor>> anchors() const;
};

class AlignmentJobs {
 public:
  // Makes the job its track's latest, replacing any job under the same id.
  void register_job(const core::JobId& id, Job job);

  // Whether a whole-track job of the track has not ended; window jobs do not
  // count.
  bool in_progress(const core::TrackId& track) const;

  // The job, or UnknownJob; Cancelled or JobEnded once it ended.
  core::Result<Job*> live(const core::JobId& id);

  // Ends a job that has not ended as cancelled; an ended one is left as it is.
  core::Result<void> cancel(const core::JobId& id);
  // Cancels every job (the session closes).
  void cancel_all();

  // Ends the job with `outcome` whatever its state, releasing its reader and
  // words; an absent id does nothing.
  void end(const core::JobId& id, const core::AlignmentOutcome& outcome);
  // A result was committed: the state the job had is held for the snapshot
  // until published(), then the job ends with `outcome`.
  void end_committed(const core::JobId& id, const core::AlignmentOutcome& outcome);
  // The result is reflected: drops the held state.
  void published(const core::JobId& id);

  // Every job that has not ended, and the latest job of each track once it
  // ended, as the snapshot lists them, ordered by track id then job id.
  std::vector<core::AlignmentJob> shown() const;

 private:
  std::unordered_map<core::JobId, Job> jobs_;
  std::unordered_map<core::TrackId, core::JobId> by_track_;
  std::unordered_map<core::JobId, core::AlignmentJobState> held_;
};

}  // namespace dravenil::session::transcript::alignment
