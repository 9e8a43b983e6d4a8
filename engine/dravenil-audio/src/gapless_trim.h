#pragma once

// Gapless trimming of AAC by the iTunes convention: an "iTunSMPB" tag holds the
// encoder delay, the padding and the length of the real audio. FFmpeg applies
// only the delay from it; this trim applies both ends, and only when the tag
// agrees with the track's declared length.

#include <cstdint>
#include <optional>
#include <string_view>

namespace dravenil::audio {

struct Trim {
  std::optional<std::uint64_t> limit;  // frames to deliver; absent: until the end
  std::uint64_t skip = 0;              // frames to drop first
  bool operator==(const Trim&) const = default;
};

// The trim an iTunSMPB value gives a track of `declared_frames` frames: the
// second, third and fourth whitespace-separated hexadecimal fields are the delay,
// the padding and the length. It applies only when every field parses, the sums
// do not overflow, the length is not 0 and the declared count equals
// delay + padding + length; otherwise no trim.
Trim trim_from_itunsmpb(std::string_view value, std::optional<std::uint64_t> declared_frames);

}  // namespace dravenil::audio
