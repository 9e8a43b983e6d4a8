#include "session/release_signal.h"

namespace dravenil::session {

void ReleaseSignal::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

bool ReleaseSignal::released() const {
  std::lock_guard lock(mutex_);
  return released_;
}

bool ReleaseSignal::wait_until(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, deadline, [&] { return released_; });
}

}  // namespace dravenil::session
