#include "file_steps.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravenil::session::recording::files {

std::error_code last_error() { return {errno, std::generic_category()}; }

std::expected<audio::UniqueFd, std::error_code> open_read(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  return audio::UniqueFd(fd);
}

std::expected<audio::UniqueFd, std::error_code> create_exclusive(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_error());
  return audio::UniqueFd(fd);
}

std::expected<std::uint64_t, std::error_code> size_of(int fd) {
  struct stat facts {};
  if (::fstat(fd, &facts) != 0) return std::unexpected(last_error());
  return static_cast<std::uint64_t>(facts.st_size);
}

std::expected<std::size_t, std::error_code> read_some(int fd, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (put == 0) return std::make_error_code(std::errc::no_space_on_device);
    done += static_cast<std::size_t>(put);
  }
  return {};
}

std::error_code sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

}  // namespace dravenil::session::recording::files
