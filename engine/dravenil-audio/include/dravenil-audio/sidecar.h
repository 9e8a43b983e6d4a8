#pragma once

// The sidecar of a track's cache entry (<track>.json): what the sample file
// and the pyramid were built from. Written last, it marks the entry complete.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"

namespace dravenil::audio {

// The format version of the three cache files; this version writes and
// accepts only this one.
inline constexpr std::uint32_t cache_format_version = 1;

struct Sidecar {
  std::uint32_t format_version = cache_format_version;
  core::TrackId track_id;
  // The track's content hash as the session database records it.
  core::ContentHash content_hash;
  std::uint32_t session_rate = 0;  // Hz; the rate of the sample file
  std::uint32_t source_rate = 0;   // Hz; the media's own rate
  bool resampled = false;          // the build converted the media's rate
  bool downmixed = false;          // the media had more than one channel
  std::uint64_t frames = 0;        // frames of the sample file and of the pyramid
  bool operator==(const Sidecar&) const = default;
};

// The outcome of reading a sidecar: the record, a sidecar of another format
// version, or a damaged one (with the JSON reader's description).
struct SidecarParse {
  struct Parsed {
    Sidecar sidecar;
    bool operator==(const Parsed&) const = default;
  };
  struct OtherVersion {
    std::uint32_t found = 0;
    bool operator==(const OtherVersion&) const = default;
  };
  struct Malformed {
    std::string description;
    bool operator==(const Malformed&) const = default;
  };
  std::variant<Parsed, OtherVersion, Malformed> value;
  bool operator==(const SidecarParse&) const = default;
};

namespace sidecar {

// Reads the format version first, so a sidecar of another version is told
// apart from a damaged one, then the whole record: all eight members, in any
// order, and nothing else.
SidecarParse parse(std::string_view bytes);

// The bytes written: a two-space indented object with the members in
// declaration order and no line break after the closing brace.
std::string to_bytes(const Sidecar& sidecar);

}  // namespace sidecar

}  // namespace dravenil::audio
