#include "dravenil-audio/peak_pyramid.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include "dravenil-audio/peaks.h"
#include "media_writer.h"
#include "test_ids.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;
using core::EngineError;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct VectorSink : ByteSink {
  std::vector<std::uint8_t> bytes;
  std::expected<void, std::error_code> write(std::span<const std::uint8_t> b) override {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return {};
  }
};

std::vector<std::uint8_t> build(std::span<const float> samples, std::span<const std::size_t> slices = {}) {
  PyramidBuilder builder;
  std::size_t at = 0;
  for (std::size_t i = 0; at < samples.size(); ++i) {
    const std::size_t n = slices.empty() ? samples.size() : std::min(slices[i % slices.size()], samples.size() - at);
    builder.push(samples.subspan(at, n));
    at += n;
  }
  VectorSink sink;
  const auto written = builder.write_to(sink);
  EXPECT_TRUE(written.has_value() && *written);
  return sink.bytes;
}

PeakPair pair_at(const std::vector<std::uint8_t>& file, std::uint64_t offset) {
  std::uint32_t lo, hi;
  std::memcpy(&lo, &file[offset], 4);
  std::memcpy(&hi, &file[offset + 4], 4);
  return {std::bit_cast<float>(lo), std::bit_cast<float>(hi)};
}

std::vector<float> ramp(std::size_t n) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i) - 500.0f;
  return v;
}

TEST(PeakPyramid, FileLengthFollowsTheLevelCounts) {
  EXPECT_EQ(build(std::vector<float>(256, 0.5f)).size(), 24u + 8 * 9);
  EXPECT_EQ(build(std::vector<float>(257, 0.5f)).size(), 24u + 8 * 10);
  EXPECT_EQ(build({}).size(), 24u);
  EXPECT_EQ(PyramidHeader::file_len(0), 24u);
  EXPECT_EQ(PyramidHeader::file_len(65537), 24u + 8 * (257 + 129 + 65 + 33 + 17 + 9 + 5 + 3 + 2));
}

TEST(PeakPyramid, HeaderAndLevelsHoldBlockExtremes) {
  const auto samples = ramp(1000);
  const auto file = build(samples);
  ASSERT_EQ(std::string(file.begin(), file.begin() + 4), "DVPY");
  std::uint64_t frames;
  std::memcpy(&frames, &file[8], 8);
  EXPECT_EQ(frames, 1000u);
  // Level 8: blocks [0,256), [256,512), [512,768), [768,1000).
  EXPECT_EQ(pair_at(file, 24), (PeakPair{-500.0f, -245.0f}));
  EXPECT_EQ(pair_at(file, 24 + 3 * 8), (PeakPair{268.0f, 499.0f}));
  // Level 9 folds pairs of level 8.
  const std::uint64_t level9 = PyramidHeader::level_offset(1000, 9);
  EXPECT_EQ(level9, 24u + 4 * 8);
  EXPECT_EQ(pair_at(file, level9 + 8), (PeakPair{12.0f, 499.0f}));
  // Level 16: one pair for everything.
  EXPECT_EQ(pair_at(file, PyramidHeader::level_offset(1000, 16)), (PeakPair{-500.0f, 499.0f}));
}

TEST(PeakPyramid, SlicingDoesNotChangeTheFile) {
  const auto samples = ramp(1000);
  const std::size_t slices[] = {1, 7, 992};
  EXPECT_EQ(build(samples), build(samples, slices));
}

TEST(PeakPyramid, NumbersWinOverNaN) {
  std::vector<float> samples(512, nan);
  samples[300] = 0.25f;
  const auto file = build(samples);
  const PeakPair all_nan = pair_at(file, 24);
  EXPECT_EQ(all_nan, (PeakPair{inf, -inf}));
  EXPECT_EQ(pair_at(file, 32), (PeakPair{0.25f, 0.25f}));
  EXPECT_EQ(fold_pairs(std::vector<PeakPair>{{inf, -inf}, {nan, 3.0f}, {-1.0f, nan}}, 2),
            (std::vector<PeakPair>{{inf, 3.0f}, {-1.0f, -inf}}));
}

TEST(PeakPyramid, StopCheckAtTheFirstQuestionLeavesOnlyTheHeader) {
  PyramidBuilder builder;
  builder.push(ramp(1000));
  VectorSink sink;
  const auto written = builder.write_checked(sink, [] { return true; });
  EXPECT_TRUE(written.has_value() && !*written);
  EXPECT_EQ(sink.bytes.size(), 24u);
}

class PeaksTest : public ::testing::Test {
 protected:
  TempDir tmp;
  CacheDir dir{tmp.path()};
  core::TrackId track = track_id(1);

  void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) { write_bytes(path, bytes); }
  std::optional<PyramidHeader> checked(const std::vector<std::uint8_t>& bytes, bool check = false,
                                       std::uint64_t frames = 0) {
    const auto path = tmp / "check.pyr";
    write_bytes(path, bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    auto h = checked_header(fd, check, frames);
    ::close(fd);
    return h;
  }
};

TEST_F(PeaksTest, CheckedHeaderRefusesAnythingOff) {
  const auto good = build(ramp(1000));
  EXPECT_TRUE(checked(good).has_value());
  EXPECT_TRUE(checked(good, true, 1000).has_value());
  EXPECT_FALSE(checked(good, true, 999).has_value());
  auto longer = good;
  longer.push_back(0);
  EXPECT_FALSE(checked(longer).has_value());
  auto version = good;
  version[4] = 2;
  EXPECT_FALSE(checked(version).has_value());
  auto levels = good;
  levels[16] = 9;
  EXPECT_FALSE(checked(levels).has_value());
  auto magic = good;
  magic[0] = 'X';
  EXPECT_FALSE(checked(magic).has_value());
  EXPECT_FALSE(checked(std::vector<std::uint8_t>(good.begin(), good.begin() + 20)).has_value());
}

TEST_F(PeaksTest, LevelBytesAreCutToTheLevel) {
  const auto file = build(ramp(1000));
  write(dir.path(track, CacheFile::PeakPyramid), file);
  auto peaks = Peaks::open(dir, track);
  ASSERT_TRUE(peaks.has_value());
  EXPECT_EQ(peaks->header().frames, 1000u);

  auto all = peaks->level_bytes(8, 0, 100);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(*all, std::vector<std::uint8_t>(file.begin() + 24, file.begin() + 24 + 32));
  auto middle = peaks->level_bytes(9, 1, 2);
  ASSERT_TRUE(middle.has_value());
  const std::uint64_t level9 = PyramidHeader::level_offset(1000, 9);
  EXPECT_EQ(*middle, std::vector<std::uint8_t>(file.begin() + static_cast<long>(level9) + 8,
                                               file.begin() + static_cast<long>(level9) + 16));
  auto beyond = peaks->level_bytes(8, 10, 20);
  ASSERT_TRUE(beyond.has_value());
  EXPECT_TRUE(beyond->empty());
  for (std::uint32_t level : {7u, 17u}) {
    EXPECT_EQ(peaks->level_bytes(level, 0, 1).error(), EngineError(EngineError::InvalidRange{}));
  }
}

TEST_F(PeaksTest, ProcessedPyramidMustHaveTheExpectedFrames) {
  const auto hash = content_hash(5);
  write(dir.processed_pyramid_path(track, hash), build(ramp(300)));
  EXPECT_TRUE(Peaks::open_processed(dir, track, hash, 300).has_value());
  EXPECT_EQ(Peaks::open_processed(dir, track, hash, 301).error(), EngineError(EngineError::CacheUnreadable{track}));
  write(dir.path(track, CacheFile::PeakPyramid), build(ramp(300)));
  EXPECT_TRUE(Peaks::open(dir, track).has_value());
  EXPECT_EQ(Peaks::open(dir, track_id(9)).error(), EngineError(EngineError::CacheUnreadable{track_id(9)}));
}

}  // namespace
}  // namespace dravenil::audio
