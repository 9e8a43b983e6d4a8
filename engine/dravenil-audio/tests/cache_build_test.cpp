#include "dravenil-audio/cache_build.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "dravenil-audio/peak_pyramid.h"
#include "dravenil-audio/recorded_caf.h"
#include "dravenil-audio/sinc_stream.h"
#include "durable_file.h"
#include "media_writer.h"
#include "test_ids.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;
using core::EngineError;
namespace fs = std::filesystem;

std::vector<float> read_f32(const fs::path& path) {
  const auto bytes = read_bytes(path);
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

class CacheBuildTest : public ::testing::Test {
 protected:
  TempDir tmp;
  CacheDir dir{tmp / "cache.nosync"};
  core::TrackId track = track_id(1);
  BuildControl control;

  void SetUp() override { fs::create_directories(dir.folder()); }

  BuildRequest request(const fs::path& source, std::uint32_t rate = 48000) {
    return BuildRequest{source, track, content_hash(7), rate};
  }

  fs::path media(const std::string& name, const MediaSpec& spec, std::span<const float> samples) {
    const auto path = tmp / name;
    EXPECT_EQ(write_media(path, spec, samples), "");
    return path;
  }

  // The folder holds exactly the three files of a complete entry, or nothing.
  void expect_entry(bool complete) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.folder())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    if (!complete) {
      EXPECT_TRUE(names.empty()) << names.size() << " files left, first " << names.front();
      return;
    }
    const std::string t = track.to_string();
    EXPECT_EQ(names, (std::vector<std::string>{t + ".f32", t + ".json", t + ".pyr"}));
  }

  void expect_valid_pyramid(std::uint64_t frames) {
    const int fd = ::open(dir.path(track, CacheFile::PeakPyramid).c_str(), O_RDONLY);
    const auto header = checked_header(fd, true, frames);
    ::close(fd);
    EXPECT_TRUE(header.has_value());
  }
};

TEST_F(CacheBuildTest, MonoMediaAtTheSessionRateIsCopiedAsDecoded) {
  const auto samples = noise(30000, 4);
  const auto source = media("mono.wav", {"wav", "pcm_f32le", 48000, 1}, samples);
  const auto sidecar = build_entry(dir, request(source), control);
  ASSERT_TRUE(sidecar.has_value()) << sidecar.error().message();
  EXPECT_EQ(*sidecar, (Sidecar{1, track, content_hash(7), 48000, 48000, false, false, 30000}));
  EXPECT_EQ(control.fraction(), 1.0f);
  expect_entry(true);
  EXPECT_EQ(read_f32(dir.path(track, CacheFile::SampleFile)), samples);
  expect_valid_pyramid(30000);
  const auto json = read_bytes(dir.path(track, CacheFile::SidecarFile));
  EXPECT_EQ(sidecar::parse(std::string(json.begin(), json.end())), (SidecarParse{SidecarParse::Parsed{*sidecar}}));
}

TEST_F(CacheBuildTest, StereoMediaAtAnotherRateIsFoldedAndConverted) {
  const auto source = media("stereo.flac", {"flac", "flac", 44100, 2}, sine(440, 44100, 44100, 2));
  const auto sidecar = build_entry(dir, request(source), control);
  ASSERT_TRUE(sidecar.has_value()) << sidecar.error().message();
  EXPECT_TRUE(sidecar->resampled);
  EXPECT_TRUE(sidecar->downmixed);
  EXPECT_EQ(sidecar->source_rate, 44100u);
  EXPECT_EQ(sidecar->frames, converted_frames(44100, 44100, 48000));
  EXPECT_EQ(fs::file_size(dir.path(track, CacheFile::SampleFile)), 4 * sidecar->frames);
  expect_valid_pyramid(sidecar->frames);
}

TEST_F(CacheBuildTest, NonFiniteSamplesBecomeZeroInSamplesAndPeaks) {
  std::vector<float> samples(1000, 0.5f);
  samples[100] = std::numeric_limits<float>::quiet_NaN();
  samples[700] = -std::numeric_limits<float>::infinity();
  const auto source = media("bad.wav", {"wav", "pcm_f32le", 48000, 1}, samples);
  ASSERT_TRUE(build_entry(dir, request(source), control).has_value());
  const auto cached = read_f32(dir.path(track, CacheFile::SampleFile));
  ASSERT_EQ(cached.size(), 1000u);
  EXPECT_EQ(cached[100], 0.0f);
  EXPECT_EQ(cached[700], 0.0f);
  EXPECT_EQ(cached[701], 0.5f);
  // Level 8: block [0, 256) holds 0 and 0.5; block [512, 768) too.
  const auto pyr = read_bytes(dir.path(track, CacheFile::PeakPyramid));
  float level8[8];
  std::memcpy(level8, &pyr[24], sizeof level8);
  EXPECT_EQ(level8[0], 0.0f);
  EXPECT_EQ(level8[1], 0.5f);
  EXPECT_EQ(level8[4], 0.0f);
}

TEST_F(CacheBuildTest, MediaThatConvertsToNothingFailsAndLeavesNoFiles) {
  // One frame at 96 kHz is a twelfth of a frame at 8 kHz: rounded, no frame.
  const auto source = media("blip.wav", {"wav", "pcm_s16le", 96000, 1}, std::vector<float>{0.5f});
  const auto result = build_entry(dir, request(source, 8000), control);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), EngineError(EngineError::MediaUnreadable{source.string(), "decoded to no samples"}));
  expect_entry(false);
}

TEST_F(CacheBuildTest, UnreadableMediaLeavesNoFilesAndReplacesNothingStale) {
  // A stale entry and a left-over temporary file from an earlier build.
  for (CacheFile f : {CacheFile::SampleFile, CacheFile::PeakPyramid, CacheFile::SidecarFile}) {
    std::ofstream(dir.path(track, f)) << "stale";
  }
  std::ofstream(dir.temp_path(track, CacheFile::SampleFile)) << "left over";
  const auto source = tmp / "text.wav";
  write_bytes(source, std::vector<std::uint8_t>(100, 'x'));
  const auto result = build_entry(dir, request(source), control);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<EngineError::MediaUnreadable>()) << result.error().message();
  expect_entry(false);
}

TEST_F(CacheBuildTest, CancellingBeforeOrDuringTheBuildLeavesNoFiles) {
  const auto source = media("long.wav", {"wav", "pcm_s16le", 44100, 2}, sine(220, 44100, 44100 * 60, 2));
  control.cancel();
  EXPECT_EQ(build_entry(dir, request(source), control).error(), EngineError(EngineError::Cancelled{}));
  expect_entry(false);

  BuildControl running;
  std::jthread canceller([&] {
    while (running.fraction() < 0.05f) std::this_thread::yield();
    running.cancel();
  });
  const auto result = build_entry(dir, request(source), running);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), EngineError(EngineError::Cancelled{}));
  EXPECT_LT(running.fraction(), 1.0f);
  expect_entry(false);
}

TEST_F(CacheBuildTest, AFailingFirstRemovalIsGivenAsItIs) {
  fs::create_directories(dir.path(track, CacheFile::SampleFile) / "inside");
  const auto source = media("mono.wav", {"wav", "pcm_s16le", 48000, 1}, sine(440, 48000, 100));
  const auto result = build_entry(dir, request(source), control);
  ASSERT_FALSE(result.has_value());
  const auto* io = result.error().get_if<EngineError::IoError>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->path, dir.path(track, CacheFile::SampleFile).string());
}

TEST_F(CacheBuildTest, ProjectedSizeCountsSamplesAndPyramid) {
  EXPECT_EQ(projected_entry_bytes(48000, 48000, 48000), 192000 + PyramidHeader::file_len(48000));
  EXPECT_EQ(projected_entry_bytes(44100, 44100, 48000), 4 * 48000 + PyramidHeader::file_len(48000));
  EXPECT_EQ(projected_entry_bytes(3, 0, 2), 4 * 6 + PyramidHeader::file_len(6));  // rate 0 counts as 1
  EXPECT_EQ(projected_entry_bytes(std::numeric_limits<std::uint64_t>::max(), 1, 48000),
            std::numeric_limits<std::uint64_t>::max());
}

TEST(CacheWriteFailure, AFullVolumeNeedsTheProjectedBytes) {
  const auto full = detail::write_failure("/c/x.f32", std::make_error_code(std::errc::no_space_on_device), 1234);
  EXPECT_EQ(full, EngineError(EngineError::InsufficientDiskSpace{1234, 0}));
  const auto other = detail::write_failure("/c/x.f32", std::make_error_code(std::errc::io_error), 1234);
  EXPECT_TRUE(other.is<EngineError::IoError>());
}

// ---- recordings ----------------------------------------------------------

class RecordedBuildTest : public CacheBuildTest {
 protected:
  int takes = 0;

  fs::path recording(const std::vector<float>& samples, std::uint64_t header_frames, std::uint32_t rate = 48000,
                     std::size_t extra_bytes = 0) {
    const auto header = recorded_caf::header(rate, true, header_frames);
    std::vector<std::uint8_t> bytes(header.size() + 4 * samples.size() + extra_bytes, 0);
    std::memcpy(bytes.data(), header.data(), header.size());
    std::memcpy(bytes.data() + header.size(), samples.data(), 4 * samples.size());
    const auto path = tmp / ("take-" + std::to_string(++takes) + ".caf");
    write_bytes(path, bytes);
    return path;
  }
};

TEST_F(RecordedBuildTest, SealedRecordingIsCopiedExactly) {
  const auto samples = noise(1025, 9);
  const auto source = recording(samples, 1025);
  const auto sidecar = build_recorded_entry(dir, request(source), 1025, control);
  ASSERT_TRUE(sidecar.has_value()) << sidecar.error().message();
  EXPECT_EQ(*sidecar, (Sidecar{1, track, content_hash(7), 48000, 48000, false, false, 1025}));
  EXPECT_EQ(control.fraction(), 1.0f);
  EXPECT_EQ(read_f32(dir.path(track, CacheFile::SampleFile)), samples);
  expect_valid_pyramid(1025);
  expect_entry(true);
}

TEST_F(RecordedBuildTest, RecordingsThatDisagreeWithTheSealAreRefused) {
  const std::string disagrees = "recorded CAF format or usable extent disagrees with sealed membership";
  const auto samples = noise(300, 2);
  auto infinite = samples;
  infinite[150] = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    fs::path source;
    std::uint64_t sealed;
    std::string reason;
  };
  const Case cases[] = {
      {"header declares one frame more", recording(samples, 301), 300, disagrees},
      {"one byte after the data", recording(samples, 300, 48000, 1), 300, disagrees},
      {"another rate", recording(samples, 300, 44100), 300, disagrees},
      {"an infinity", recording(infinite, 300), 300, "nonfinite recorded PCM"},
      {"length overflow", recording(samples, 300), std::numeric_limits<std::uint64_t>::max() / 4,
       "recorded source length overflow"},
  };
  for (const Case& c : cases) {
    const auto result = build_recorded_entry(dir, request(c.source), c.sealed, control);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), EngineError(EngineError::MediaUnreadable{c.source.string(), c.reason})) << c.name;
    expect_entry(false);
  }
  const auto shorter = tmp / "short.caf";
  write_bytes(shorter, std::vector<std::uint8_t>(40, 0));
  const auto result = build_recorded_entry(dir, request(shorter), 0, control);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<EngineError::IoError>());
}

}  // namespace
}  // namespace dravenil::audio
