#pragma once

// One studio job (the interface hands it out as StudioJob): its identity and
// generation, its cancellation control, each track's state, the pass the worker
// is being fed through, and, once it ended, its outcome. Shared between the job
// thread, the session's current-job slot and every StudioJob handle; its mutable
// state sits behind the job's own mutex, taken after the core lock where both are held.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_record.h"
#include "dravenil-core/studio_settings.h"
#include "dravenil-core/studio_snapshot.h"

namespace dravenil::audio {
class BuildControl;
}

namespace dravenil::session::jobs {
class Joined;
}

namespace dravenil::session::processing {
class Pass;
}

namespace dravenil::session::processing::job {

// How a job ended.
struct StudioOutcome {
  // These records are now the project's results.
  struct Published {
    std::vector<core::StudioRecord> records;
    friend bool operator==(const Published&, const Published&) = default;
  };
  // Cancelled or closed: the tracks that were published, and those left with a
  // pending processed record of this job.
  struct Stopped {
    std::vector<core::TrackId> published;
    std::vector<core::TrackId> pending;
    friend bool operator==(const Stopped&, const Stopped&) = default;
  };
  struct Failed {
    core::StudioFailure failure = core::StudioFailure::CacheUnreadable;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  // Both switches off: the project's studio results were cleared.
  struct Cleared {
    friend bool operator==(const Cleared&, const Cleared&) = default;
  };
  std::variant<Published, Stopped, Failed, Cleared> value;
  friend bool operator==(const StudioOutcome&, const StudioOutcome&) = default;
};

class Work {
 public:
  // A new job with a fresh id and control; one `waiting` entry per track (a
  // repeated id stays one entry).
  static std::shared_ptr<Work> make(std::uint64_t generation, bool keep_monitor, const core::StudioSettings& settings,
                                    std::span<const core::TrackId> tracks);

  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  const core::JobId& id() const { return id_; }
  std::uint64_t generation() const { return generation_; }
  bool keep_monitor() const { return keep_monitor_; }
  const core::StudioSettings& settings() const { return settings_; }
  const std::shared_ptr<audio::BuildControl>& control() const { return control_; }
  bool is_cancelled() const;

  // ---- What StudioJob reads ----
  // (track, state) in track-id order.
  std::vector<std::pair<core::TrackId, core::StudioTrackState>> progress() const;
  // Published counts 1, cleaning its fraction, anything else 0, over the track
  // count (at least 1).
  float fraction() const;
  // The track of the pass the worker is fed through.
  std::optional<core::TrackId> worker_track() const;
  std::optional<core::StudioNativeFailure> native_failure() const;
  // None while the job runs.
  std::optional<core::Result<StudioOutcome>> outcome() const;
  // Blocks until the job has settled and its thread has ended.
  core::Result<StudioOutcome> wait();
  void cancel();

  // ---- What the job's body and the studio commands use ----
  void set_state(const core::TrackId& track, core::StudioTrackState state);
  void mark_current(const core::TrackId& track);
  std::optional<core::TrackId> current_track() const;
  void install_pass(std::shared_ptr<Pass> pass);
  void drop_pass();
  // The installed pass when it carries `track`; none otherwise.
  std::shared_ptr<Pass> pass_for(const core::TrackId& track) const;
  void record_native_failure(core::StudioNativeFailure failure);
  // Ends the job: the control is cancelled, the pass dropped, waiting and
  // cleaning tracks become stopped, the outcome is stored and waiters wake.
  // A second settle is ignored: the first outcome stands.
  void settle(core::Result<StudioOutcome> outcome);
  // The join handle of the job's thread, joined by wait().
  void keep_thread(std::shared_ptr<jobs::Joined> thread);

 private:
  Work(core::JobId id, std::uint64_t generation, bool keep_monitor, const core::StudioSettings& settings);

  const core::JobId id_;
  const std::uint64_t generation_;
  const bool keep_monitor_;
  const core::StudioSettings settings_;
  const std::shared_ptr<audio::BuildControl> control_;

  mutable std::mutex mutex_;
  std::condition_variable settled_;
  std::map<core::TrackId, core::StudioTrackState> tracks_;
  std::shared_ptr<Pass> pass_;
  std::optional<core::TrackId> current_;
  std::optional<core::StudioNativeFailure> native_failure_;
  std::optional<core::Result<StudioOutcome>> outcome_;
  std::shared_ptr<jobs::Joined> thread_;
};

}  // namespace dravenil::session::processing::job
