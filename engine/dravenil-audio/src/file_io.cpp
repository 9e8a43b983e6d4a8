#include "file_io.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dravenil-audio/arriving_file.h"

namespace dravenil::audio::detail {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

std::expected<UniqueFd, std::error_code> open_read(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  return UniqueFd(fd);
}

std::expected<std::uint64_t, std::error_code> file_size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(last_error());
  return static_cast<std::uint64_t>(st.st_size);
}

std::expected<bool, std::error_code> read_exact_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out,
                                                   const ArrivingFile* arriving) {
  if (arriving && !arriving->wait_for(offset + out.size())) {
    return std::unexpected(std::make_error_code(std::errc::operation_canceled));
  }
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::error_code sync_fd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

}  // namespace dravenil::audio::detail
