#pragma once

// The cache folder of a project package and the names of every per-track
// cache file in it.
//
// Every name is built from a typed track id (and content hash), whose text
// forms hold only hexadecimal digits and hyphens, so no name can leave the
// folder whatever the id's origin.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::audio {

// The kind of a per-track cache file, in this order.
enum class CacheFile { SampleFile, PeakPyramid, SidecarFile };

// "f32", "pyr" or "json".
std::string_view extension(CacheFile file);
// "sample file", "peak pyramid" or "sidecar": how the file is named in messages.
std::string_view display_text(CacheFile file);

// The five bytes every temporary file name in the folder starts with, and
// nothing else does.
inline constexpr std::string_view temp_prefix = ".tmp-";

class CacheDir {
 public:
  explicit CacheDir(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The "cache.nosync" folder inside a project package.
  static CacheDir in_bundle(const std::filesystem::path& package);

  const std::filesystem::path& folder() const { return folder_; }

  // <track>.<extension>
  std::filesystem::path path(const core::TrackId& track, CacheFile file) const;
  // .tmp-<track>.<extension>
  std::filesystem::path temp_path(const core::TrackId& track, CacheFile file) const;
  // .tmp-<key>.<extension>: a file of a build staged before its track is known
  // (see stage_entry); the track's own temporary files are those of its id.
  std::filesystem::path staged_path(const core::Uuid& key, CacheFile file) const;
  // <track>.<hash>.f32 and <track>.<hash>.pyr: the studio's processed variants.
  std::filesystem::path processed_path(const core::TrackId& track, const core::ContentHash& hash) const;
  std::filesystem::path processed_pyramid_path(const core::TrackId& track, const core::ContentHash& hash) const;

  // Removes the track's temporary and final files, in the order .tmp f32, f32,
  // .tmp pyr, pyr, .tmp json, json. Missing files are skipped; the first other
  // failure stops the removal (later files stay). Processed files are untouched.
  core::Result<void> remove_entry(const core::TrackId& track) const;

  // Removes every regular file whose name starts with ".tmp-" and gives how many
  // were removed. A missing folder gives 0; directories and links are left alone.
  core::Result<std::uint64_t> remove_temp_files() const;

 private:
  std::filesystem::path folder_;
};

namespace dir {

// IoError with the path as given and the failure's own text.
core::EngineError io_failure(const std::filesystem::path& path, const std::error_code& error);

// Removes one file; a file that does not exist counts as removed.
core::Result<void> remove_if_present(const std::filesystem::path& path);

}  // namespace dir

}  // namespace dravenil::audio
