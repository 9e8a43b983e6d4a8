#include "dravenil-audio/cache_validation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "dravenil-audio/cache_build.h"
#include "dravenil-audio/peak_pyramid.h"
#include "dravenil-audio/track_cache.h"
#include "media_writer.h"
#include "test_ids.h"

namespace dravenil::audio {

void PrintTo(const RebuildReason& reason, std::ostream* os) { *os << reason.message(); }

namespace {

using namespace dravenil::audio::testing;
namespace fs = std::filesystem;

struct VectorSink : ByteSink {
  std::vector<std::uint8_t> bytes;
  std::expected<void, std::error_code> write(std::span<const std::uint8_t> b) override {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return {};
  }
};

std::vector<std::uint8_t> pyramid_bytes(std::uint64_t frames) {
  PyramidBuilder builder;
  builder.push(std::vector<float>(frames, 0.25f));
  VectorSink sink;
  (void)builder.write_to(sink);
  return sink.bytes;
}

void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
void put_u64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t v) { std::memcpy(&bytes[at], &v, 8); }

class ValidationTest : public ::testing::Test {
 protected:
  TempDir tmp;
  CacheDir dir{tmp.path()};
  core::TrackId track = track_id(1);
  Sidecar sidecar{1, track, content_hash(3), 48000, 44100, true, false, 300};

  // A complete, valid entry of 300 frames.
  void SetUp() override {
    write_bytes(dir.path(track, CacheFile::SampleFile), std::vector<std::uint8_t>(1200, 0));
    write_bytes(dir.path(track, CacheFile::PeakPyramid), pyramid_bytes(300));
    write_sidecar(sidecar::to_bytes(sidecar));
  }
  void write_sidecar(const std::string& text) {
    std::ofstream(dir.path(track, CacheFile::SidecarFile), std::ios::binary | std::ios::trunc) << text;
  }
  RebuildReason reason() {
    auto result = validate(dir, track, content_hash(3));
    EXPECT_FALSE(result.has_value());
    return result ? RebuildReason{} : result.error();
  }
};

TEST_F(ValidationTest, ACompleteEntryGivesItsSidecar) {
  const auto result = validate(dir, track, content_hash(3));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(*result, sidecar);
}

TEST_F(ValidationTest, WithoutASidecarTheEntryIsNotBuilt) {
  fs::remove(dir.path(track, CacheFile::SidecarFile));
  const RebuildReason r = reason();
  EXPECT_EQ(r, RebuildReason{RebuildReason::NotBuilt{}});
  EXPECT_EQ(r.message(), "the audio cache has not been built yet");
}

TEST_F(ValidationTest, SidecarProblems) {
  write_sidecar("{\"format_version\":2}");
  EXPECT_EQ(reason().message(), "the cache sidecar is format version 2, this version uses 1; it will be rebuilt");

  write_sidecar("{\"format_version\":1}");
  const RebuildReason malformed = reason();
  const auto* invalid = std::get_if<RebuildReason::Invalid>(&malformed.value);
  ASSERT_NE(invalid, nullptr);
  EXPECT_EQ(invalid->file, CacheFile::SidecarFile);
  EXPECT_NE(invalid->detail.find("track_id"), std::string::npos) << invalid->detail;

  Sidecar other = sidecar;
  other.content_hash = content_hash(4);
  write_sidecar(sidecar::to_bytes(other));
  EXPECT_EQ(reason().message(), "the cache sidecar is invalid (it records different media); it will be rebuilt");
}

TEST_F(ValidationTest, SampleFileProblems) {
  auto bytes = std::vector<std::uint8_t>(1201, 0);
  write_bytes(dir.path(track, CacheFile::SampleFile), bytes);
  EXPECT_EQ(reason().message(),
            "the cache sample file is invalid (1201 bytes where the sidecar records 300 frames); it will be rebuilt");
  fs::remove(dir.path(track, CacheFile::SampleFile));
  EXPECT_EQ(
      reason(),
      (RebuildReason{RebuildReason::Invalid{CacheFile::SampleFile, "cannot read it: No such file or directory"}}));
}

TEST_F(ValidationTest, PyramidProblems) {
  const auto good = pyramid_bytes(300);
  auto version = good;
  put_u32(version, 4, 3);
  auto frames = good;
  put_u64(frames, 8, 299);
  auto levels = good;
  put_u32(levels, 20, 15);
  auto magic = good;
  magic[3] = 'X';
  auto longer = good;
  longer.push_back(0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    RebuildReason expected;
  };
  const Case cases[] = {
      {"version 3", version, {RebuildReason::Version{CacheFile::PeakPyramid, 3}}},
      {"299 frames", frames, invalid("its header records 299 frames where the sidecar records 300 frames")},
      {"levels", levels, invalid("its level range is not 8 to 16")},
      {"magic", magic, invalid("its header is not DVPY")},
      {"one byte longer", longer, invalid("105 bytes where its header implies 104")},
      {"shorter than a header", std::vector<std::uint8_t>(good.begin(), good.begin() + 10),
       invalid("cannot read its header: the file ends inside the 24-byte header")},
  };
  for (const Case& c : cases) {
    write_bytes(dir.path(track, CacheFile::PeakPyramid), c.bytes);
    EXPECT_EQ(reason(), c.expected) << c.name;
  }
  EXPECT_EQ(invalid("x").message(), "the cache peak pyramid is invalid (x); it will be rebuilt");
  fs::remove(dir.path(track, CacheFile::PeakPyramid));
  EXPECT_EQ(reason(), invalid("cannot read it: No such file or directory"));
}

TEST(BuiltEntry, ValidatesAndReadsBack) {
  TempDir tmp;
  const CacheDir dir(tmp / "cache.nosync");
  std::filesystem::create_directories(dir.folder());
  const auto source = tmp / "voice.wav";
  const auto samples = noise(5000, 11);
  ASSERT_EQ(write_media(source, {"wav", "pcm_f32le", 48000, 1}, samples), "");
  BuildControl control;
  const auto built = build_entry(dir, BuildRequest{source, track_id(2), content_hash(2), 48000}, control);
  ASSERT_TRUE(built.has_value()) << built.error().message();

  const auto valid = validate(dir, track_id(2), content_hash(2));
  ASSERT_TRUE(valid.has_value()) << valid.error().message();
  EXPECT_EQ(*valid, *built);
  auto cache = TrackCache::open(dir, track_id(2), valid->frames);
  ASSERT_TRUE(cache.has_value());
  EXPECT_EQ(cache->read(0, 5000, 5000), core::Result<std::vector<float>>(samples));
}

}  // namespace
}  // namespace dravenil::audio
