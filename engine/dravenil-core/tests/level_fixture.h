#pragma once

// Frame level caches over synthetic audio for the deletion planning tests:
// each track is built from speech bursts, breaths, room tone and silence at
// 48 kHz, and every frame's levels are in the cache unless a test leaves
// them out.

#include "dravenil-core/frame_grid.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/units.h"

#include "synthetic_audio.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dravenil::core::testing {

inline constexpr std::uint32_t level_rate = 48000;

// Seconds as a sample position at the test rate.
inline std::uint64_t at(double seconds) { return static_cast<std::uint64_t>(std::llround(seconds * level_rate)); }

// The same as a frame count.
inline Frames frames_at(double seconds) { return Frames{at(seconds)}; }

// Every track padded with room tone to the longest, so all share one length.
inline std::vector<std::vector<float>> same_length(std::vector<SyntheticAudio> tracks) {
  std::uint64_t longest = 0;
  for (const auto& track : tracks) longest = std::max(longest, track.size());
  std::vector<std::vector<float>> out;
  for (auto& track : tracks) {
    const double missing = static_cast<double>(longest - track.size()) / level_rate;
    if (missing > 0) track.room_tone(missing);
    out.push_back(track.samples());
    out.back().resize(longest, 0.0F);
  }
  return out;
}

// A cache over the tracks holding the levels of every frame.
inline transcript::deletion::FrameCache full_cache(const std::vector<std::vector<float>>& tracks) {
  const std::uint64_t total = tracks.empty() ? 0 : tracks.front().size();
  transcript::deletion::FrameCache cache(FrameGrid::make(SampleRate{level_rate}, total),
                                         std::vector<std::optional<float>>(tracks.size()));
  cache.insert(0, total, tracks);
  return cache;
}

// The same cache with nothing read yet.
inline transcript::deletion::FrameCache empty_cache(const std::vector<std::vector<float>>& tracks) {
  const std::uint64_t total = tracks.empty() ? 0 : tracks.front().size();
  return transcript::deletion::FrameCache(FrameGrid::make(SampleRate{level_rate}, total),
                                          std::vector<std::optional<float>>(tracks.size()));
}

// Reads the tracks as the session reads its track caches, counting reads.
struct TrackReader final : transcript::deletion::SampleReader {
  const std::vector<std::vector<float>>& tracks;
  std::size_t reads = 0;

  explicit TrackReader(const std::vector<std::vector<float>>& t) : tracks(t) {}

  Result<std::vector<std::vector<float>>> read(std::uint64_t start, std::uint64_t length) override {
    ++reads;
    std::vector<std::vector<float>> out;
    for (const auto& track : tracks) {
      const auto from = std::min<std::uint64_t>(start, track.size());
      const auto to = std::min<std::uint64_t>(start + length, track.size());
      out.emplace_back(track.begin() + static_cast<std::ptrdiff_t>(from),
                       track.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return out;
  }
};

}  // namespace dravenil::core::testing
