#include "bundle/files.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bundle/io_error.h"

namespace dravenil::session::bundle {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

core::Result<void> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(io_error(path, last_error()));
}

core::Result<void> require_present(const std::filesystem::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return std::unexpected(io_error(path, last_error()));
  return {};
}

core::Result<void> sync_dir(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_error(folder, last_error()));
  const int synced = ::fsync(fd);
  const auto error = last_error();
  ::close(fd);
  if (synced != 0) return std::unexpected(io_error(folder, error));
  return {};
}

core::Result<void> rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(io_error(to, last_error()));
  auto parent = to.parent_path();
  if (parent.empty()) parent = ".";
  return sync_dir(parent);
}

core::Result<std::filesystem::path> confined(const std::filesystem::path& folder,
                                             const std::filesystem::path& relative) {
  bool escapes = relative.empty() || relative.has_root_path();
  for (const auto& part : relative) escapes = escapes || part == "..";
  if (escapes) {
    return std::unexpected(
        core::EngineError::IoError{(folder / relative).string(), "the name leaves its folder " + folder.string()});
  }
  return folder / relative;
}

}  // namespace dravenil::session::bundle
