#pragma once

// The reader of one track's peak pyramid: raw pairs of one level.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/peak_pyramid.h"
#include "dravenil-audio/unique_fd.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::audio {

// An opened pyramid whose header passed every check. Used by one thread at a
// time; it reads with positioned reads only. Every failure to open or read is
// CacheUnreadable for the track.
class Peaks {
 public:
  // <track>.pyr, whatever its frame count.
  static core::Result<Peaks> open(const CacheDir& dir, const core::TrackId& track);
  // <track>.<hash>.pyr, whose frame count must be `expected_frames`.
  static core::Result<Peaks> open_processed(const CacheDir& dir, const core::TrackId& track,
                                            const core::ContentHash& hash, std::uint64_t expected_frames);
  static core::Result<Peaks> open_path(const std::filesystem::path& path, const core::TrackId& track,
                                       std::optional<std::uint64_t> expected_frames);

  const core::TrackId& track() const { return track_; }
  const PyramidHeader& header() const { return header_; }

  // The stored bytes of pairs [from, to) of level `level` (8 to 16), 8 bytes
  // per pair (min then max, little-endian floats). The range is cut to the
  // level's pairs; a level outside 8 to 16 is InvalidRange.
  core::Result<std::vector<std::uint8_t>> level_bytes(std::uint32_t level, std::uint64_t from, std::uint64_t to) const;

 private:
  Peaks(core::TrackId track, PyramidHeader header, UniqueFd file)
      : track_(track), header_(header), file_(std::move(file)) {}

  core::TrackId track_;
  PyramidHeader header_;
  UniqueFd file_;
};

}  // namespace dravenil::audio
