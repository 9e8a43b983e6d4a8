#pragma once

// The last steps of a cache build: the pyramid written durably, the data files
// renamed into place, and the sidecar written and renamed last.

#include <cstdint>
#include <filesystem>

#include "dravenil-audio/build_control.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/peak_pyramid.h"
#include "dravenil-audio/sidecar.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::audio::detail {

// Writes the pyramid to its temporary path and makes it durable; a full
// volume needs `projected` bytes.
core::Result<void> write_pyramid(const std::filesystem::path& temp, PyramidBuilder& builder, std::uint64_t projected);

// Renames the staged .f32 and .pyr of `key` to the track's names, then syncs
// the folder.
core::Result<void> commit_data(const CacheDir& dir, const core::Uuid& key, const core::TrackId& track);

// Writes the sidecar under its temporary name, makes it durable, renames it
// into place and syncs the folder. Cancelled when the control was cancelled.
core::Result<void> commit_sidecar(const CacheDir& dir, const BuildControl& control, const Sidecar& sidecar);

// IoError for the folder when it cannot be synced.
core::Result<void> sync_folder(const std::filesystem::path& folder);

}  // namespace dravenil::audio::detail
