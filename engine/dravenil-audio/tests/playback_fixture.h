#pragma once

// Small programmes for the playback tests: sample caches written to a
// temporary folder, transport tracks over them, and a stand-in for the
// prefetch thread that fills a state's rings.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "dravenil-audio/track_cache.h"
#include "dravenil-audio/transport/transport_track.h"
#include "dravenil-core/edl/edl.h"
#include "media_writer.h"
#include "test_ids.h"
#include "transport/playback_state.h"

namespace dravenil::audio::testing {

// A cache of `samples` for track `id`, in `dir`.
inline std::shared_ptr<const TrackCache> cache_of(const TempDir& dir, const core::TrackId& id,
                                                  const std::vector<float>& samples) {
  const std::filesystem::path path = dir.path() / (id.to_string() + ".f32");
  std::vector<std::uint8_t> bytes(samples.size() * 4);
  if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
  write_bytes(path, bytes);
  auto cache = TrackCache::open_at(path, id, samples.size());
  return cache ? std::make_shared<const TrackCache>(std::move(*cache)) : nullptr;
}

// Samples 0, 1, 2, ... scaled by `step`.
inline std::vector<float> ramp_samples(std::size_t n, float step = 1.0f) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(i) * step;
  return out;
}

// The whole source kept.
inline core::edl::Playlist whole(std::uint64_t length) {
  if (length == 0) return core::edl::Playlist{{}, {}, core::Frames{0}};
  return core::edl::Playlist{{core::edl::KeptRange{core::Frames{0}, core::Frames{length}}}, {}, core::Frames{length}};
}

inline TransportTrack cache_track(std::shared_ptr<const TrackCache> cache, const core::TrackId& id,
                                  std::vector<core::Lane> lanes = {}) {
  return TransportTrack{std::move(lanes), {}, CacheFeed{std::move(cache)}, id};
}

// Fills every ring of `state` towards `target` buffered samples (capped at
// its capacity and the state's end), as the prefetch thread would.
inline void fill_rings(PlaybackState& state, std::uint64_t target = UINT64_MAX) {
  std::vector<float> scratch(8192);
  for (std::size_t i = 0; i < state.strips.size(); ++i) {
    SampleRing& ring = state.strips[i].ring;
    for (;;) {
      const std::uint64_t written = ring.written.load();
      const std::uint64_t buffered = ring.buffered();
      std::uint64_t want = std::min(target > buffered ? target - buffered : 0, ring.capacity() - buffered);
      want = std::min(want, state.end > written ? state.end - written : 0);
      if (want == 0) break;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(want, scratch.size()));
      auto produced = state.walk(i, written, std::span<float>(scratch.data(), n));
      if (!produced || *produced == 0) break;
      ring.push(std::span<const float>(scratch.data(), static_cast<std::size_t>(*produced)));
    }
  }
}

}  // namespace dravenil::audio::testing
