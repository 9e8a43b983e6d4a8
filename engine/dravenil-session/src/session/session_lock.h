#pragma once

// The advisory lock that keeps a project package open in one process only: an
// exclusive flock on "session.lock", held exactly as long as its descriptor is
// open. It dies with its process, so a crash never leaves a package locked.

#include <filesystem>

#include "dravenil-audio/unique_fd.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::session {

class SessionLock {
 public:
  // Opens (creating it if missing) and locks without waiting. SessionLocked when
  // another process, or another open descriptor of this one, holds the lock.
  static core::Result<SessionLock> acquire(const std::filesystem::path& lock_file);

  SessionLock(SessionLock&&) noexcept = default;
  SessionLock& operator=(SessionLock&&) noexcept = default;

  // Releases the lock now (closing the descriptor).
  void release() { fd_.reset(); }
  bool held() const { return static_cast<bool>(fd_); }

 private:
  explicit SessionLock(audio::UniqueFd fd) : fd_(std::move(fd)) {}
  audio::UniqueFd fd_;
};

}  // namespace dravenil::session
