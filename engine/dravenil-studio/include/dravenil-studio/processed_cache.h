#pragma once

// Checks of a processed cache's files before they are trusted, and the clearing
// of the work folders that interrupted cache writers leave behind.
//
// A processed cache is "<track>.<key>.f32" (mono float samples), its sidecar
// "<track>.<key>.json" and optionally "<track>.<key>.pyr"; writers work in
// "tmp/<key>/" of the cache folder and move their files into place only when
// complete.

#include <expected>
#include <filesystem>

#include "dravenil-audio/sidecar.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-studio/studio_error.h"

namespace dravenil::studio::cache {

// The work folder of cache writers inside a cache folder.
std::filesystem::path temporary_folder(const std::filesystem::path& cache_folder);

// The samples at `samples` are the cache the sidecar describes: their ".json"
// companion reads as exactly `sidecar` (format version 1), and the file holds
// exactly its frames.
std::expected<void, StudioError> validate_paths(const std::filesystem::path& samples, const audio::Sidecar& sidecar);

// validate_paths on "<sidecar's track>.<key>.f32" of the cache folder.
std::expected<void, StudioError> validate(const std::filesystem::path& cache_folder, const core::ContentHash& key,
                                          const audio::Sidecar& sidecar);

// Removes everything inside "tmp/" of the cache folder (folders with their
// contents, links as links); "tmp/" itself stays, and a missing one is fine.
// The first failure stops with the Io error for its entry.
std::expected<void, StudioError> clear_temporary(const std::filesystem::path& cache_folder);

}  // namespace dravenil::studio::cache
