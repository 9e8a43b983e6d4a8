#include "media/copy.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bundle/files.h"
#include "bundle/io_error.h"
#include "dravenil-audio/arriving_file.h"
#include "dravenil-audio/ring_pipe.h"
#include "dravenil-audio/unique_fd.h"
#include "dravenil-audio/write_back.h"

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
                                          const audio::BuildControl& control, std::uint64_t needed,
                                          audio::ArrivingFile* arriving) {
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
  if (arriving) {
    // A clone holds every byte at once.
    struct stat st {};
    if (cloned && ::fstat(out.get(), &st) == 0) {
      arriving->complete(static_cast<std::uint64_t>(st.st_size));
    } else {
      arriving->begun();
    }
  }

  // The hash runs on its own thread, a few chunks behind the copy.
  core::ContentHasher hasher;
  audio::RingPipe<std::uint8_t> hashing(
      [&](std::span<const std::uint8_t> chunk) -> core::Result<void> {
        hasher.update(chunk);
        return {};
      },
      copy_hash_slots, copy_chunk_bytes, "dravenil-hash");
  audio::WriteBack write_back;
  std::uint64_t written = 0;
  for (;;) {
    // The hasher never fails, so neither does taking a buffer.
    const std::span<std::uint8_t> buffer = *hashing.take();
    auto got = read_chunk(reader, buffer);
    if (!got) return std::unexpected(bundle::io_error(read_path, got.error()));
    if (*got == 0) break;
    const std::span<const std::uint8_t> chunk(buffer.data(), *got);
    hashing.hand(chunk.size());
    if (!cloned) {
      if (auto error = write_all(out.get(), chunk)) {
        return std::unexpected(write_failure(temp, error, needed));
      }
      written += chunk.size();
      if (arriving) arriving->arrived(written);
      write_back.wrote(out.get(), chunk.size());
    }
    if (control.is_cancelled()) return std::unexpected(core::EngineError::Cancelled{});
  }
  // Readers of the copy need not wait for the sync.
  if (arriving && !cloned) arriving->complete(written);
  if (::fsync(out.get()) != 0) return std::unexpected(write_failure(temp, last_error(), needed));
  if (out.reset() != 0) {
    return std::unexpected(write_failure(temp, last_error(), needed));
  }
  if (auto finished = hashing.finish(); !finished) return std::unexpected(std::move(finished.error()));
  return hasher.finish();
}

}  // namespace

core::Result<core::ContentHash> copy_hashing(const std::filesystem::path& temp, const std::filesystem::path& source,
                                             const audio::BuildControl& control, std::uint64_t needed,
                                             audio::ArrivingFile* arriving) {
  auto hash = copy_open(temp, source, control, needed, arriving);
  // Both files are closed by now; a removal that fails leaves a stale copy
  // that the next open of the project sweeps away.
  if (!hash) (void)bundle::remove_file(temp);
  return hash;
}

}  // namespace dravenil::session::media
