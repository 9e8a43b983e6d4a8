#pragma once

// The cache build: one track's source becomes its cache entry (the .f32 sample
// file, the .pyr peak pyramid and the .json sidecar). Every file is written
// under a temporary name, made durable and renamed into place; the sidecar is
// committed last, so an entry with a sidecar is always complete. A failed or
// cancelled build leaves no file of the entry behind.
//
// Runs on a job thread; cancellation is checked before decoding, after each
// block, before the commit and at the start of the sidecar's commit.
//
// A build may also be staged before its track is known (an import decodes its
// copy while the copy is still being made): stage_entry writes the data files
// under names of its own key and makes them durable; commit_staged later turns
// them into the track's entry, or discard_staged drops them. Until the commit
// nothing of the track's entry changes.

#include <cstdint>
#include <filesystem>

#include "dravenil-audio/build_control.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/sidecar.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/uuid.h"

namespace dravenil::audio {

class ArrivingFile;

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

struct StageRequest {
  // The media file; it may still be `arriving` (which must outlive the build).
  std::filesystem::path source;
  const ArrivingFile* arriving = nullptr;
  // Names the staged files: .tmp-<key>.f32 and .tmp-<key>.pyr.
  core::Uuid key;
  std::uint32_t session_rate = 0;
};

// The durable data files of a staged build and what its sidecar will say.
struct StagedEntry {
  core::Uuid key;
  std::uint32_t session_rate = 0;
  std::uint32_t source_rate = 0;
  bool resampled = false;
  bool downmixed = false;
  std::uint64_t frames = 0;
};

// Decodes, folds and converts like build_entry into the staged files of the
// request's key. Fails as build_entry does (errors name the request's source),
// and leaves no staged file behind when it fails.
core::Result<StagedEntry> stage_entry(const CacheDir& dir, const StageRequest& request, BuildControl& control);

// Makes a staged build the track's entry: removes the track's entry, checks
// the cancel flag, renames the staged files into place and commits the sidecar
// (with the staged rates, the track and its content hash). Gives the committed
// sidecar; after a failure neither the entry nor the staged files remain.
core::Result<Sidecar> commit_staged(const CacheDir& dir, const StagedEntry& staged, const core::TrackId& track,
                                    const core::ContentHash& content_hash, BuildControl& control);

// Removes the staged files of `key`; failures are ignored (a later open of the
// project sweeps temporary files).
void discard_staged(const CacheDir& dir, const core::Uuid& key);

// Copies the first `sealed_frames` samples of a sealed recording (mono float CAF
// at the session rate) after checking that the file is exactly what was sealed.
core::Result<Sidecar> build_recorded_entry(const CacheDir& dir, const BuildRequest& request,
                                           std::uint64_t sealed_frames, BuildControl& control);

// The projected size of the .f32 and .pyr files together: the sample file of
// floor(frames × project rate / source rate) frames (a source rate of 0 counts
// as 1) and its pyramid, saturating.
std::uint64_t projected_entry_bytes(std::uint64_t source_frames, std::uint32_t source_rate, std::uint32_t project_rate);

}  // namespace dravenil::audio
