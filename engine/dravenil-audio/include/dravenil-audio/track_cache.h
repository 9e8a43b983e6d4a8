#pragma once

// The reader of a trusted cache entry's sample file: mono 32-bit floats read by
// span from any thread. Every read is a positioned read, so readers share no
// file position and take no lock; the file closes when the last holder of the
// (counted) TrackCache lets go.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/unique_fd.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::audio {

// Every failure is CacheUnreadable for the track.
class TrackCache {
 public:
  // <track>.f32, which must hold exactly `frames` frames.
  static core::Result<TrackCache> open(const CacheDir& dir, const core::TrackId& track, std::uint64_t frames);
  // <track>.<hash>.f32, the studio's processed samples.
  static core::Result<TrackCache> open_processed(const CacheDir& dir, const core::TrackId& track,
                                                 const core::ContentHash& hash, std::uint64_t frames);
  static core::Result<TrackCache> open_at(const std::filesystem::path& path, const core::TrackId& track,
                                          std::uint64_t frames);

  const core::TrackId& track() const { return track_; }
  std::uint64_t frames() const { return frames_; }

  // Exactly `count` samples from frame `start`; zeros past min(frames, end).
  core::Result<std::vector<float>> read(std::uint64_t start, std::uint64_t count, std::uint64_t end) const;

  // Fills the whole slice from frame `start`; zeros past min(frames, end).
  // Allocates nothing.
  core::Result<void> read_into(std::uint64_t start, std::span<float> out, std::uint64_t end) const;

 private:
  TrackCache(core::TrackId track, std::uint64_t frames, UniqueFd file)
      : track_(track), frames_(frames), file_(std::move(file)) {}

  core::TrackId track_;
  std::uint64_t frames_ = 0;
  UniqueFd file_;
};

}  // namespace dravenil::audio
