#include "dravenil-audio/cache_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include "media_writer.h"
#include "test_ids.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;
namespace fs = std::filesystem;

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(CacheDir, NamesEveryFileInsideTheFolder) {
  const CacheDir dir = CacheDir::in_bundle("/projects/show.dravenil");
  const auto track = track_id(1);
  const std::string t = track.to_string();
  const std::string h = content_hash(2).to_string();
  EXPECT_EQ(dir.folder(), fs::path("/projects/show.dravenil/cache.nosync"));
  EXPECT_EQ(dir.path(track, CacheFile::SampleFile), dir.folder() / (t + ".f32"));
  EXPECT_EQ(dir.path(track, CacheFile::PeakPyramid), dir.folder() / (t + ".pyr"));
  EXPECT_EQ(dir.path(track, CacheFile::SidecarFile), dir.folder() / (t + ".json"));
  EXPECT_EQ(dir.temp_path(track, CacheFile::SidecarFile), dir.folder() / (".tmp-" + t + ".json"));
  EXPECT_EQ(dir.processed_path(track, content_hash(2)), dir.folder() / (t + "." + h + ".f32"));
  EXPECT_EQ(dir.processed_pyramid_path(track, content_hash(2)), dir.folder() / (t + "." + h + ".pyr"));
  EXPECT_EQ(display_text(CacheFile::PeakPyramid), "peak pyramid");
}

TEST(CacheDir, RemoveEntryRemovesTheTracksFilesOnly) {
  TempDir tmp;
  const CacheDir dir(tmp.path());
  const auto track = track_id(1);
  const auto other = track_id(2);
  EXPECT_TRUE(dir.remove_entry(track).has_value());  // nothing there

  for (CacheFile f : {CacheFile::SampleFile, CacheFile::PeakPyramid, CacheFile::SidecarFile}) {
    touch(dir.path(track, f));
    touch(dir.temp_path(track, f));
    touch(dir.path(other, f));
  }
  touch(dir.processed_path(track, content_hash(3)));
  ASSERT_TRUE(dir.remove_entry(track).has_value());
  for (CacheFile f : {CacheFile::SampleFile, CacheFile::PeakPyramid, CacheFile::SidecarFile}) {
    EXPECT_FALSE(fs::exists(dir.path(track, f)));
    EXPECT_FALSE(fs::exists(dir.temp_path(track, f)));
    EXPECT_TRUE(fs::exists(dir.path(other, f)));
  }
  EXPECT_TRUE(fs::exists(dir.processed_path(track, content_hash(3))));
}

TEST(CacheDir, RemoveEntryStopsAtTheFirstFailure) {
  TempDir tmp;
  const CacheDir dir(tmp.path());
  const auto track = track_id(1);
  // A folder where the sample file should be cannot be unlinked.
  fs::create_directories(dir.path(track, CacheFile::SampleFile) / "inside");
  touch(dir.path(track, CacheFile::PeakPyramid));
  touch(dir.path(track, CacheFile::SidecarFile));
  const auto removed = dir.remove_entry(track);
  ASSERT_FALSE(removed.has_value());
  const auto* io = removed.error().get_if<core::EngineError::IoError>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->path, dir.path(track, CacheFile::SampleFile).string());
  EXPECT_TRUE(fs::exists(dir.path(track, CacheFile::PeakPyramid)));
  EXPECT_TRUE(fs::exists(dir.path(track, CacheFile::SidecarFile)));
}

TEST(CacheDir, RemoveTempFilesSweepsOnlyRegularTemporaryFiles) {
  TempDir tmp;
  EXPECT_EQ(CacheDir(tmp / "missing").remove_temp_files(), core::Result<std::uint64_t>(0));

  const CacheDir dir(tmp.path());
  struct Entry {
    const char* name;
    bool removed;
  };
  const Entry files[] = {
      {".tmp-", true},          {".tmp-abc.f32", true}, {".tmp", false},
      {".tmpx-abc.f32", false}, {"abc.f32", false},     {"x.tmp-abc", false},
  };
  for (const Entry& e : files) touch(tmp / e.name);
  fs::create_directory(tmp / ".tmp-folder");
  fs::create_symlink(tmp / "abc.f32", tmp / ".tmp-link");
  const auto count = dir.remove_temp_files();
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, 2u);
  for (const Entry& e : files) EXPECT_EQ(!fs::exists(tmp / e.name), e.removed) << e.name;
  EXPECT_TRUE(fs::exists(tmp / ".tmp-folder"));
  EXPECT_TRUE(fs::is_symlink(tmp / ".tmp-link"));
}

}  // namespace
}  // namespace dravenil::audio
