#include "durable_file.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "dravenil-audio/cache_dir.h"
#include "file_io.h"

namespace dravenil::audio::detail {

std::expected<DurableFile, std::error_code> DurableFile::create(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_error());
  return DurableFile(UniqueFd(fd));
}

std::error_code DurableFile::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    write_back_.wrote(fd_.get(), static_cast<std::uint64_t>(n));
  }
  return {};
}

std::expected<void, std::error_code> DurableFile::write(std::span<const std::uint8_t> bytes) {
  if (buffer_.size() + bytes.size() <= buffer_size) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return {};
  }
  // Slow path: empty the buffer, then write large pieces straight through.
  if (auto e = write_all(buffer_)) return std::unexpected(e);
  buffer_.clear();
  if (bytes.size() >= buffer_size) {
    if (auto e = write_all(bytes)) return std::unexpected(e);
  } else {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  }
  return {};
}

std::error_code DurableFile::finish() {
  if (auto e = write_all(buffer_)) return e;
  buffer_.clear();
  if (auto e = sync_fd(fd_.get())) return e;
  if (fd_.reset() != 0) return last_error();
  return {};
}

std::error_code sync_dir(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  UniqueFd owned(fd);
  if (auto e = sync_fd(fd)) return e;
  if (owned.reset() != 0) return last_error();
  return {};
}

core::EngineError write_failure(const std::filesystem::path& path, const std::error_code& error, std::uint64_t needed) {
  // A full quota is a full volume to this user.
  const bool quota = error.category() == std::generic_category() && error.value() == EDQUOT;
  if (error == std::errc::no_space_on_device || quota) {
    return core::EngineError::InsufficientDiskSpace{needed, 0};
  }
  return dir::io_failure(path, error);
}

}  // namespace dravenil::audio::detail
