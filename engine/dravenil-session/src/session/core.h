#pragma once

// The state of one open project, shared by its Session handle and by every job
// thread that works for it. Most of it sits behind one mutex, the core lock, as
// the value Open; the published snapshot and peaks have locks of their own, so
// snapshot reads never wait for a command.
//
// Lock order: the core lock first; the snapshot and peaks locks are taken
// inside it only to swap a handle. The job registry never takes the core lock.
// The transcript job tables of `shared` come after the core lock, in the order
// transcription, speaker detection, alignment.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "db/requests.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/transcript/words/engine_words.h"
#include "dravenil-core/uuid.h"
#include "jobs/jobs.h"
#include "peaks/published_peaks.h"
#include "processing/runtime.h"
#include "session/lock_hold.h"
#include "session/open.h"
#include "session/release_signal.h"
#include "snapshot/snapshot_store.h"
#include "transcript/request_kind.h"
#include "transcript/shared.h"
#include "transcript/trimmed.h"

namespace dravenil::audio {
struct RenderHandle;
}
namespace dravenil::core::transcript::deletion {
struct BatchSubmission;
}
namespace dravenil::session::transcript::cut_batch {
struct BatchOutcome;
struct CutTokensCommand;
struct CleanUpCheck;
}  // namespace dravenil::session::transcript::cut_batch
namespace dravenil::session::transcript::epoch {
struct EpochView;
}
namespace dravenil::session::transcript::guard_input {
class GuardInput;
}
namespace dravenil::session::transcript::store {
struct StagedTranscript;
}

namespace dravenil::session {

class Core;

// The core lock held over a usable project: the one way a command reaches the
// locked state. Made by Core::lock (steps 1 and 2 of the command frame) or
// Core::enter (steps 1 to 3); see session/command.h.
class LockedCore {
 public:
  LockedCore(LockedCore&&) = default;
  LockedCore& operator=(LockedCore&&) = delete;
  ~LockedCore();

  Open& open() const { return *open_; }
  Open* operator->() const { return open_; }
  Core& core() const { return *core_; }

  // For a command that plans outside the lock (reading audio): let go of it...
  void unlock();
  // ...and take it again; UnknownSession when the project closed meanwhile.
  // The command re-checks whatever it read before committing.
  core::Result<void> relock();

 private:
  friend class Core;
  LockedCore(Core& core, std::unique_lock<std::mutex> lock, Open& open)
      : core_(&core), lock_(std::move(lock)), open_(&open), held_since_(std::chrono::steady_clock::now()) {}

  // Adds the hold that ends now to the core's LockHold.
  void count_hold();

  Core* core_;
  std::unique_lock<std::mutex> lock_;
  Open* open_;
  std::chrono::steady_clock::time_point held_since_;
};

// What the batch pre-check of a transcript batch command decides.
struct Proceed {};
using Checkpoint = std::variant<Proceed, db::requests::RequestRow>;

class Core : public std::enable_shared_from_this<Core> {
 public:
  // Builds the core around an assembled Open and publishes its first snapshot.
  static core::Result<std::shared_ptr<Core>> make(std::filesystem::path bundle, bool volume_is_local, bool ubiquitous,
                                                  core::Uuid session_id, Open open);

  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  const std::filesystem::path& bundle() const { return bundle_; }
  // The key under which the process-wide registry knows this instance.
  const std::filesystem::path& canonical() const { return canonical_; }
  const core::Uuid& session_id() const { return session_id_; }
  bool volume_is_local() const { return volume_is_local_; }
  bool ubiquitous() const { return ubiquitous_; }
  jobs::Jobs& jobs() { return jobs_; }
  const std::shared_ptr<ReleaseSignal>& release() const { return release_; }
  snapshot::SnapshotStore& snapshots() { return snapshots_; }
  peaks::PublishedPeaks& peaks() { return peaks_; }
  // The studio's jobs, apply lock and badge (its own locks, after the core lock).
  processing::Runtime& studio() { return studio_; }
  // The transport's realtime render handle, kept for the session's whole life:
  // a fill that arrives after the transport ended finds nothing and plays silence.
  const std::shared_ptr<audio::RenderHandle>& render() const { return render_; }
  const processing::Runtime& studio() const { return studio_; }
  // Transcript-side state with locks of its own: the transcription, speaker-
  // detection and alignment job tables, the transcript counters and the
  // listing's stop flag. Reached without the core lock.
  transcript::shared::Shared& shared() { return shared_; }
  const transcript::shared::Shared& shared() const { return shared_; }

  // The bare core lock, for jobs and close, which reach the state whatever it
  // is; commands take it through lock() or enter(). std::mutex is never
  // poisoned: a holder that throws lets go of the lock on its way out and the
  // state stays usable.
  std::unique_lock<std::mutex> command() { return std::unique_lock(open_mutex_); }
  // The state behind the lock (empty once closed); only while holding command().
  std::optional<Open>& state(const std::unique_lock<std::mutex>& held);
  // The state while commands may use it; UnknownSession once it is gone or
  // close has taken it offline. Only while holding command().
  core::Result<Open*> usable(const std::unique_lock<std::mutex>& held);

  // Steps 1 and 2 of a command: the core lock over the usable state.
  core::Result<LockedCore> lock();
  // Steps 1 to 3 of a command that changes the project: lock() and absorbing
  // the transport's faults.
  core::Result<LockedCore> enter();

  // UnknownSession once close has begun.
  core::Result<void> require_open() const;

  // The published snapshot with the live job state merged in. Takes no core lock.
  core::SessionSnapshot snapshot_now() const;

  // After every change, under the core lock: folds faults, projects the history,
  // reloads playback when forced, republishes peaks and the snapshot.
  core::SessionSnapshot reflect_with(Open& open, bool force, bool refresh);

  // Projects and stores the snapshot and republishes peaks, reloading nothing.
  void publish(Open& open);

  // Folds the transport's faulted tracks into the track list; reflects when a
  // track changed.
  void absorb_faults(Open& open);

  // A ready track goes offline because its cache cannot be read.
  void take_offline(Open& open, const core::TrackId& track);

  // The pre-check of a transcript batch command: the stored result to replay, or
  // proceed. RequestIdReused for an id stored by another kind; TrackNotReady for
  // the first track that is not ready.
  core::Result<Checkpoint> checkpoint(Open& open, transcript::RequestKind kind, const core::RequestId& id);

  // Holds measured render inputs for an export under a new plan id; after
  // close has begun UnknownSession, and the inputs are let go.
  core::Result<core::PlanId> hold_plan(std::shared_ptr<const render::RenderInputs> inputs);

  // Starts the job thread that rebuilds the derived transcript state.
  core::Result<void> schedule_transcript_rebuild();

  // The build gate: a hook each background build passes at one known point,
  // without the core lock, named by its thread. An import ("dravenil-import")
  // and a cache rebuild ("dravenil-rebuild") pass it just before they build a
  // track's cache, the transcript rebuild ("dravenil-transcript-rebuild")
  // before its first phase, and a cut batch ("dravenil-cut-batch") once it has
  // placed its cuts, before it takes the core lock again. Unset it does nothing; tests set it to hold a job
  // there while they act. The rebuild passes it outside its contained step, so
  // a gate that throws there is a fault of the worker itself.
  using BuildGate = std::function<void(std::string_view job)>;
  void set_build_gate(BuildGate gate);
  void before_build(std::string_view job);

  // A job's read of a track's cache failed: an unreadable cache takes the track
  // offline and reloads playback without it, unless the project has closed or
  // gone offline meanwhile. Takes the core lock for that, so a caller must not
  // hold it. Hands the error back unchanged.
  core::EngineError read_failed(const core::TrackId& track, core::EngineError error);

  // Cut batches (transcript/cut_batch.h): resolve under the lock, plan and
  // place on the published epoch view without it, re-check the epoch under it
  // and commit, starting over at most three times when the epoch moved.
  // `clean_up` is absent for a cut_tokens batch.
  core::Result<transcript::cut_batch::BatchOutcome> cut_batch(
      transcript::RequestKind kind, const transcript::cut_batch::CutTokensCommand& command,
      const std::optional<transcript::cut_batch::CleanUpCheck>& clean_up);
  // Under the core lock: records and commits the submission planned on `view`
  // as one history batch with its cut sources, kept sources and stored result.
  core::Result<transcript::cut_batch::BatchOutcome> commit_batch(Open& open, transcript::RequestKind kind,
                                                                 const core::RequestId& request,
                                                                 const transcript::epoch::EpochView& view,
                                                                 core::transcript::deletion::BatchSubmission submission,
                                                                 std::uint8_t retries);

  // Transcription jobs. The job ports test the closing flag only and take the
  // job-table lock, never the core lock, so a worker streaming audio never
  // waits for a command.
  // A registered job becomes running.
  core::Result<void> job_running(const core::JobId& job);
  // Exactly `count` samples of the job's track from `start`, zeros past the
  // track and the session; a registered job becomes running. UnknownTrack
  // when `track` is given and is not the job's.
  core::Result<std::vector<float>> job_read(const core::JobId& job, const std::optional<core::TrackId>& track,
                                            std::uint64_t start, std::uint64_t count);
  core::Result<void> job_progress(const core::JobId& job, float fraction);
  // Ends the job with `final_state`, also a whisper job.
  core::Result<void> job_fail(const core::JobId& job, const transcript::job_table::JobState& final_state);
  // Fits a job's converted words to its track's audio as a new transcript.
  // Takes no lock; reads through the job's own reader.
  core::Result<transcript::store::Trimmed> trim(const transcript::job_table::Live& live,
                                                std::optional<std::string> model, std::vector<core::Word> words,
                                                core::SampleRate rate, core::Frames frames);
  // Installs a trimmed transcript under the core lock: carries the cut and
  // kept sources forward, commits the transcript with them and the job's
  // stored-job row in one transaction, ends the job Ready and publishes.
  core::Result<core::SessionSnapshot> publish_trimmed(const core::JobId& job, const transcript::job_table::Live& live,
                                                      transcript::store::Trimmed trimmed);
  // Stores an ordinary job's engine words (a word whose keep flag is false is
  // left out); a job already stored answers the current snapshot.
  core::Result<core::SessionSnapshot> store_job(const core::JobId& job, std::optional<std::string> model,
                                                std::span<const core::transcript::words::EngineWord> words,
                                                const std::vector<bool>& keep);
  // The answer to a begin whose request id was used by an earlier begin of
  // `job`. Called with the core lock held.
  core::SessionSnapshot repeated_begin(const Open& open, const core::JobId& job, const core::TrackId& track);

  // Staging guarded recognition results.
  // Trims the words of the input's job into a staged transcript at track
  // frames and marks the job staged; nothing is written. The job must be
  // live with `engine` (else UnknownJob). Apple words are times along the
  // track; whisper words are times along the compact input, mapped back to
  // the track, and those flagged as echoes are left out.
  core::Result<transcript::store::StagedTranscript> stage_guarded(
      const transcript::guard_input::GuardInput& input, core::Engine engine, std::optional<std::string> model,
      std::span<const core::transcript::words::EngineWord> words, const std::vector<bool>& echoes);

 private:
  // Made before the close marks below, one of which lives in it.
  transcript::shared::Shared shared_;

 public:
  // Close marks. `closing` is set once, by close; the other two come from the
  // studio retirement and the stopped clean-up listing. Any of them makes a
  // second open of the package wait for this instance to release.
  std::atomic<bool> closing{false};
  std::atomic<bool> studio_retiring{false};
  std::atomic<bool>& listing_stopped = shared_.listing_stopped;
  // Play the original, unprocessed audio.
  std::atomic<bool> monitor_original{false};
  // Transport loads made by reflect_with; only grows.
  std::atomic<std::uint64_t> transport_loads{0};
  // Time commands held the core lock through a LockedCore; only grows.
  LockHold lock_hold;

 private:
  Core(std::filesystem::path bundle, bool volume_is_local, bool ubiquitous, core::Uuid session_id,
       core::SessionSnapshot first, Open open);

  std::filesystem::path bundle_;
  std::filesystem::path canonical_;
  processing::Runtime studio_{bundle_};
  jobs::Jobs jobs_;
  std::shared_ptr<ReleaseSignal> release_ = std::make_shared<ReleaseSignal>();
  std::shared_ptr<audio::RenderHandle> render_;
  core::Uuid session_id_;
  bool volume_is_local_;
  bool ubiquitous_;
  snapshot::SnapshotStore snapshots_;
  peaks::PublishedPeaks peaks_;
  std::mutex open_mutex_;
  std::optional<Open> open_;
  std::mutex gate_mutex_;
  BuildGate build_gate_;
};

}  // namespace dravenil::session
