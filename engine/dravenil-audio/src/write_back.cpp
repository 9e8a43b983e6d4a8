#include "dravenil-audio/write_back.h"

#include <fcntl.h>

namespace dravenil::audio {

void WriteBack::wrote(int fd, std::uint64_t bytes) {
  written_ += bytes;
  if (written_ - started_to_ < every_bytes) return;
  (void)::sync_file_range(fd, static_cast<off_t>(started_to_), static_cast<off_t>(written_ - started_to_),
                          SYNC_FILE_RANGE_WRITE);
  started_to_ = written_;
}

}  // namespace dravenil::audio
