#include "dravenil-studio/processed_cache.h"

#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace dravenil::studio {
namespace {

using namespace testing;

class ProcessedCache : public ::testing::Test {
 protected:
  void SetUp() override { write_processed(dir.path(), key, sidecar); }
  std::filesystem::path samples() const { return audio::CacheDir(dir.path()).processed_path(track, key); }
  std::filesystem::path json() const {
    auto path = samples();
    path.replace_extension("json");
    return path;
  }

  TempDir dir;
  const core::TrackId track = track_id(1);
  const core::ContentHash key = filled_hash(0xab);
  const audio::Sidecar sidecar = sidecar_for(track, 100);
};

TEST_F(ProcessedCache, AMatchingCacheValidates) { EXPECT_TRUE(cache::validate(dir.path(), key, sidecar).has_value()); }

TEST_F(ProcessedCache, MismatchesAreRefused) {
  auto other = sidecar;
  other.frames = 99;
  EXPECT_EQ(cache::validate(dir.path(), key, other).error(),
            StudioError::input("processed-cache sidecar differs from track"));
  other = sidecar;
  other.resampled = false;
  EXPECT_EQ(cache::validate(dir.path(), key, other).error(),
            StudioError::input("processed-cache sidecar differs from track"));

  write_file(samples(), std::string(396, '\0'));
  EXPECT_EQ(cache::validate(dir.path(), key, sidecar).error(),
            StudioError::input("processed-cache frame count differs from sidecar"));
}

TEST_F(ProcessedCache, ADamagedOrMissingSidecarIsRefused) {
  std::string text = audio::sidecar::to_bytes(sidecar);
  text.insert(text.rfind('}'), ",\"extra\":1");
  write_file(json(), text);
  auto damaged = cache::validate(dir.path(), key, sidecar);
  ASSERT_FALSE(damaged.has_value());
  EXPECT_EQ(damaged.error().kind, StudioError::Kind::Input);

  std::filesystem::remove(json());
  auto missing = cache::validate(dir.path(), key, sidecar);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, StudioError::Kind::Io);
  EXPECT_EQ(missing.error().path, json());

  EXPECT_EQ(cache::validate(dir.path(), filled_hash(0xcd), sidecar).error().kind, StudioError::Kind::Io);
}

TEST(ClearTemporary, EmptiesTheWorkFolderOnly) {
  TempDir dir;
  EXPECT_TRUE(cache::clear_temporary(dir.path()).has_value());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tmp"));

  const auto tmp = cache::temporary_folder(dir.path());
  std::filesystem::create_directories(tmp / std::string(64, 'a') / "deeper");
  write_file(tmp / std::string(64, 'a') / "samples.f32", "x");
  write_file(tmp / "stray.loudness", "x");
  write_file(dir.path() / "kept.f32", "x");
  std::filesystem::create_symlink(dir.path() / "kept.f32", tmp / "link");

  EXPECT_TRUE(cache::clear_temporary(dir.path()).has_value());
  EXPECT_TRUE(std::filesystem::exists(tmp));
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "kept.f32"));
}

TEST(ClearTemporary, AWorkFolderThatIsAFileIsAnIoError) {
  TempDir dir;
  write_file(cache::temporary_folder(dir.path()), "not a folder");
  auto cleared = cache::clear_temporary(dir.path());
  ASSERT_FALSE(cleared.has_value());
  EXPECT_EQ(cleared.error().kind, StudioError::Kind::Io);
  EXPECT_EQ(cleared.error().path, cache::temporary_folder(dir.path()));
}

}  // namespace
}  // namespace dravenil::studio
