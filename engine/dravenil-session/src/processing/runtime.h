#pragma once

// The studio's live state in an open session (the core's `studio`): the apply
// lock, the table of applied requests, the current job and its generation
// counter, the processed-cache retirement, the loudness badge's measures, and
// the processing that a job runs. The studio store (switches and records) lives
// in the core state behind the core lock; this runtime has locks of its own.
//
// Lock order: the apply lock, then the core lock, then the job table, the
// current-job slot or the badge, then a job's own mutex.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "dravenil-core/destination.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_settings.h"
#include "dravenil-core/studio_snapshot.h"
#include "dravenil-studio/cache_users.h"
#include "processing/job.h"
#include "processing/level_memory.h"

namespace dravenil::session {
class Core;
}

namespace dravenil::session::processing {

class CacheRetirement;

// The body of a studio job, run on the job's thread: the studio processing. It
// answers the job's outcome; the thread then settles the job and publishes.
using Processing = std::function<core::Result<job::StudioOutcome>(const std::shared_ptr<Core>& core, job::Work& work)>;

// One loudness measure of the processed programme for the badge.
class Measure {
 public:
  Measure(core::RequestId request, std::uint64_t revision, core::Destination destination)
      : request_(request), revision_(revision), destination_(destination) {}

  const core::RequestId& request() const { return request_; }
  std::uint64_t revision() const { return revision_; }
  const core::Destination& destination() const { return destination_; }

  // A newer revision or measure took its place; it will never be measured.
  void supersede() { superseded_.store(true); }
  bool is_superseded() const { return superseded_.load(); }
  void cancel() { cancelled_.store(true); }
  bool is_cancelled() const { return cancelled_.load(); }

 private:
  core::RequestId request_;
  std::uint64_t revision_;
  core::Destination destination_;
  std::atomic<bool> superseded_{false};
  std::atomic<bool> cancelled_{false};
};

class Runtime {
 public:
  // The runtime of the package at `package`, whose processed caches lie in its
  // cache folder and are retired through that folder's registry of readers.
  // Jobs run the default processing until set_processing().
  explicit Runtime(const std::filesystem::path& package);
  // `retirement` deletes the files of processed caches the store takes out of use.
  explicit Runtime(std::shared_ptr<CacheRetirement> retirement);

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Serialises apply and retirement.
  std::mutex& apply_lock() { return apply_lock_; }

  // ---- Applied requests (in memory only) ----
  struct Applied {
    core::StudioSettings switches;
    std::shared_ptr<job::Work> job;
  };
  std::optional<Applied> applied(const core::RequestId& request) const;
  void remember(const core::RequestId& request, Applied applied);

  // ---- The current job ----
  std::shared_ptr<job::Work> current() const;
  // Makes `work` current; the previous job is no longer current (it is not cancelled here).
  void make_current(std::shared_ptr<job::Work> work);
  // Empties the slot, handing back what it held.
  std::shared_ptr<job::Work> take_current();
  // The generation the next job gets: one more than the last one given.
  std::uint64_t next_generation();

  // The processing of jobs started from now on.
  void set_processing(Processing processing);
  Processing processing() const;
  CacheRetirement& retirement() { return *retirement_; }
  // The registry of the readers of the package's processed caches: every reader
  // (a processed track loaded into the transport, a render, the level analysis)
  // holds a user from it. Absent for a runtime made with a retirement of its own.
  const std::optional<dravenil::studio::CacheUsers>& cache_users() const { return users_; }

  // Writes the live job state into a snapshot's studio block.
  void fill(core::StudioSnapshot& studio) const;

  // The live studio's loudness readings, kept for the session's whole life.
  live::Memory& level_memory() { return level_memory_; }

  // ---- The loudness badge ----
  // Enters a measure for the request, or answers the one already entered under it
  // (RequestIdReused when its revision or destination differ). A measure of the
  // current revision replaces the one in progress, which is superseded; one of
  // any other revision is superseded at once. UnknownSession once stopped.
  core::Result<std::shared_ptr<Measure>> measure(const core::RequestId& request, std::uint64_t revision,
                                                 const core::Destination& destination);
  // The revision of the programme the badge measures.
  void observe_revision(std::uint64_t revision);
  std::shared_ptr<Measure> measure_in_progress() const;
  void stop_badge();
  bool badge_stopped() const;

 private:
  mutable std::mutex processing_mutex_;
  Processing processing_;
  std::shared_ptr<CacheRetirement> retirement_;
  std::optional<dravenil::studio::CacheUsers> users_;
  live::Memory level_memory_;

  std::mutex apply_lock_;

  mutable std::mutex table_mutex_;
  std::map<core::RequestId, Applied> table_;

  mutable std::mutex slot_mutex_;
  std::shared_ptr<job::Work> current_;
  std::uint64_t generation_ = 0;

  mutable std::mutex badge_mutex_;
  bool badge_stopped_ = false;
  std::map<core::RequestId, std::shared_ptr<Measure>> measures_;
  std::uint64_t revision_ = 0;
  std::shared_ptr<Measure> in_progress_;
};

}  // namespace dravenil::session::processing
