#pragma once

// An audio cache reader for the job tables' tests: a job holds one while it is
// live and must let go of it when it ends.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dravenil-audio/track_cache.h"
#include "dravenil-core/ids.h"
#include "temp_dir.h"

namespace dravenil::session::testing {

// A reader over `frames` silent frames of `track`, in a file under `dir`.
inline std::shared_ptr<const audio::TrackCache> silent_cache(const TempDir& dir, const core::TrackId& track,
                                                             std::uint64_t frames = 16) {
  const auto file = dir / (track.to_string() + ".f32");
  const std::vector<float> samples(frames, 0.0F);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
  auto cache = audio::TrackCache::open_at(file, track, frames);
  EXPECT_TRUE(cache.has_value()) << cache.error().message();
  if (!cache) return nullptr;
  return std::make_shared<const audio::TrackCache>(std::move(*cache));
}

}  // namespace dravenil::session::testing
