#include "dravenil-studio/cache_users.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace dravenil::studio {
namespace {

using namespace testing;
using namespace std::chrono_literals;

class CacheUsersTest : public ::testing::Test {
 protected:
  void SetUp() override { write_processed(dir.path(), key, sidecar_for(track, 4)); }

  bool files_present() const {
    const audio::CacheDir cache(dir.path());
    auto json = cache.processed_path(track, key);
    json.replace_extension("json");
    const bool samples = std::filesystem::exists(cache.processed_path(track, key));
    const bool pyramid = std::filesystem::exists(cache.processed_pyramid_path(track, key));
    EXPECT_EQ(samples, std::filesystem::exists(json));
    EXPECT_EQ(samples, pyramid);
    return samples;
  }

  TempDir dir;
  const core::TrackId track = track_id(1);
  const core::ContentHash key = filled_hash(0xab);
  const CacheId id{key, track};
  const core::StudioRecord record =
      record_of(track, key, core::StudioStage::processed, core::StudioCacheState::effective);
  const CacheUsers users = CacheUsers::for_cache(dir.path());
  const audio::CacheDir cache{dir.path()};
};

TEST_F(CacheUsersTest, OneRegistryPerFolderWhateverThePathSpelling) {
  std::filesystem::create_directory(dir.path() / "sub");
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "link");
  EXPECT_EQ(CacheUsers::for_cache(dir.path() / "sub" / ".."), users);
  EXPECT_EQ(CacheUsers::for_cache(dir.path() / "link"), users);
  TempDir other;
  EXPECT_FALSE(CacheUsers::for_cache(other.path()) == users);
}

TEST_F(CacheUsersTest, TheLastDropOfARetiredCacheDeletesItsFiles) {
  std::optional<User> first = users.acquire(id);
  std::optional<User> second = users.acquire(id);
  EXPECT_EQ(users.retire_record(cache, record), false);
  EXPECT_EQ(users.retired_records(), std::vector{record});
  first.reset();
  EXPECT_TRUE(files_present());
  second.reset();
  EXPECT_FALSE(files_present());
  EXPECT_TRUE(users.retired_records().empty());
  EXPECT_EQ(users.users(id), 0u);
}

TEST_F(CacheUsersTest, RetiringAnUnusedCacheDeletesAtOnceAndAgainFindsNothing) {
  EXPECT_EQ(users.retire_record(cache, record), true);
  EXPECT_FALSE(files_present());
  EXPECT_EQ(users.retire_record(cache, record), true);
}

TEST_F(CacheUsersTest, ALaterRetirementWithARecordKeepsIt) {
  std::optional<User> reader = users.acquire(id);
  EXPECT_EQ(users.retire_inner(cache, id, std::nullopt), false);
  EXPECT_TRUE(users.retired_records().empty());
  EXPECT_EQ(users.retire_inner(cache, id, record), false);
  EXPECT_EQ(users.retired_records(), std::vector{record});
  reader.reset();
  EXPECT_TRUE(users.retired_records().empty());
}

TEST_F(CacheUsersTest, ARevivedCacheOutlivesItsReaders) {
  std::optional<User> reader = users.acquire(id);
  ASSERT_EQ(users.retire_record(cache, record), false);
  users.revive(id);
  reader.reset();
  EXPECT_TRUE(files_present());
}

TEST_F(CacheUsersTest, ACopiedUserKeepsTheCacheRead) {
  std::optional<User> original = users.acquire(id);
  std::optional<User> copy = *original;
  ASSERT_EQ(users.retire_record(cache, record), false);
  original.reset();
  EXPECT_TRUE(files_present());
  User moved = std::move(*copy);
  copy.reset();
  EXPECT_TRUE(files_present());
  EXPECT_EQ(users.users(id), 1u);
}

TEST_F(CacheUsersTest, WaitAnswersWhetherTheCacheIsFree) {
  EXPECT_TRUE(users.wait(id, 0ms));
  std::optional<User> reader = users.acquire(id);
  EXPECT_FALSE(users.wait(id, 0ms));
  std::jthread dropper([&] {
    std::this_thread::sleep_for(20ms);
    reader.reset();
  });
  EXPECT_TRUE(users.wait(id, 10s));
}

TEST_F(CacheUsersTest, AFailedDeletionLeavesTheCacheRetired) {
  // A folder where the samples file should be cannot be removed as a file.
  const auto samples = cache.processed_path(track, key);
  std::filesystem::remove(samples);
  std::filesystem::create_directory(samples);
  write_file(samples / "inside", "x");
  std::optional<User> reader = users.acquire(id);
  ASSERT_EQ(users.retire_record(cache, record), false);
  auto failed = users.remove_if_reclaimable(cache, id);
  EXPECT_EQ(failed, false);  // still read
  reader.reset();            // the last drop ignores the failure
  auto again = users.retire_record(cache, record);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind, StudioError::Kind::Io);
  EXPECT_EQ(again.error().path, samples);
}

}  // namespace
}  // namespace dravenil::studio
