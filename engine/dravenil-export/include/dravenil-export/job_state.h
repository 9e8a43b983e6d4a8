#pragma once

// The result of one export job, shared by its thread, its registry entry and
// every handle the interface gave out. It moves once, from running to settled:
// the first settle wins and every later one is released, and every settle
// wakes all waiters. wait() and outcome() copy the stored outcome and leave it
// in place, so any number of threads may read it any number of times.
//
// A job body holds an Unsettled guard for its whole run: whichever way the body
// ends, a state it did not settle is settled with RenderFailed, so a caller
// waiting on the job is always answered.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "dravenil-audio/build_control.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::exporting {

template <class T>
class JobState {
 public:
  using Outcome = core::Result<T>;

  JobState() : control_(std::make_shared<audio::BuildControl>()) {}
  JobState(const JobState&) = delete;
  JobState& operator=(const JobState&) = delete;

  // The cancel flag the handle's cancel sets; the session's job list holds a share.
  const std::shared_ptr<audio::BuildControl>& control() const { return control_; }

  void settle(Outcome result) {
    std::optional<Outcome> late;
    {
      std::lock_guard lock(mutex_);
      if (outcome_) {
        late.emplace(std::move(result));
      } else {
        outcome_.emplace(std::move(result));
      }
      settled_.notify_all();
    }
    // `late` goes here, outside the lock: a result may own heavy state.
  }

  // Blocks, without a time-out, until the job is settled.
  Outcome wait() const {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [this] { return outcome_.has_value(); });
    return *outcome_;
  }

  // Nothing while the job runs; never blocks on the job.
  std::optional<Outcome> outcome() const {
    std::lock_guard lock(mutex_);
    return outcome_;
  }

  // From 0 to 1; raised only by the job body, read without locking.
  float progress() const { return progress_.load(std::memory_order_relaxed); }
  void set_progress(float fraction) { progress_.store(fraction, std::memory_order_relaxed); }

 private:
  std::shared_ptr<audio::BuildControl> control_;
  mutable std::mutex mutex_;
  mutable std::condition_variable settled_;
  std::optional<Outcome> outcome_;
  std::atomic<float> progress_{0.0f};
};

inline constexpr const char* kRenderStoppedUnexpectedly = "the render job stopped unexpectedly";

template <class T>
class Unsettled {
 public:
  explicit Unsettled(std::shared_ptr<JobState<T>> state) : state_(std::move(state)) {}
  Unsettled(const Unsettled&) = delete;
  Unsettled& operator=(const Unsettled&) = delete;
  ~Unsettled() {
    if (state_) state_->settle(std::unexpected(core::EngineError::RenderFailed{kRenderStoppedUnexpectedly}));
  }

  JobState<T>& state() const { return *state_; }

 private:
  std::shared_ptr<JobState<T>> state_;
};

}  // namespace dravenil::exporting
