#include "dravenil-audio/cache_dir.h"
#include "dravenil-core/try.h"

#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

namespace dravenil::audio {

namespace fs = std::filesystem;
using core::EngineError;

std::string_view extension(CacheFile file) {
  switch (file) {
    case CacheFile::SampleFile:
      return "f32";
    case CacheFile::PeakPyramid:
      return "pyr";
    case CacheFile::SidecarFile:
      return "json";
  }
  return {};
}

std::string_view display_text(CacheFile file) {
  switch (file) {
    case CacheFile::SampleFile:
      return "sample file";
    case CacheFile::PeakPyramid:
      return "peak pyramid";
    case CacheFile::SidecarFile:
      return "sidecar";
  }
  return {};
}

CacheDir CacheDir::in_bundle(const fs::path& package) { return CacheDir(package / "cache.nosync"); }

fs::path CacheDir::path(const core::TrackId& track, CacheFile file) const {
  std::string name = track.to_string();
  name += '.';
  name += extension(file);
  return folder_ / name;
}

fs::path CacheDir::temp_path(const core::TrackId& track, CacheFile file) const {
  return staged_path(track.uuid(), file);
}

fs::path CacheDir::staged_path(const core::Uuid& key, CacheFile file) const {
  std::string name(temp_prefix);
  name += key.to_string();
  name += '.';
  name += extension(file);
  return folder_ / name;
}

fs::path CacheDir::processed_path(const core::TrackId& track, const core::ContentHash& hash) const {
  return folder_ / (track.to_string() + '.' + hash.to_string() + ".f32");
}

fs::path CacheDir::processed_pyramid_path(const core::TrackId& track, const core::ContentHash& hash) const {
  return folder_ / (track.to_string() + '.' + hash.to_string() + ".pyr");
}

core::Result<void> CacheDir::remove_entry(const core::TrackId& track) const {
  const std::array<fs::path, 6> order{
      temp_path(track, CacheFile::SampleFile),  path(track, CacheFile::SampleFile),
      temp_path(track, CacheFile::PeakPyramid), path(track, CacheFile::PeakPyramid),
      temp_path(track, CacheFile::SidecarFile), path(track, CacheFile::SidecarFile),
  };
  for (const fs::path& file : order) {
    if (auto removed = dir::remove_if_present(file); !removed) return removed;
  }
  return {};
}

core::Result<std::uint64_t> CacheDir::remove_temp_files() const {
  std::error_code ec;
  fs::directory_iterator it(folder_, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return 0;
    return std::unexpected(dir::io_failure(folder_, ec));
  }
  std::uint64_t removed = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(dir::io_failure(folder_, ec));
    // Names are compared as the bytes the file system holds.
    const std::string name = it->path().filename().native();
    const bool temporary = name.size() > 4 && name.compare(0, temp_prefix.size(), temp_prefix) == 0;
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return std::unexpected(dir::io_failure(it->path(), ec));
    if (temporary && fs::is_regular_file(status)) {
      DRAVENIL_TRY(dir::remove_if_present(it->path()));
      ++removed;
    }
  }
  if (ec) return std::unexpected(dir::io_failure(folder_, ec));
  return removed;
}

namespace dir {

EngineError io_failure(const fs::path& path, const std::error_code& error) {
  return EngineError::IoError{path.string(), error.message()};
}

core::Result<void> remove_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(io_failure(path, std::error_code(errno, std::generic_category())));
}

}  // namespace dir

}  // namespace dravenil::audio
