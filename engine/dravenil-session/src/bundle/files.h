#pragma once

// File steps inside a project package that must survive a crash or a power
// cut: a rename is only durable once the folder that received it is synced.

#include <filesystem>

#include "dravenil-core/engine_error.h"

namespace dravenil::session::bundle {

// Removes one file; a file that is already gone counts as removed. Any other
// failure is IoError for the path.
core::Result<void> remove_file(const std::filesystem::path& path);

// Opens a folder read-only and syncs it to the storage device; IoError for the
// folder on failure.
core::Result<void> sync_dir(const std::filesystem::path& folder);

// Whether something is at `path`: IoError for the path (with the system's
// reason) when its metadata cannot be read.
core::Result<void> require_present(const std::filesystem::path& path);

// Renames `from` to `to` (IoError for `to` on failure), then syncs the folder
// that holds `to`.
core::Result<void> rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

// `relative` inside `folder`, when it names something below the folder: not
// empty, not absolute, no ".." component. A path built from a stored or
// offered name that would leave its folder is refused as IoError for it.
core::Result<std::filesystem::path> confined(const std::filesystem::path& folder,
                                             const std::filesystem::path& relative);

}  // namespace dravenil::session::bundle
