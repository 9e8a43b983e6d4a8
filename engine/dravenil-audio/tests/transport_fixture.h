#pragma once

// A transport over a real track cache: one track of known samples at 8 kHz,
// the realtime fill called the way the platform's output callback calls it,
// and waits for the prefetch thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-audio/transport/realtime_fill.h"
#include "dravenil-audio/transport/render_handle.h"
#include "dravenil-audio/transport/transport.h"
#include "kept_playlist.h"
#include "media_writer.h"
#include "test_ids.h"

namespace dravenil::audio::testing {

class TransportFixture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t rate = 8000;
  static constexpr std::uint64_t frames = 8000;
  static constexpr std::uint64_t edge = 80;  // 10 ms at 8 kHz

  TempDir tmp;
  CacheDir dir{tmp.path()};
  core::TrackId track = track_id(1);
  std::vector<float> samples;
  std::shared_ptr<const TrackCache> cache;
  core::Result<Transport> made = Transport::make();
  Transport& transport = *made;

  void SetUp() override {
    ASSERT_TRUE(made.has_value());
    // Distinct, never zero: silence is told apart from audio.
    samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) samples[i] = static_cast<float>(i + 1) * 1e-4f;
    std::vector<std::uint8_t> bytes(4 * frames);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    write_bytes(dir.path(track, CacheFile::SampleFile), bytes);
    auto opened = TrackCache::open(dir, track, frames);
    ASSERT_TRUE(opened.has_value());
    cache = std::make_shared<const TrackCache>(std::move(*opened));
  }

  std::vector<TransportTrack> tracks() const { return {TransportTrack{{}, {}, CacheFeed{cache}, track}}; }

  void load(const core::edl::Playlist& playlist) { transport.load(playlist, rate, tracks(), false); }

  // One output block, checked to be mono in both channels.
  std::vector<float> fill(std::size_t n) {
    std::vector<float> left(n, -1.0f), right(n, -2.0f);
    const auto address = reinterpret_cast<std::uint64_t>(transport.handle().get());
    EXPECT_EQ(dravenil_rt_fill(address, left.data(), right.data(), static_cast<std::uint32_t>(n)), n);
    EXPECT_EQ(left, right);
    return left;
  }

  // `n` frames in blocks of 256.
  std::vector<float> play_out(std::size_t n) {
    std::vector<float> out;
    while (out.size() < n) {
      const auto block = fill(std::min<std::size_t>(256, n - out.size()));
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }

  // Polls the position until the transport is in `state` (up to 5 s).
  bool reaches(TransportState state) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (transport.position().state == state) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // The sample a looping range of `len` frames plays at `i` frames into
  // its body starting at source frame `source`: the edges fade in and out.
  float faded(std::uint64_t source, std::uint64_t i, std::uint64_t len) const {
    const std::uint64_t m = std::min(i, len - 1 - i);
    const float x = samples[source + i];
    return m < edge ? x * (static_cast<float>(m) / static_cast<float>(edge)) : x;
  }
};

}  // namespace dravenil::audio::testing
