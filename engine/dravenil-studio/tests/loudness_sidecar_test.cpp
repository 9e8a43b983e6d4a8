#include "dravenil-studio/loudness_sidecar.h"

#include <thread>

#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace dravenil::studio::loudness {
namespace {

using namespace studio::testing;

class LoudnessSidecar : public ::testing::Test {
 protected:
  void SetUp() override { write_processed(dir.path(), key, sidecar); }

  TempDir dir;
  const core::TrackId track = track_id(1);
  const core::ContentHash key = filled_hash(0xab);
  const audio::Sidecar sidecar = sidecar_for(track, 10);
  const Audio measured{audio::CacheDir(dir.path()).processed_path(track, key), key};
};

TEST_F(LoudnessSidecar, AFigureReadsBackExactly) {
  ASSERT_TRUE(write(dir.path(), sidecar, measured, -16.25).has_value());
  EXPECT_EQ(read(dir.path(), sidecar, measured), std::optional<std::optional<double>>(-16.25));
  EXPECT_TRUE(std::filesystem::exists(path(dir.path(), sidecar, key)));
}

TEST_F(LoudnessSidecar, NoFigureDiffersFromNoSidecar) {
  EXPECT_EQ(read(dir.path(), sidecar, measured), std::nullopt);
  ASSERT_TRUE(write(dir.path(), sidecar, measured, std::nullopt).has_value());
  EXPECT_EQ(read(dir.path(), sidecar, measured), std::optional<std::optional<double>>(std::optional<double>()));
}

TEST_F(LoudnessSidecar, AChangedFileOrTrackIsNotTrusted) {
  ASSERT_TRUE(write(dir.path(), sidecar, measured, -20.0).has_value());
  auto other = sidecar;
  other.frames = 11;
  EXPECT_EQ(read(dir.path(), other, measured), std::nullopt);

  // A copy in the old file's place is another file.
  const auto copy = dir.path() / "copy";
  std::filesystem::copy_file(measured.path, copy);
  std::filesystem::rename(copy, measured.path);
  EXPECT_EQ(read(dir.path(), sidecar, measured), std::nullopt);
}

TEST_F(LoudnessSidecar, AnExtraKeyIsNotTrusted) {
  ASSERT_TRUE(write(dir.path(), sidecar, measured, -20.0).has_value());
  const auto file = path(dir.path(), sidecar, key);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  text.insert(text.size() - 1, ",\"extra\":1");
  write_file(file, text);
  EXPECT_EQ(read(dir.path(), sidecar, measured), std::nullopt);
}

TEST_F(LoudnessSidecar, ARepeatedKeyIsNotTrusted) {
  ASSERT_TRUE(write(dir.path(), sidecar, measured, -20.0).has_value());
  const auto file = path(dir.path(), sidecar, key);
  std::ifstream in(file);
  const std::string stored((std::istreambuf_iterator<char>(in)), {});
  // Each file would be trusted if a repeated key simply took its last value.
  struct Case {
    std::string after;
    std::string repeat;
  };
  const Case cases[] = {
      {"\"format_version\":1", ",\"format_version\":1"},
      {"\"audio\":{", "\"inode\":0,"},
      {"\"track\":{", "\"frames\":10,"},
      {"\"integrated_lufs_bits\":", "0,\"integrated_lufs_bits\":"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeat);
    std::string text = stored;
    const std::size_t at = text.find(c.after);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + c.after.size(), c.repeat);
    write_file(file, text);
    EXPECT_EQ(read(dir.path(), sidecar, measured), std::nullopt);
  }
  write_file(file, stored);
  EXPECT_EQ(read(dir.path(), sidecar, measured), std::optional<std::optional<double>>(-20.0));
}

TEST_F(LoudnessSidecar, WritingNeedsTheMeasuredFile) {
  const Audio missing{dir.path() / "missing.f32", key};
  EXPECT_EQ(write(dir.path(), sidecar, missing, -20.0).error(), StudioError::input("metered audio unreadable"));
}

TEST_F(LoudnessSidecar, SweepDeletesOnlyUnkeptLoudnessSidecars) {
  ASSERT_TRUE(write(dir.path(), sidecar, measured, -20.0).has_value());
  const auto kept = path(dir.path(), sidecar, key);
  const auto stale = path(dir.path(), sidecar, filled_hash(0xcd));
  std::filesystem::copy_file(kept, stale);
  write_file(dir.path() / "x.loudness", "{}");
  ASSERT_TRUE(sweep(dir.path(), {kept}).has_value());
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "x.loudness"));

  ASSERT_TRUE(sweep(dir.path(), {}).has_value());
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_TRUE(std::filesystem::exists(measured.path));
}

}  // namespace
}  // namespace dravenil::studio::loudness
