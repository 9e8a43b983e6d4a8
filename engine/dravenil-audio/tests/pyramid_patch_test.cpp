#include "dravenil-audio/pyramid_patch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <fcntl.h>

#include "dravenil-audio/unique_fd.h"
#include "media_writer.h"

namespace dravenil::audio {
namespace {

using testing::TempDir;

struct BytesSink : ByteSink {
  std::vector<std::uint8_t> bytes;
  std::expected<void, std::error_code> write(std::span<const std::uint8_t> b) override {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return {};
  }
};

std::vector<std::uint8_t> as_bytes(std::span<const float> samples) {
  std::vector<std::uint8_t> out(samples.size() * 4);
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

std::vector<std::uint8_t> pyramid_of(std::span<const float> samples) {
  PyramidBuilder builder;
  builder.push(samples);
  BytesSink sink;
  EXPECT_TRUE(builder.write_to(sink).value_or(false));
  return sink.bytes;
}

std::vector<std::uint8_t> written(PyramidBuilder builder) {
  BytesSink sink;
  EXPECT_TRUE(builder.write_to(sink).value_or(false));
  return sink.bytes;
}

// A processed track as the studio rewrites it: the old samples with their
// pyramid on disk; each stretch is written into the sample file first and then
// handed to the patch, as the studio code does.
class PatchFixture : public ::testing::Test {
 protected:
  void make(std::size_t frames) {
    samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) samples[i] = static_cast<float>(i % 97) / 100.0f - 0.4f;
    testing::write_bytes(sample_path(), as_bytes(samples));
    testing::write_bytes(pyramid_path(), pyramid_of(samples));
  }
  PyramidPatch open() {
    auto patch = PyramidPatch::open(pyramid_path(), sample_path(), samples.size());
    EXPECT_TRUE(patch.has_value());
    return std::move(*patch);
  }
  // New samples for [first, last): louder than anything before, so a block
  // that missed them shows.
  std::vector<float> stretch(std::size_t first, std::size_t last) {
    std::vector<float> fresh;
    for (std::size_t i = first; i < last; ++i) fresh.push_back(static_cast<float>(i % 13) - 6.0f);
    std::copy(fresh.begin(), fresh.end(), samples.begin() + static_cast<std::ptrdiff_t>(first));
    testing::write_bytes(sample_path(), as_bytes(samples));
    return fresh;
  }
  void write(PyramidPatch& patch, std::size_t first, std::size_t last) {
    const auto fresh = stretch(first, last);
    ASSERT_TRUE(patch.write(first, fresh).has_value());
  }
  std::filesystem::path sample_path() const { return dir / "track.f32"; }
  std::filesystem::path pyramid_path() const { return dir / "track.pyr"; }

  TempDir dir;
  std::vector<float> samples;
};

constexpr std::uint64_t header_and_pairs(std::uint64_t frames) { return 24 + 8 * ((frames + 255) / 256); }

TEST_F(PatchFixture, ContinuousWritesRefoldNothingAndCountOneSeek) {
  make(1000);
  PyramidPatch patch = open();
  write(patch, 0, 100);
  write(patch, 100, 300);
  EXPECT_EQ(patch.bytes_read(), header_and_pairs(1000));
  EXPECT_EQ(patch.seeks(), 1u);
  ASSERT_TRUE(patch.close().has_value());
  // Block 1 (256-511) was completed from frames 300-511 of the file.
  EXPECT_EQ(patch.bytes_read(), header_and_pairs(1000) + 4 * 212);
  auto builder = std::move(patch).into_builder();
  ASSERT_TRUE(builder.has_value());
  EXPECT_EQ(written(std::move(*builder)), pyramid_of(samples));
}

TEST_F(PatchFixture, GapCompletesThePendingBlockThenReadsUpToTheWrite) {
  make(1000);
  PyramidPatch patch = open();
  write(patch, 0, 200);
  write(patch, 300, 400);
  // Frames 200-255 complete block 0, frames 256-299 lead into block 1.
  EXPECT_EQ(patch.bytes_read(), header_and_pairs(1000) + 4 * (56 + 44));
  EXPECT_EQ(patch.seeks(), 2u);
  ASSERT_TRUE(patch.close().has_value());
  auto builder = std::move(patch).into_builder();
  ASSERT_TRUE(builder.has_value());
  EXPECT_EQ(written(std::move(*builder)), pyramid_of(samples));
}

TEST_F(PatchFixture, GapsInsideBlocksAndAcrossManyBlocksMatchAFullFold) {
  make(5000);
  PyramidPatch patch = open();
  write(patch, 10, 20);      // first write in the middle of block 0
  write(patch, 30, 40);      // gap inside the pending block
  write(patch, 1500, 2600);  // skips whole blocks, which keep their old pairs
  write(patch, 2600, 2700);
  write(patch, 4990, 5000);  // the short last block
  ASSERT_TRUE(patch.close().has_value());
  EXPECT_EQ(patch.seeks(), 4u);
  auto builder = std::move(patch).into_builder();
  ASSERT_TRUE(builder.has_value());
  EXPECT_EQ(written(std::move(*builder)), pyramid_of(samples));
}

TEST_F(PatchFixture, WritesItCannotFollowMakeItUnusableWithoutFailing) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> writes;
  };
  const Case cases[] = {
      {"going back", {{0, 300}, {150, 160}}},
      {"past the track's end", {{900, 1100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(1000);
    PyramidPatch patch = open();
    for (auto [first, last] : c.writes) {
      std::vector<float> fresh(last - first, 1.0f);
      EXPECT_TRUE(patch.write(first, fresh).has_value());
    }
    EXPECT_FALSE(patch.usable());
    const auto seeks = patch.seeks();
    std::vector<float> later(10, 2.0f);
    EXPECT_TRUE(patch.write(990, later).has_value());
    EXPECT_EQ(patch.seeks(), seeks);
    EXPECT_TRUE(patch.close().has_value());
    EXPECT_FALSE(std::move(patch).into_builder().has_value());
  }
}

TEST_F(PatchFixture, APendingBlockNeedsCloseAndAnEmptyWriteChangesNothing) {
  make(1000);
  PyramidPatch patch = open();
  EXPECT_TRUE(patch.write(500, {}).has_value());
  EXPECT_EQ(patch.seeks(), 0u);
  EXPECT_EQ(patch.bytes_read(), header_and_pairs(1000));
  write(patch, 0, 100);
  EXPECT_FALSE(std::move(patch).into_builder().has_value());

  PyramidPatch again = open();
  write(again, 0, 100);
  ASSERT_TRUE(again.close().has_value());
  EXPECT_TRUE(std::move(again).into_builder().has_value());
}

TEST_F(PatchFixture, OpenRefusesAPyramidOfAnotherLength) {
  make(1000);
  auto patch = PyramidPatch::open(pyramid_path(), sample_path(), 999);
  ASSERT_FALSE(patch.has_value());
  EXPECT_EQ(patch.error(), make_error_code(PyramidPatchError::unusable));
  EXPECT_EQ(patch.error().message(), "pyramid unusable");
  EXPECT_FALSE(PyramidPatch::open(dir / "missing.pyr", sample_path(), 1000).has_value());
}

TEST_F(PatchFixture, AReadFailureKeepsTheLastEnd) {
  make(1000);
  PyramidPatch patch = open();
  write(patch, 0, 100);
  // The file loses the frames the next gap must read back.
  std::filesystem::resize_file(sample_path(), 4 * 150);
  std::vector<float> fresh(10, 1.0f);
  EXPECT_FALSE(patch.write(400, fresh).has_value());
  // The continuation of the first write still joins: nothing moved.
  EXPECT_TRUE(patch.write(100, fresh).has_value());
  EXPECT_EQ(patch.seeks(), 2u);
  EXPECT_TRUE(patch.usable());
}

TEST_F(PatchFixture, FoldFileMatchesTheBuilderStopsAndRefusesAShortFile) {
  make(300000);
  UniqueFd fd(::open(sample_path().c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  std::uint64_t bytes = 0;
  auto folded = fold_file(
      fd.get(), samples.size(), [] { return false; }, bytes);
  ASSERT_TRUE(folded.has_value() && folded->has_value());
  EXPECT_EQ(bytes, 4u * samples.size());
  EXPECT_EQ(written(std::move(**folded)), pyramid_of(samples));

  int asked = 0;
  auto stopped = fold_file(
      fd.get(), samples.size(), [&] { return ++asked > 0; }, bytes);
  ASSERT_TRUE(stopped.has_value());
  EXPECT_FALSE(stopped->has_value());

  auto empty = fold_file(
      fd.get(), 0, [] { return true; }, bytes);
  ASSERT_TRUE(empty.has_value() && empty->has_value());
  EXPECT_EQ((*empty)->total(), 0u);

  EXPECT_FALSE(fold_file(
                   fd.get(), samples.size() + 1, [] { return false; }, bytes)
                   .has_value());
}

}  // namespace
}  // namespace dravenil::audio
