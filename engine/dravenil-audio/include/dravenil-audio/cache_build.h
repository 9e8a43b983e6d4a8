#pragma once

// The cache build: one track's source becomes its cache entry (the .f32 sample
// file, the .pyr peak pyramid and the .json sidecar). Every file is written
// under a temporary name, made durable and renamed into place; the sidecar is
// committed last, so an entry with a sidecar is always complete. A failed or
// cancelled build leaves no file of the entry behind.
//
// Runs on a job thread; cancellation is checked before decoding, after each
// block, before the commit and at the start of the sidecar's commit.

#include <cstdint>
#include <filesystem>

#include "dravenil-audio/build_control.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/sidecar.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::audio {

struct BuildRequest {
  // The media file, or the recording's CAF file.
  std::filesystem::path source;
  core::TrackId track;
  // As the session database records it; copied into the sidecar.
  core::ContentHash content_hash;
  std::uint32_t session_rate = 0;
};

// Decodes imported media of any supported format, folds it to mono, converts it
// to the session rate and writes the entry. Gives the committed sidecar.
core::Result<Sidecar> build_entry(const CacheDir& dir, const BuildRequest& request, BuildControl& control);

// Copies the first `sealed_frames` samples of a sealed recording (mono float CAF
// at the session rate) after checking that the file is exactly what was sealed.
core::Result<Sidecar> build_recorded_entry(const CacheDir& dir, const BuildRequest& request,
                                           std::uint64_t sealed_frames, BuildControl& control);

// The projected size of the .f32 and .pyr files together: the sample file of
// floor(frames × project rate / source rate) frames (a source rate of 0 counts
// as 1) and its pyramid, saturating.
std::uint64_t projected_entry_bytes(std::uint64_t source_frames, std::uint32_t source_rate, std::uint32_t project_rate);

}  // namespace dravenil::audio
