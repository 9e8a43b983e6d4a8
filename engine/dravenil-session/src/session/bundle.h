#pragma once

// The layout of a project package, relative to its folder:
//   session.lock    the lock file (an empty regular file)
//   session.sqlite  the project database
//   media/          imported media; ".tmp-<id>" files are import copies in progress
//   media/recordings/<recording id>/  the recorded sources of takes
//   cache.nosync/   decoded audio caches and studio caches

#include <cstdint>
#include <filesystem>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/uuid.h"

namespace dravenil::session {

class Bundle {
 public:
  static Bundle at(std::filesystem::path package) { return Bundle(std::move(package)); }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path lock_file() const { return path_ / "session.lock"; }
  std::filesystem::path database() const { return path_ / "session.sqlite"; }
  std::filesystem::path media_dir() const { return path_ / "media"; }
  std::filesystem::path cache_dir() const { return path_ / "cache.nosync"; }

  // A file inside media/. The name must be one file name: anything that would
  // reach outside the folder (a separator, ".", "..", empty) gives IoError.
  core::Result<std::filesystem::path> media(std::string_view file_name) const;
  // media/.tmp-<id>, the copy of an import in progress.
  std::filesystem::path media_temp(const core::Uuid& id) const;

  // Makes media/ and cache.nosync/ when missing.
  core::Result<void> ensure_dirs() const;

  // Removes the regular files of media/ named ".tmp-" and more; gives the count.
  core::Result<std::uint64_t> remove_media_temps() const;

  // Makes a new package: the folder (its parent must exist, nothing may be at the
  // path), media/, cache.nosync/ and an empty session.lock, then syncs the folder
  // and its parent. A failure after the folder was made removes it again.
  core::Result<void> create() const;

 private:
  explicit Bundle(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace dravenil::session
