#include "cached_source.h"

#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "dravenil-audio/track_cache.h"
#include "studio_fixture.h"

namespace dravenil::studio {
namespace {

using namespace testing;

class CachedSourceTest : public ::testing::Test {
 protected:
  CachedSource source_of(const std::vector<float>& samples) {
    std::string bytes(samples.size() * 4, '\0');
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    const audio::CacheDir cache(dir.path());
    write_file(cache.path(track, audio::CacheFile::SampleFile), bytes);
    auto opened = audio::TrackCache::open(cache, track, samples.size());
    EXPECT_TRUE(opened.has_value());
    return CachedSource(std::make_shared<const audio::TrackCache>(std::move(*opened)), samples.size());
  }

  TempDir dir;
  const core::TrackId track = track_id(1);
};

TEST_F(CachedSourceTest, ReadsRangesWithinTheSource) {
  const CachedSource source = source_of({0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
  EXPECT_EQ(source.read(1, 3), (std::vector{0.2f, 0.3f}));
  EXPECT_EQ(source.read(0, 0), std::vector<float>{});
  EXPECT_EQ(source.read(5, 5), std::vector<float>{});
  for (const auto& [start, end] : {std::pair<std::uint64_t, std::uint64_t>{5, 4}, {0, 6}})
    EXPECT_EQ(source.read(start, end).error(), StudioError::input("audio range outside source"));
}

TEST_F(CachedSourceTest, ANonFiniteSampleFailsTheWholeRead) {
  const CachedSource source = source_of({0.1f, std::numeric_limits<float>::quiet_NaN(), 0.3f});
  EXPECT_EQ(source.read(0, 3).error(), StudioError::input("audio contains NaN or infinity"));
  EXPECT_EQ(source.read(2, 3), std::vector{0.3f});
}

}  // namespace
}  // namespace dravenil::studio
