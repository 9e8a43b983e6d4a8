#include "session/bundle.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bundle/files.h"
#include "bundle/io_error.h"
#include "dravenil-core/try.h"

namespace dravenil::session {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

core::EngineError io_failure(const std::filesystem::path& path, std::string reason) {
  return core::EngineError::IoError{path.string(), std::move(reason)};
}

core::Result<void> make_dir(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return std::unexpected(bundle::io_error(path, last_error()));
  return {};
}

core::Result<void> make_lock_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(bundle::io_error(path, last_error()));
  ::close(fd);
  return {};
}

core::Result<void> populate(const Bundle& bundle) {
  DRAVENIL_TRY(make_dir(bundle.media_dir()));
  DRAVENIL_TRY(make_dir(bundle.cache_dir()));
  DRAVENIL_TRY(make_lock_file(bundle.lock_file()));
  DRAVENIL_TRY(bundle::sync_dir(bundle.path()));
  const auto parent = bundle.path().parent_path();
  if (parent.empty()) return std::unexpected(io_failure(bundle.path(), "session bundle has no parent directory"));
  return bundle::sync_dir(parent);
}

}  // namespace

core::Result<std::filesystem::path> Bundle::media(std::string_view file_name) const {
  const std::filesystem::path name(file_name);
  const bool one_name = !file_name.empty() && file_name != "." && file_name != ".." &&
                        file_name.find('/') == std::string_view::npos && file_name.find('\0') == std::string_view::npos;
  if (!one_name) {
    return std::unexpected(io_failure(media_dir() / name, "media file name leaves the media folder"));
  }
  return media_dir() / name;
}

std::filesystem::path Bundle::media_temp(const core::Uuid& id) const {
  return media_dir() / (".tmp-" + id.to_string());
}

core::Result<void> Bundle::ensure_dirs() const {
  for (const auto& dir : {media_dir(), cache_dir()}) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(bundle::io_error(dir, ec));
  }
  return {};
}

core::Result<std::uint64_t> Bundle::remove_media_temps() const {
  const auto dir = media_dir();
  std::error_code ec;
  std::filesystem::directory_iterator entries(dir, ec);
  if (ec) return std::unexpected(bundle::io_error(dir, ec));
  std::uint64_t removed = 0;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(bundle::io_error(dir, ec));
    const std::string name = it->path().filename().string();
    if (name.size() <= 4 || !name.starts_with(".tmp-")) continue;
    std::error_code type_error;
    // A link is not followed: only a file of our own is an import copy.
    const auto type = it->symlink_status(type_error).type();
    if (type_error || type != std::filesystem::file_type::regular) continue;
    DRAVENIL_TRY(bundle::remove_file(it->path()));
    ++removed;
  }
  if (ec) return std::unexpected(bundle::io_error(dir, ec));
  return removed;
}

core::Result<void> Bundle::create() const {
  if (::mkdir(path_.c_str(), 0777) != 0) {
    if (errno == EEXIST) {
      return std::unexpected(io_failure(path_, "a file or session bundle already exists at this path"));
    }
    return std::unexpected(bundle::io_error(path_, last_error()));
  }
  auto populated = populate(*this);
  if (!populated) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  return populated;
}

}  // namespace dravenil::session
