// A build staged while its source is still being written (an import decoding
// its copy as the copy is made), then committed as a track's entry: the entry
// must be exactly the one a build of the finished file gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "dravenil-audio/arriving_file.h"
#include "dravenil-audio/cache_build.h"
#include "dravenil-audio/sidecar.h"
#include "media_writer.h"
#include "test_ids.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;
using core::EngineError;
namespace fs = std::filesystem;

const core::Uuid kKey = *core::Uuid::parse("0f0e0d0c-0b0a-4908-8706-050403020100");

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes `bytes` to `path` in small pieces, telling `arriving` after each; with
// `give_up_at`, abandons the file once that many bytes are written.
void trickle(const fs::path& path, const std::vector<std::uint8_t>& bytes, ArrivingFile& arriving,
             std::optional<std::size_t> give_up_at = std::nullopt) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  arriving.begun();
  constexpr std::size_t piece = 3000;  // not a multiple of any frame or block size
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (give_up_at && done >= *give_up_at) {
      arriving.abandon();
      return;
    }
    const std::size_t n = std::min(piece, bytes.size() - done);
    out.write(reinterpret_cast<const char*>(bytes.data() + done), static_cast<std::streamsize>(n));
    out.flush();
    done += n;
    arriving.arrived(done);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  arriving.complete(done);
}

class StagedBuild : public ::testing::Test {
 protected:
  TempDir tmp;
  CacheDir staged_dir{tmp / "staged"};
  CacheDir direct_dir{tmp / "direct"};
  core::TrackId track = track_id(3);
  core::ContentHash hash = content_hash(9);

  void SetUp() override {
    fs::create_directories(staged_dir.folder());
    fs::create_directories(direct_dir.folder());
  }
};

TEST_F(StagedBuild, DecodingTheFileAsItArrivesGivesTheEntryOfTheFinishedFile) {
  struct Case {
    const char* name;
    MediaSpec spec;
  };
  const int rate = 44100;
  const auto samples = sine(440.0, rate, 30000, 2);
  // RF64 and AIFF go through the engine's own header readers; an MP4 keeps its
  // index at the end, so its demuxer reads the end of the file before any audio.
  const std::vector<Case> cases{
      {"plain.wav", {"wav", "pcm_s16le", rate, 2}},
      {"rf64.wav", {"wav", "pcm_s24le", rate, 2, false, {{"rf64", "always"}}}},
      {"tone.aiff", {"aiff", "pcm_s16be", rate, 2}},
      {"tone.flac", {"flac", "flac", rate, 2}},
      {"tone.m4a", {"ipod", "aac", rate, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = tmp / c.name;
    ASSERT_EQ(write_media(source, c.spec, samples), "");
    const auto bytes = read_bytes(source);

    // The copy is written beside the decoding, piece by piece.
    const fs::path copy = tmp / (std::string("copy-") + c.name);
    ArrivingFile arriving(bytes.size());
    std::thread writer([&] { trickle(copy, bytes, arriving); });
    BuildControl control;
    auto staged = stage_entry(staged_dir, StageRequest{copy, &arriving, kKey, 48000}, control);
    writer.join();
    ASSERT_TRUE(staged.has_value()) << staged.error().message();
    EXPECT_TRUE(arriving.reached_length());
    auto committed = commit_staged(staged_dir, *staged, track, hash, control);
    ASSERT_TRUE(committed.has_value()) << committed.error().message();

    BuildControl direct_control;
    auto direct = build_entry(direct_dir, BuildRequest{source, track, hash, 48000}, direct_control);
    ASSERT_TRUE(direct.has_value()) << direct.error().message();
    EXPECT_EQ(*committed, *direct);
    for (CacheFile kind : {CacheFile::SampleFile, CacheFile::PeakPyramid, CacheFile::SidecarFile}) {
      EXPECT_EQ(read_bytes(staged_dir.path(track, kind)), read_bytes(direct_dir.path(track, kind)))
          << display_text(kind);
    }
    const std::string t = track.to_string();
    EXPECT_EQ(names_in(staged_dir.folder()), (std::vector<std::string>{t + ".f32", t + ".json", t + ".pyr"}));
    ASSERT_TRUE(staged_dir.remove_entry(track).has_value());
    ASSERT_TRUE(direct_dir.remove_entry(track).has_value());
  }
}

TEST_F(StagedBuild, AFileAbandonedMidwayFailsTheBuildAndLeavesNoFiles) {
  const auto samples = sine(440.0, 48000, 96000, 2);
  const fs::path source = tmp / "long.wav";
  ASSERT_EQ(write_media(source, {"wav", "pcm_s16le", 48000, 2}, samples), "");
  const auto bytes = read_bytes(source);

  const fs::path copy = tmp / "copy.wav";
  ArrivingFile arriving(bytes.size());
  std::thread writer([&] { trickle(copy, bytes, arriving, bytes.size() / 2); });
  BuildControl control;
  auto staged = stage_entry(staged_dir, StageRequest{copy, &arriving, kKey, 48000}, control);
  writer.join();
  ASSERT_FALSE(staged.has_value());
  EXPECT_TRUE(staged.error().is<EngineError::IoError>()) << staged.error().message();
  EXPECT_EQ(names_in(staged_dir.folder()), std::vector<std::string>{});
}

// The commit replaces whatever the track's entry held, and a commit that is
// cancelled leaves neither the entry nor the staged files.
TEST_F(StagedBuild, CommittingReplacesTheEntryAndACancelledCommitLeavesNothing) {
  const auto samples = sine(440.0, 48000, 4800, 1);
  const fs::path source = tmp / "short.wav";
  ASSERT_EQ(write_media(source, {"wav", "pcm_f32le", 48000, 1}, samples), "");
  const auto size = fs::file_size(source);

  for (bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "committed");
    // A stale entry of the track, as an earlier build left it.
    for (CacheFile kind : {CacheFile::SampleFile, CacheFile::PeakPyramid, CacheFile::SidecarFile}) {
      write_bytes(staged_dir.path(track, kind), std::vector<std::uint8_t>{1, 2, 3});
    }
    ArrivingFile arriving(size);
    arriving.complete(size);
    BuildControl control;
    auto staged = stage_entry(staged_dir, StageRequest{source, &arriving, kKey, 48000}, control);
    ASSERT_TRUE(staged.has_value()) << staged.error().message();
    EXPECT_EQ(staged->frames, 4800u);
    if (cancelled) control.cancel();
    auto committed = commit_staged(staged_dir, *staged, track, hash, control);
    if (cancelled) {
      ASSERT_FALSE(committed.has_value());
      EXPECT_EQ(committed.error(), EngineError(EngineError::Cancelled{}));
      EXPECT_EQ(names_in(staged_dir.folder()), std::vector<std::string>{});
    } else {
      ASSERT_TRUE(committed.has_value()) << committed.error().message();
      EXPECT_EQ(committed->frames, 4800u);
      const auto json = read_bytes(staged_dir.path(track, CacheFile::SidecarFile));
      EXPECT_EQ(sidecar::parse(std::string(json.begin(), json.end())),
                (SidecarParse{SidecarParse::Parsed{*committed}}));
      EXPECT_EQ(fs::file_size(staged_dir.path(track, CacheFile::SampleFile)), 4u * 4800u);
    }
  }
}

}  // namespace
}  // namespace dravenil::audio
