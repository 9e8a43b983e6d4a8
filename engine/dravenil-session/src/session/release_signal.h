#pragma once

// Signalled once an instance of a project has finished closing, so that an
// open of the same package waiting for it may go on.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dravenil::session {

class ReleaseSignal {
 public:
  // Sets the flag (never cleared again) and wakes every waiter.
  void release();
  bool released() const;
  // Waits until released or until the deadline; true when released.
  bool wait_until(std::chrono::steady_clock::time_point deadline) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool released_ = false;
};

}  // namespace dravenil::session
