#pragma once

// Validation of a track's cache entry before it is trusted: the three files
// checked against each other and against the content hash the project database
// records for the track. Cheap: one small file read and three metadata calls;
// the samples and the pyramid's levels are not read.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/sidecar.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"

namespace dravenil::audio {

// Why an entry is not trusted; its message is shown to the user as the reason
// the track's audio is being rebuilt.
struct RebuildReason {
  struct NotBuilt {
    bool operator==(const NotBuilt&) const = default;
  };
  struct Version {
    CacheFile file = CacheFile::SidecarFile;
    std::uint32_t found = 0;
    bool operator==(const Version&) const = default;
  };
  struct Invalid {
    CacheFile file = CacheFile::SidecarFile;
    std::string detail;
    bool operator==(const Invalid&) const = default;
  };
  std::variant<NotBuilt, Version, Invalid> value;

  std::string message() const;
  bool operator==(const RebuildReason&) const = default;
};

// An Invalid reason for the peak pyramid.
RebuildReason invalid(std::string detail);

// The entry's sidecar when every check passes, else the first reason found.
std::expected<Sidecar, RebuildReason> validate(const CacheDir& dir, const core::TrackId& track,
                                               const core::ContentHash& expected);

// The pyramid half of validate: <track>.pyr against the sidecar's frame count.
std::optional<RebuildReason> check_pyramid(const CacheDir& dir, const core::TrackId& track, std::uint64_t frames);

}  // namespace dravenil::audio
