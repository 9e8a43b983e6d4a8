#pragma once

// The facts a stored speaker detection depends on. A detection still fits a
// track only while its key equals the track's current key.

#include "dravenil-core/content_hash.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dravenil::core::transcript::speakers {

struct SpeakerRunKey {
  // The detector and its settings.
  static constexpr std::string_view current_profile = "nemotron-offline-v2/U1-1";

  std::string profile;
  ContentHash content_hash;  // the track's media
  std::uint64_t frames = 0;  // the track's length
  std::uint32_t cache_format_version = 0;
  std::uint32_t sample_rate = 0;
  bool resampled = false;
  bool downmixed = false;

  // The key of a detection made now, with the current profile.
  static SpeakerRunKey current(const ContentHash& content_hash, std::uint32_t cache_format_version,
                               std::uint32_t sample_rate, std::uint64_t frames, bool resampled, bool downmixed);

  // The 10 ms cells the detection covers: ceil(frames × 100 / rate); 0
  // when either is 0.
  std::uint64_t covered_cells() const;

  friend bool operator==(const SpeakerRunKey&, const SpeakerRunKey&) = default;
};

}  // namespace dravenil::core::transcript::speakers
