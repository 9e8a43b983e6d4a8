#include "media/copy.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "bundle/files.h"
#include "bundle/io_error.h"
#include "dravenil-audio/unique_fd.h"
#include "media/hash_pipe.h"

namespace dravenil::session::media {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

core::EngineError write_failure(const std::filesystem::path& path, const std::error_code& error, std::uint64_t needed) {
  if (error.value() == ENOSPC || error.value() == EDQUOT) {
    return core::EngineError::InsufficientDiskSpace{needed, 0};
  }
  return bundle::io_error(path, error);
}

// Reads up to a chunk, retrying interrupted reads.
std::expected<std::size_t, std::error_code> read_chunk(int fd, std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::unexpected(last_error());
  }
}

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return {};
}

core::Result<core::ContentHash> copy_open(const std::filesystem::path& temp, const std::filesystem::path& source,
                                          const audio::BuildControl& control, std::uint64_t needed) {
  audio::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return std::unexpected(bundle::io_error(source, last_error()));
  audio::UniqueFd out(::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!out) return std::unexpected(bundle::io_error(temp, last_error()));

  // Where the volume can share the source's blocks, the copy costs no data
  // writes; the bytes are then read back from the clone, so the hash is that
  // of exactly what the package holds. Elsewhere every chunk read from the
  // source is hashed and written.
  const bool cloned = ::ioctl(out.get(), FICLONE, in.get()) == 0;
  const int reader = cloned ? out.get() : in.get();
  const std::filesystem::path& read_path = cloned ? temp : source;
  ::posix_fadvise(reader, 0, 0, POSIX_FADV_SEQUENTIAL);

  // The hash runs on its own thread, a few chunks behind the copy.
  HashPipe hashing(copy_chunk_bytes, copy_hash_slots);
  std::uint64_t written = 0;
  std::uint64_t flushing = 0;
  for (;;) {
    const std::span<std::uint8_t> buffer = hashing.take();
    auto got = read_chunk(reader, buffer);
    if (!got) return std::unexpected(bundle::io_error(read_path, got.error()));
    if (*got == 0) break;
    const std::span<const std::uint8_t> chunk(buffer.data(), *got);
    hashing.hand(chunk);
    if (!cloned) {
      if (auto error = write_all(out.get(), chunk)) {
        return std::unexpected(write_failure(temp, error, needed));
      }
      written += chunk.size();
      // Start the device writes of what was copied so far, so that the final
      // sync finds little left to do; only a hint, the final sync reports any
      // failure.
      if (written - flushing >= copy_writeback_bytes) {
        (void)::sync_file_range(out.get(), static_cast<off_t>(flushing), static_cast<off_t>(written - flushing),
                                SYNC_FILE_RANGE_WRITE);
        flushing = written;
      }
    }
    if (control.is_cancelled()) return std::unexpected(core::EngineError::Cancelled{});
  }
  if (::fsync(out.get()) != 0) return std::unexpected(write_failure(temp, last_error(), needed));
  if (out.reset() != 0) {
    return std::unexpected(write_failure(temp, last_error(), needed));
  }
  return hashing.finish();
}

}  // namespace

core::Result<core::ContentHash> copy_hashing(const std::filesystem::path& temp, const std::filesystem::path& source,
                                             const audio::BuildControl& control, std::uint64_t needed) {
  auto hash = copy_open(temp, source, control, needed);
  // Both files are closed by now; a removal that fails leaves a stale copy
  // that the next open of the project sweeps away.
  if (!hash) (void)bundle::remove_file(temp);
  return hash;
}

}  // namespace dravenil::session::media
