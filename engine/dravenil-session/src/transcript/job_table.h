#pragma once

// The transcription jobs of one open session: every job registered since the
// project opened (never removed, never stored), the latest job of each track,
// and the jobs whose transcript was just stored but is not yet reflected in
// the derived state, each with the state it had before, so that a snapshot
// taken meanwhile still shows the job as working.
//
// The table sits behind a mutex of its own in the session's shared transcript
// state; every operation here expects the caller to hold it. Audio is read
// from a job's reader after that mutex is released.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/unit_variant.h"

namespace dravenil::audio {
class BuildControl;
class TrackCache;
}  // namespace dravenil::audio

namespace dravenil::session::transcript::job_table {

struct JobState {
  // Registered; no audio read and no progress reported yet.
  struct Registered : core::UnitVariant<Registered> {};
  // The worker has started; the progress (0 to 1) never goes down.
  struct Running {
    float progress = 0.0F;
    friend bool operator==(const Running&, const Running&) = default;
  };
  // The job's transcript was stored under this id.
  struct Ready {
    core::TranscriptId transcript;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Failed {
    core::TranscriptionFailure failure;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Cancelled : core::UnitVariant<Cancelled> {};

  std::variant<Registered, Running, Ready, Failed, Cancelled> value;

  // Registered and Running; the other three are final.
  bool is_live() const { return std::holds_alternative<Registered>(value) || std::holds_alternative<Running>(value); }

  friend bool operator==(const JobState&, const JobState&) = default;
};

// How far a job has come through the guarded path of a transcription group.
// Phases only rise; an ordinary job stays at 0.
namespace guard {
inline constexpr std::uint8_t ordinary = 0;  // started by the begin command
inline constexpr std::uint8_t guarded = 1;   // a member of a transcription group
inline constexpr std::uint8_t bound = 2;     // the group's guarded input is bound to it
inline constexpr std::uint8_t staged = 3;    // its result is staged for the group's commit
}  // namespace guard

struct Job {
  JobState state;
  // The locale the job transcribes in, as the command gave it.
  std::string locale;
  // Polled by the worker; cancelled when the job fails or is cancelled.
  std::shared_ptr<audio::BuildControl> control;
  core::TrackId track;
  // The track's length in frames when the job was registered.
  std::uint64_t frames = 0;
  // The track's decoded audio while the job is live; released when it ends.
  std::shared_ptr<const audio::TrackCache> cache;
  core::Engine engine = core::Engine::apple;
  std::uint8_t guard = guard::ordinary;
};

// What a registration hands in.
struct NewJob {
  std::string locale;
  std::shared_ptr<const audio::TrackCache> cache;
  core::JobId job;
  core::TrackId track;
  std::uint64_t frames = 0;
  core::Engine engine = core::Engine::apple;
};

// What a worker or the session gets back for a live job.
struct Live {
  std::string locale;
  std::shared_ptr<const audio::TrackCache> cache;
  core::TrackId track;
  std::uint64_t frames = 0;
  core::Engine engine = core::Engine::apple;
};

// The latest job of a track and the state a snapshot shows for it.
struct Shown {
  core::JobId job;
  JobState state;
};

class JobTable {
 public:
  // Makes the job the track's latest, in state Registered with a new control,
  // replacing (and releasing) any job registered under the same id.
  void register_with(NewJob job, std::uint8_t guard_phase);

  // Lookup only.
  const Job* get(const core::JobId& job) const;

  // The live job's data; with `start`, a Registered job becomes Running at 0.
  // Cancelled when the live job holds no reader.
  core::Result<Live> live(const core::JobId& job, bool start);

  // Registered becomes Running at 0; Running keeps its progress.
  core::Result<void> mark_running(const core::JobId& job);

  // Raises the progress to `fraction` clamped to [0, 1]; a lower value keeps
  // the progress reached, a non-finite one is ignored. The job is Running after.
  core::Result<void> progress(const core::JobId& job, float fraction);

  // Guard phase 0 or 1 becomes 2 (bound); InvalidRange from 2 or 3.
  core::Result<void> bind_guard(const core::JobId& job);
  // Guard phase 2 becomes 3 (staged); InvalidRange from any other phase.
  core::Result<void> mark_staged(const core::JobId& job);
  // Succeeds for a live job in phase 3; InvalidRange in any other phase.
  core::Result<void> require_staged(const core::JobId& job);
  // The job when it is ordinary (phase 0), whatever its state; InvalidRange
  // otherwise.
  core::Result<const Job*> require_ordinary(const core::JobId& job) const;

  // Ends a live job with `final_state`, releasing its reader and, unless the
  // state is Ready, cancelling its control. A job that already ended Ready or
  // Failed is left as it is (the first ending wins); a cancelled one answers
  // Cancelled. A platform-only call may not end a whisper job: UnknownJob.
  // InvalidRange when `final_state` is not a final state.
  core::Result<void> fail(const core::JobId& job, const JobState& final_state, bool platform_only);

  // A live job becomes Cancelled, releasing its reader and cancelling its
  // control; a job that already ended is left as it is.
  core::Result<void> cancel(const core::JobId& job);

  // Ends every live job of the track with `final_state` (its audio changed).
  void fail_track(const core::TrackId& track, const JobState& final_state);

  // The session closes: every job still holding a track's reader is cancelled,
  // its reader released and its worker told to stop.
  void stop_all();

  // Ends the job Ready with `transcript`, keeping the state it had before for
  // the snapshot until published_ready. The control is not cancelled. Callers
  // have found the job live under the same hold of the lock.
  void end_ready(const core::JobId& job, const core::TranscriptId& transcript);
  // The stored transcript is reflected: the snapshot may show the job Ready.
  void published_ready(const core::JobId& job);

  // The latest job of the track with the state a snapshot shows for it: the
  // state before it became ready while its transcript is being reflected.
  std::optional<Shown> shown(const core::TrackId& track) const;
  // Whether any job was ever registered.
  bool empty() const { return by_track_.empty(); }
  // The track's latest job, if any.
  std::optional<core::JobId> latest(const core::TrackId& track) const;

 private:
  // The job, or UnknownJob.
  core::Result<Job*> find(const core::JobId& job);
  // The live job, or UnknownJob, JobEnded or Cancelled.
  core::Result<Job*> find_live(const core::JobId& job);

  std::unordered_map<core::JobId, Job> jobs_;
  std::unordered_map<core::TrackId, core::JobId> by_track_;
  std::unordered_map<core::JobId, JobState> ready_;
};

}  // namespace dravenil::session::transcript::job_table
