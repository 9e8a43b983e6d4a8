#include "copy.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravenil::intelligence::models::copy {

using core::ModelInvalidCode;

namespace {

constexpr std::size_t block_bytes = 1048576;

std::unexpected<std::variant<ModelInvalidCode, IoFailure>> io_failure(int error, const std::filesystem::path& path) {
  return std::unexpected(std::variant<ModelInvalidCode, IoFailure>(IoFailure{error, path.string()}));
}
std::unexpected<std::variant<ModelInvalidCode, IoFailure>> refused(ModelInvalidCode code) {
  return std::unexpected(std::variant<ModelInvalidCode, IoFailure>(code));
}

// The platform's file copy: a clone where the file system shares extents,
// else an in-kernel copy. Gives 0 or an errno; `wrote` says whether any byte
// reached the destination.
int platform_copy(int source, int destination, std::uint64_t size, bool& wrote) {
  wrote = false;
  if (ioctl(destination, FICLONE, source) == 0) {
    wrote = size > 0;
    return 0;
  }
  loff_t in = 0;
  for (;;) {
    const ssize_t n = copy_file_range(source, &in, destination, nullptr, block_bytes * 64, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    wrote = true;
  }
}

}  // namespace

std::expected<audio::UniqueFd, ModelInvalidCode> open_regular(const std::filesystem::path& path) {
  audio::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::unexpected(errno == ELOOP ? ModelInvalidCode::not_regular_file : ModelInvalidCode::unreadable);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return std::unexpected(ModelInvalidCode::unreadable);
  if (!S_ISREG(st.st_mode)) return std::unexpected(ModelInvalidCode::not_regular_file);
  return fd;
}

CopyOutcome copy_in_blocks(int source, const std::filesystem::path& destination, const CopyProgress& progress) {
  audio::UniqueFd out(::open(destination.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!out) return io_failure(errno, destination);
  std::vector<char> buffer(block_bytes, 0);
  for (;;) {
    const ssize_t n = ::read(source, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return refused(ModelInvalidCode::unreadable);
    }
    if (n == 0) break;
    for (ssize_t written = 0; written < n;) {
      const ssize_t w = ::write(out.get(), buffer.data() + written, static_cast<std::size_t>(n - written));
      if (w < 0) {
        if (errno == EINTR) continue;
        return io_failure(errno, destination);
      }
      written += w;
    }
    if (progress) progress(static_cast<std::uint64_t>(n));
  }
  if (out.reset() != 0) return io_failure(errno, destination);
  return {};
}

CopyOutcome copy_listed(int source, const std::filesystem::path& destination, const CopyProgress& progress) {
  struct stat from {};
  if (fstat(source, &from) != 0) return refused(ModelInvalidCode::unreadable);
  const std::filesystem::path parent = destination.has_parent_path() ? destination.parent_path() : destination;
  struct stat folder {};
  if (::stat(parent.c_str(), &folder) != 0) return io_failure(errno, parent);
  if (from.st_dev != folder.st_dev) return copy_in_blocks(source, destination, progress);

  audio::UniqueFd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!out) return io_failure(errno, destination);
  bool wrote = false;
  const int error = platform_copy(source, out.get(), static_cast<std::uint64_t>(from.st_size), wrote);
  if (error == 0) {
    if (out.reset() != 0) return io_failure(errno, destination);
    if (progress) progress(static_cast<std::uint64_t>(from.st_size));
    return {};
  }
  // Nothing was copied (the file system offers neither path): start over in
  // blocks; a copy that failed half-way is a real failure.
  if (wrote) return io_failure(error, destination);
  out.reset();
  ::unlink(destination.c_str());
  if (lseek(source, 0, SEEK_SET) != 0) return refused(ModelInvalidCode::unreadable);
  return copy_in_blocks(source, destination, progress);
}

}  // namespace dravenil::intelligence::models::copy
