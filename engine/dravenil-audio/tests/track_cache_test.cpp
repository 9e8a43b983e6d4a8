#include "dravenil-audio/track_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "media_writer.h"
#include "test_ids.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;
using core::EngineError;

class TrackCacheTest : public ::testing::Test {
 protected:
  TempDir tmp;
  CacheDir dir{tmp.path()};
  core::TrackId track = track_id(1);
  std::vector<float> samples;

  void write_samples(std::size_t n) {
    samples.resize(n);
    for (std::size_t i = 0; i < n; ++i) samples[i] = static_cast<float>(i) + 0.5f;
    std::vector<std::uint8_t> bytes(4 * n);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    write_bytes(dir.path(track, CacheFile::SampleFile), bytes);
  }
};

TEST_F(TrackCacheTest, OpensOnlyAFileOfExactlyTheFrames) {
  write_samples(6000);
  EXPECT_TRUE(TrackCache::open(dir, track, 6000).has_value());
  EXPECT_EQ(TrackCache::open(dir, track, 5999).error(), EngineError(EngineError::CacheUnreadable{track}));
  write_bytes(dir.path(track, CacheFile::SampleFile), std::vector<std::uint8_t>(7, 0));
  EXPECT_FALSE(TrackCache::open(dir, track, 1).has_value());
  EXPECT_FALSE(TrackCache::open(dir, track_id(2), 0).has_value());
  const auto hash = content_hash(2);
  write_bytes(dir.processed_path(track, hash), std::vector<std::uint8_t>(8, 0));
  EXPECT_TRUE(TrackCache::open_processed(dir, track, hash, 2).has_value());
}

TEST_F(TrackCacheTest, ReadsFillPastTheEndWithSilence) {
  write_samples(6000);
  auto cache = TrackCache::open(dir, track, 6000);
  ASSERT_TRUE(cache.has_value());

  std::vector<float> out(10000, -1.0f);
  ASSERT_TRUE(cache->read_into(0, out, 6000).has_value());
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + 6000, out.end(), [](float v) { return v == 0.0f; }));

  struct Case {
    const char* name;
    std::uint64_t start, count, end;
    std::size_t from_file;  // samples read before the zeros
  };
  const Case cases[] = {
      {"middle", 100, 50, 6000, 50},
      {"capped by the end frame", 100, 50, 120, 20},
      {"start past the end", 7000, 5, 6000, 0},
      {"end below the start", 100, 5, 50, 0},
      {"nothing", 10, 0, 6000, 0},
      {"end frame beyond the file", 5990, 20, 100000, 10},
  };
  for (const Case& c : cases) {
    const auto got = cache->read(c.start, c.count, c.end);
    ASSERT_TRUE(got.has_value()) << c.name;
    ASSERT_EQ(got->size(), c.count) << c.name;
    for (std::size_t i = 0; i < c.count; ++i) {
      const float expected = i < c.from_file ? samples[c.start + i] : 0.0f;
      ASSERT_EQ((*got)[i], expected) << c.name << " sample " << i;
    }
  }
}

TEST_F(TrackCacheTest, AFileThatShrankFailsInsteadOfReadingBeyondIt) {
  write_samples(6000);
  auto cache = TrackCache::open(dir, track, 6000);
  ASSERT_TRUE(cache.has_value());
  std::filesystem::resize_file(dir.path(track, CacheFile::SampleFile), 4 * 1000);
  EXPECT_EQ(cache->read(500, 1000, 6000).error(), EngineError(EngineError::CacheUnreadable{track}));
  EXPECT_TRUE(cache->read(0, 1000, 6000).has_value());
}

}  // namespace
}  // namespace dravenil::audio
