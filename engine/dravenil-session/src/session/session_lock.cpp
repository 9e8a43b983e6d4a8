#include "session/session_lock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>

#include "bundle/io_error.h"

namespace dravenil::session {

core::Result<SessionLock> SessionLock::acquire(const std::filesystem::path& lock_file) {
  audio::UniqueFd fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!fd) return std::unexpected(bundle::io_error(lock_file, {errno, std::generic_category()}));
  int locked;
  do {
    locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    if (errno == EWOULDBLOCK) return std::unexpected(core::EngineError::SessionLocked{});
    return std::unexpected(bundle::io_error(lock_file, {errno, std::generic_category()}));
  }
  return SessionLock(std::move(fd));
}

}  // namespace dravenil::session
