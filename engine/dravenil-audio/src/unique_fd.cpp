#include "dravenil-audio/unique_fd.h"

#include <unistd.h>

namespace dravenil::audio {

int UniqueFd::reset() {
  if (fd_ < 0) return 0;
  // Linux closes the descriptor even when close reports EINTR; never retry.
  const int r = ::close(fd_);
  fd_ = -1;
  return r;
}

}  // namespace dravenil::audio
