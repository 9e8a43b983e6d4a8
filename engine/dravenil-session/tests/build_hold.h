#pragma once

// Holds one kind of background job at the session's build gate, so that a test
// acts while that job is known to be under way, at a known point, and lets it
// go on when the test says so. Every pass of the named job waits until
// release(); passes of other jobs go through.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "session/core.h"

namespace dravenil::session::testing {

class BuildHold {
 public:
  BuildHold(Core& core, std::string job) : core_(core), state_(std::make_shared<State>()) {
    // The gate keeps the state alive: a job may still be waking from it when
    // the hold is gone.
    core_.set_build_gate([state = state_, job = std::move(job)](std::string_view at) {
      if (at != job) return;
      std::unique_lock lock(state->mutex);
      ++state->arrived;
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return state->released; });
    });
  }
  BuildHold(const BuildHold&) = delete;
  BuildHold& operator=(const BuildHold&) = delete;
  ~BuildHold() {
    release();
    core_.set_build_gate(nullptr);
  }

  // Blocks until the job has reached the gate `passes` times in all.
  void wait_arrived(int passes = 1) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->arrived >= passes; });
  }

  // Lets every held pass go on, and every later one through.
  void release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    bool released = false;
  };

  Core& core_;
  std::shared_ptr<State> state_;
};

}  // namespace dravenil::session::testing
