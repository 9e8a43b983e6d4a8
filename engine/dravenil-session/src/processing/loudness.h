#pragma once

// The integrated loudness of each voice, as the balance between voices needs
// it: read from the voice's loudness sidecar when that still describes the
// measured file, else measured once and stored for the next time.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/studio_settings.h"
#include "processing/input.h"

namespace dravenil::session::processing::loudness {

// The stored loudness of `source` (the audio at `source_path`, stored under
// `key`), or its measurement, read in blocks of 4096 frames. A failed sidecar
// write only costs a later measurement. Absent when the voice has no
// integrated loudness (silence, too short).
core::Result<std::optional<double>> stored_or_measured(const std::filesystem::path& cache_folder,
                                                       const store::Input& input, const core::ContentHash& key,
                                                       const audio::TrackCache& source,
                                                       const std::filesystem::path& source_path);

// Deletes the loudness sidecars no input measures any more: an input keeps the
// sidecar of its cleaned-stage key. Failures are dropped: a stray sidecar is
// never trusted for other audio.
void sweep(const std::filesystem::path& cache_folder, std::span<const store::Input> inputs,
           const core::StudioSettings& switches, const std::string& engine_identity);

}  // namespace dravenil::session::processing::loudness
