#include "dravenil-audio/transport/transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "transport_fixture.h"

namespace dravenil::audio {
namespace {

using core::EngineError;
using testing::kept;
using testing::TransportFixture;

using TransportTest = TransportFixture;

TEST_F(TransportTest, AFreshTransportIsStoppedAndCountsNothing) {
  EXPECT_EQ(transport.position(), Position{});
  EXPECT_EQ(transport.swap_stats(), SwapStats{});
  EXPECT_EQ(transport.mask_bytes(), 0u);
  EXPECT_EQ(transport.retire_overflows(), 0u);
  EXPECT_FALSE(transport.monitor_adjusted());
  EXPECT_TRUE(transport.faulted_tracks().empty());
  EXPECT_FALSE(transport.range_rest(0).has_value());

  // Nothing loaded: seek and range play change nothing, pause keeps stopped.
  transport.seek(100);
  EXPECT_TRUE(transport.play_range(0, 1000, 0, RangeAt{}).has_value());
  transport.pause();
  EXPECT_EQ(transport.position().state, TransportState::stopped);

  // Play still buffers, at frame 0 with no range; pause then pauses.
  ASSERT_TRUE(transport.play().has_value());
  EXPECT_EQ(transport.position(), (Position{0, TransportState::buffering, 0, 0, 0, std::nullopt}));
  transport.pause();
  EXPECT_EQ(transport.position().state, TransportState::paused);

  // Fill calls before anything is published play silence.
  transport.engine_started();
  EXPECT_EQ(fill(64), std::vector<float>(64, 0.0f));
}

// The names of this process's threads, as the system keeps them.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

TEST_F(TransportTest, ItsPrefetchThreadIsNamedAndEndsWithIt) {
  const auto count = [] {
    const auto names = thread_names();
    return std::count(names.begin(), names.end(), "dravenil-prefet");
  };
  // Threads name themselves as they start, and leave the task list shortly
  // after they are joined.
  const auto settles_at = [&](long want) {
    for (int i = 0; i < 1000 && count() != want; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return count() == want;
  };
  auto second = Transport::make();
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(settles_at(2)) << "this fixture's transport and the second one";
  second->end();
  EXPECT_TRUE(settles_at(1));
}

TEST_F(TransportTest, PlaysTheEditedProgrammeThroughTheFillEntry) {
  load(kept({{0, 1000}, {3000, 4000}}));
  transport.engine_started();
  ASSERT_TRUE(transport.play().has_value());
  ASSERT_TRUE(reaches(TransportState::playing));

  const auto out = play_out(2400);
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_FLOAT_EQ(out[i], samples[i]) << i;
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_FLOAT_EQ(out[1000 + i], samples[3000 + i]) << i;
  for (std::size_t i = 2000; i < 2400; ++i) ASSERT_EQ(out[i], 0.0f) << i;

  // Run to its end: stopped, at the programme's length, no underrun.
  const Position p = transport.position();
  EXPECT_EQ(p.frames, 2000u);
  EXPECT_EQ(p.state, TransportState::stopped);
  EXPECT_EQ(p.underruns, 0u);
}

TEST_F(TransportTest, SeekRelandsTheProgrammeAndKeepsAPause) {
  load(kept({{0, 1000}, {3000, 4000}}));
  transport.engine_started();
  ASSERT_TRUE(transport.play().has_value());
  ASSERT_TRUE(reaches(TransportState::playing));
  play_out(500);
  EXPECT_EQ(transport.position().frames, 500u);

  transport.seek(1500);
  ASSERT_TRUE(reaches(TransportState::playing));
  const auto out = play_out(200);
  // After the crossfade out of the old place, the new one alone.
  for (std::size_t i = edge; i < 200; ++i) ASSERT_FLOAT_EQ(out[i], samples[3500 + i]) << i;
  EXPECT_EQ(transport.position().frames, 1700u);
  EXPECT_EQ(transport.swap_stats().faded_handovers, 1u);

  transport.pause();
  transport.seek(100);
  const Position p = transport.position();
  EXPECT_EQ(p.state, TransportState::paused);
  EXPECT_EQ(p.frames, 100u);
  EXPECT_EQ(transport.swap_stats().buffering_fallbacks.total(), 0u);
}

TEST_F(TransportTest, LoadLandsThePlayheadAtTheSameSourceFrame) {
  load(kept({{0, 8000}}));
  transport.seek(2500);
  EXPECT_EQ(transport.position().frames, 2500u);
  // Cutting [1000, 2000) moves the same audio 1000 frames earlier.
  load(kept({{0, 1000}, {2000, 8000}}));
  EXPECT_EQ(transport.position().frames, 1500u);

  transport.engine_started();
  ASSERT_TRUE(transport.play().has_value());
  ASSERT_TRUE(reaches(TransportState::playing));
  const auto out = play_out(100);
  for (std::size_t i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(out[i], samples[2500 + i]) << i;

  const core::edl::Playlist p = kept({{0, 8000}});
  auto bad = PreviewSettings::make(44100, 0.0f, -2.0f);
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(transport.load_with_preview(p, rate, tracks(), false, *bad).error(),
            EngineError(EngineError::InvalidRange{}));
  EXPECT_EQ(transport.position().frames, 1600u) << "a refused load changes nothing";
}

TEST_F(TransportTest, RangeLoopsWithEdgeFadesAndGaps) {
  load(kept({{0, 8000}}));
  transport.engine_started();
  ASSERT_TRUE(transport.play_range(200, 400, 100, RangeAt{}).has_value());
  ASSERT_TRUE(reaches(TransportState::playing)) << "a range command starts playback";

  const auto out = play_out(600);
  for (std::size_t cycle = 0; cycle < 2; ++cycle) {
    const std::size_t at = cycle * 300;
    EXPECT_EQ(out[at], 0.0f) << "the first sample of a body is silent";
    EXPECT_EQ(out[at + 199], 0.0f) << "and so is the last";
    for (std::size_t i = 0; i < 200; ++i) ASSERT_FLOAT_EQ(out[at + i], faded(200, i, 200)) << i;
    for (std::size_t i = 200; i < 300; ++i) ASSERT_EQ(out[at + i], 0.0f) << i;
  }
  Position p = transport.position();
  EXPECT_EQ(p.frames, 200u);
  EXPECT_EQ(p.range, (RangeStatus{200, 400, 100, 2}));

  play_out(250);  // into the third gap
  p = transport.position();
  EXPECT_EQ(p.frames, 400u) << "the gap reports the range end";
  EXPECT_EQ(p.range, (RangeStatus{200, 400, 100, 3})) << "and the cycle as completed";

  EXPECT_EQ(transport.range_rest(100), (RangeRest{200, 400, 100, 350}));
  EXPECT_EQ(transport.range_rest(0), (RangeRest{200, 400, 100, 200})) << "gap: the next start";
  EXPECT_EQ(transport.range_rest(100000), (RangeRest{200, 400, 100, 200})) << "count 0";

  // A seek ends range play.
  transport.seek(1000);
  EXPECT_FALSE(transport.position().range.has_value());
  EXPECT_FALSE(transport.range_rest(0).has_value());
}

TEST_F(TransportTest, RangeWithGapZeroPlaysBodyAfterBody) {
  load(kept({{0, 8000}}));
  transport.engine_started();
  ASSERT_TRUE(transport.play_range(1000, 1000 + 2 * edge, 0, RangeAt{}).has_value());
  ASSERT_TRUE(reaches(TransportState::playing));
  const auto out = play_out(4 * edge);
  for (std::size_t i = 0; i < 4 * edge; ++i) ASSERT_FLOAT_EQ(out[i], faded(1000, i % (2 * edge), 2 * edge)) << i;
}

TEST_F(TransportTest, RangeCommandsRefuseBadRanges) {
  load(kept({{0, 8000}}));
  const auto resume = [](std::uint64_t from, std::optional<PlayRange> then = std::nullopt) {
    return RangeAt{RangeAt::Resume{from, then}};
  };
  struct Case {
    const char* name;
    std::uint64_t start, end;
    RangeAt at;
    bool ok;
  };
  const Case cases[] = {
      {"exactly 20 ms", 0, 2 * edge, RangeAt{}, true},
      {"a frame shorter", 0, 2 * edge - 1, RangeAt{}, false},
      {"empty", 500, 500, RangeAt{}, false},
      {"inverted", 600, 500, RangeAt{}, false},
      {"end cut to the programme, too short then", 7900, 9000, RangeAt{}, false},
      {"end cut to the programme", 7800, 9000, RangeAt{}, true},
      {"resume at the start", 200, 400, resume(200), true},
      {"resume inside", 200, 400, resume(399), true},
      {"resume at the end", 200, 400, resume(400), false},
      {"resume before the start", 200, 400, resume(199), false},
      {"resume with a next range too short", 200, 400, resume(300, PlayRange{0, 100, 0}), false},
      {"resume with a next range", 200, 400, resume(300, PlayRange{1000, 2000, 5}), true},
      {"wrap without a playing range", 200, 400, RangeAt{RangeAt::Wrap{}}, true},
  };
  for (const Case& c : cases) {
    transport.seek(0);  // no range playing
    const auto r = transport.play_range(c.start, c.end, 0, c.at);
    EXPECT_EQ(r.has_value(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(r.error(), EngineError(EngineError::InvalidRange{})) << c.name;
    }
  }
}

TEST_F(TransportTest, QueuedRangeTakesOverAtTheCycleBoundary) {
  load(kept({{0, 8000}}));
  transport.engine_started();
  ASSERT_TRUE(transport.play_range(200, 400, 0, RangeAt{RangeAt::Resume{300, PlayRange{1000, 1200, 0}}}).has_value());
  ASSERT_TRUE(reaches(TransportState::playing));
  const auto out = play_out(300);
  for (std::size_t i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(out[i], faded(200, 100 + i, 200)) << i;
  for (std::size_t i = 0; i < 200; ++i) ASSERT_FLOAT_EQ(out[100 + i], faded(1000, i, 200)) << i;

  // Wrap: the next range replaces the queue, nothing else changes.
  ASSERT_TRUE(transport.play_range(3000, 3200, 0, RangeAt{RangeAt::Wrap{}}).has_value());
  EXPECT_EQ(transport.position().range, (RangeStatus{1000, 1200, 0, 2}));
}

TEST_F(TransportTest, ALoadDuringRangePlayCarriesTheRange) {
  load(kept({{0, 8000}}));
  ASSERT_TRUE(transport.play_range(2000, 3000, 50, RangeAt{}).has_value());
  // Cutting [0, 500) moves the range 500 frames earlier.
  load(kept({{500, 8000}}));
  EXPECT_EQ(transport.position().range, (RangeStatus{1500, 2500, 50, 0}));
  // Cutting the range away ends range play.
  load(kept({{0, 1000}, {4000, 8000}}));
  EXPECT_FALSE(transport.position().range.has_value());
}

TEST_F(TransportTest, RangeRestAnswersForAudioHeardBeforeAnEditLanded) {
  load(kept({{0, 8000}}));
  transport.engine_started();
  ASSERT_TRUE(transport.play_range(2000, 3000, 50, RangeAt{}).has_value());
  ASSERT_TRUE(reaches(TransportState::playing));
  play_out(500);
  transport.pause();

  // Cutting [0, 500) lands the loop 500 frames earlier; the new state has
  // played nothing yet, so every point asked lies before the landing.
  load(kept({{500, 8000}}));
  EXPECT_EQ(transport.range_rest(100), (RangeRest{1500, 2500, 50, 1900}));
  EXPECT_EQ(transport.range_rest(500), (RangeRest{1500, 2500, 50, 1500}));
  EXPECT_EQ(transport.range_rest(0), (RangeRest{1500, 2500, 50, 2000})) << "at the landing: where the old playhead was";
}

TEST_F(TransportTest, AReadFailurePausesAndFaultsTheTrack) {
  load(kept({{0, 8000}}));
  // The cache file loses its samples after it was opened.
  std::filesystem::resize_file(dir.path(track, CacheFile::SampleFile), 0);
  // Play first: a running output reads ahead even while stopped.
  ASSERT_TRUE(transport.play().has_value());
  transport.engine_started();
  ASSERT_TRUE(reaches(TransportState::paused));
  EXPECT_EQ(transport.faulted_tracks(), std::vector<EngineError>{EngineError(EngineError::CacheUnreadable{track})});
  EXPECT_EQ(transport.play().error(), EngineError(EngineError::TrackNotReady{track}));
  EXPECT_EQ(transport.play_range(0, 1000, 0, RangeAt{}).error(), EngineError(EngineError::TrackNotReady{track}));
  // A reload with a usable feed plays again.
  transport.load(kept({{0, 8000}}), rate, {TransportTrack{{}, {}, SilentFeed{}, track}}, false);
  EXPECT_TRUE(transport.faulted_tracks().empty());
  EXPECT_TRUE(transport.play().has_value());
}

TEST_F(TransportTest, UnreadyTracksRefusePlay) {
  transport.load(kept({{0, 8000}}), rate, {TransportTrack{{}, {}, UnreadyFeed{}, track}}, false);
  EXPECT_EQ(transport.play().error(), EngineError(EngineError::TrackNotReady{track}));
  EXPECT_EQ(transport.position().state, TransportState::stopped);
}

TEST_F(TransportTest, WithTheOutputStoppedNothingIsRead) {
  load(kept({{0, 8000}}));
  ASSERT_TRUE(transport.play().has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(transport.position().state, TransportState::buffering);
  EXPECT_EQ(fill(64), std::vector<float>(64, 0.0f));

  transport.engine_started();
  ASSERT_TRUE(reaches(TransportState::playing));
  transport.engine_stopped();
  EXPECT_EQ(fill(64), std::vector<float>(64, 0.0f));
  EXPECT_EQ(transport.position().frames, 0u);
}

TEST_F(TransportTest, ReplacedStatesWaitForTheOutputThenGo) {
  load(kept({{0, 8000}}));
  transport.engine_started();
  for (std::uint64_t f : {10, 20, 30}) transport.seek(f);
  // No fill has begun since: every replaced state may still be read.
  EXPECT_EQ(transport.position().retire_len, 3u);
  fill(16);
  EXPECT_EQ(transport.position().retire_len, 3u) << "one fill may still be reading";
  fill(16);
  EXPECT_EQ(transport.position().retire_len, 0u) << "two fills later none can";
  transport.seek(40);
  transport.engine_stopped();
  EXPECT_EQ(transport.position().retire_len, 0u) << "a stopped output reads nothing";
  EXPECT_EQ(transport.retire_overflows(), 0u);
}

TEST_F(TransportTest, MixChangesAreRememberedAndReported) {
  load(kept({{0, 8000}}));
  EXPECT_FALSE(transport.monitor_adjusted());
  transport.apply({LaneMixChange{5, 0, 1.0f, true, false}});  // no such strip: skipped
  EXPECT_FALSE(transport.monitor_adjusted());
  transport.apply({LaneMixChange{0, 0, 1.0f, true, false}});
  EXPECT_TRUE(transport.monitor_adjusted());
  load(kept({{0, 4000}}));
  EXPECT_TRUE(transport.monitor_adjusted()) << "the mix outlives the plan";
  transport.apply({LaneMixChange{0, 0, 1.0f, false, false}});
  EXPECT_FALSE(transport.monitor_adjusted());
}

TEST_F(TransportTest, AfterTheEndFillsPlaySilenceAndTheHandleStays) {
  load(kept({{0, 8000}}));
  transport.engine_started();
  ASSERT_TRUE(transport.play().has_value());
  ASSERT_TRUE(reaches(TransportState::playing));
  const std::shared_ptr<RenderHandle> handle = std::move(transport).shutdown();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->published.load(), nullptr);
  std::vector<float> left(64, -1.0f), right(64, -1.0f);
  EXPECT_EQ(dravenil_rt_fill(reinterpret_cast<std::uint64_t>(handle.get()), left.data(), right.data(), 64), 64u);
  EXPECT_EQ(left, std::vector<float>(64, 0.0f));
}

}  // namespace
}  // namespace dravenil::audio
