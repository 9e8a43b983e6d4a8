#pragma once

// The job registry of an open session: every background job of the project
// (imports, cache and transcript rebuilds, studio runs, transcription, exports)
// runs on a thread of its own under it, so that close can cancel them all,
// refuse new ones, and join their threads before the database is closed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dravenil-core/engine_error.h"

namespace dravenil::audio {
class BuildControl;
}

namespace dravenil::session::jobs {

// The count of running job threads, with a condition variable woken whenever
// it goes down.
struct Tally {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t running = 0;
};

// Held by a job thread for its whole run. Letting go lowers the count (never
// below zero) and wakes every waiter, whether the job returned or failed.
class Running {
 public:
  explicit Running(std::shared_ptr<Tally> tally);
  Running(Running&&) noexcept = default;
  Running& operator=(Running&&) = delete;
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running();

 private:
  std::shared_ptr<Tally> tally_;
};

// The join handle of one job thread.
class Joined {
 public:
  Joined(std::thread thread, std::shared_ptr<std::atomic<bool>> ended)
      : thread_(std::move(thread)), ended_(std::move(ended)) {}
  Joined(const Joined&) = delete;
  Joined& operator=(const Joined&) = delete;
  // A handle nobody joined is joined here, except on its own thread (a job that
  // held the last reference to its session), which is let run to its end.
  ~Joined();

  // Waits for the thread; a handle already joined returns at once.
  void join();
  // True once the thread has ended or its handle was joined.
  bool finished();

 private:
  std::mutex mutex_;
  std::optional<std::thread> thread_;
  std::shared_ptr<std::atomic<bool>> ended_;
};

class Jobs {
 public:
  using Work = std::move_only_function<void()>;

  Jobs() : tally_(std::make_shared<Tally>()) {}
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  // Adds a job's cancellation control, first dropping controls that nobody but
  // the registry holds any more. Once the registry is shutting down the new
  // control is cancelled at once. (`register` is a reserved word.)
  void register_control(std::shared_ptr<audio::BuildControl> control);

  // Marks the registry as shutting down, then cancels every registered control.
  void cancel_all();

  // Takes the list of job threads out of the registry and joins them in start order.
  void join_all();

  // Blocks until no job thread runs.
  void wait_idle();

  // Starts a named job thread counted in the running tally. Refuses with
  // Cancelled once the registry is shutting down; a thread the system will not
  // start gives IoError with an empty path. An exception escaping `work` ends
  // the thread quietly; the count still goes down.
  core::Result<void> spawn(std::string name, Work work);
  // As spawn, and also hands back the thread's join handle.
  core::Result<std::shared_ptr<Joined>> spawn_joinable(std::string name, Work work);

  bool shutting_down() const { return shutting_down_.load(); }
  std::uint64_t running() const;

 private:
  std::shared_ptr<Tally> tally_;
  std::mutex controls_mutex_;
  std::vector<std::shared_ptr<audio::BuildControl>> controls_;
  std::mutex joined_mutex_;
  std::vector<std::shared_ptr<Joined>> joined_;
  std::atomic<bool> shutting_down_{false};
};

}  // namespace dravenil::session::jobs
