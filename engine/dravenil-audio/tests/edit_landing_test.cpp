// Edits while playing: the new programme takes over at the same point of the
// recording, the old and new audio meet in a 10 ms crossfade, and the fill
// that plays across the seam allocates nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "counting_allocator.h"
#include "dravenil-audio/transport/transport.h"
#include "transport_fixture.h"

namespace dravenil::audio {
namespace {

using testing::kept;

class EditLandingTest : public testing::TransportFixture {
 protected:
  static constexpr float step = 1e-4f;  // between neighbouring source samples

  void SetUp() override {
    TransportFixture::SetUp();
    install_allocation_watch(&testing::counting_watch());
    load(kept({{0, frames}}));
    transport.engine_started();
    ASSERT_TRUE(transport.play().has_value());
    ASSERT_TRUE(reaches(TransportState::playing));
  }

  void TearDown() override { install_allocation_watch(nullptr); }

  // The largest difference between neighbouring output samples.
  static float largest_step(const std::vector<float>& out) {
    float largest = 0.0f;
    for (std::size_t i = 1; i < out.size(); ++i) largest = std::max(largest, std::fabs(out[i] - out[i - 1]));
    return largest;
  }
};

TEST_F(EditLandingTest, ACutBehindThePlayheadContinuesTheSameAudioThroughTheCrossfade) {
  const std::uint64_t allocations = testing::counted_on_this_thread();
  const auto before = play_out(2000);
  // 500 frames before the playhead go: the same source frame, 500 earlier.
  load(kept({{0, 500}, {1000, frames}}));
  EXPECT_EQ(transport.position().frames, 1500u);
  const auto after = play_out(1000);

  EXPECT_FLOAT_EQ(before.back(), samples[1999]);
  for (std::size_t i = 0; i < after.size(); ++i) ASSERT_NEAR(after[i], samples[2000 + i], 1e-6f) << i;
  const Position p = transport.position();
  EXPECT_EQ(p.frames, 2500u);
  EXPECT_EQ(p.state, TransportState::playing);
  EXPECT_EQ(p.underruns, 0u);
  const SwapStats stats = transport.swap_stats();
  EXPECT_EQ(stats.faded_handovers, 1u);
  EXPECT_EQ(stats.hard_switches, 0u);
  EXPECT_EQ(stats.buffering_fallbacks.total(), 0u);
  EXPECT_EQ(testing::counted_on_this_thread(), allocations) << "the fill allocated";
}

TEST_F(EditLandingTest, ACutRightAfterThePlayheadCrossfadesIntoTheNextKeptAudio) {
  play_out(2000);
  load(kept({{0, 2000}, {3000, frames}}));
  EXPECT_EQ(transport.position().frames, 2000u) << "lands at the next kept audio";
  const auto after = play_out(400);

  // Over 10 ms the old audio (source 2000 on) gives way to the new (source
  // 3000 on), the first sample already one step along; then the new alone.
  for (std::size_t i = 0; i < edge; ++i) {
    const float old = samples[2000 + i];
    const float now = samples[3000 + i];
    ASSERT_NEAR(after[i], old + static_cast<float>(i + 1) / edge * (now - old), 1e-6f) << i;
  }
  for (std::size_t i = edge; i < after.size(); ++i) ASSERT_FLOAT_EQ(after[i], samples[3000 + i]) << i;
  // A hard cut would jump by the 1000 frames cut; the crossfade spreads it.
  EXPECT_LT(largest_step(after), 1000 * step / edge + 2 * step);
  EXPECT_EQ(transport.position().frames, 2400u);
  EXPECT_EQ(transport.swap_stats().faded_handovers, 1u);
}

TEST_F(EditLandingTest, WhileTheOutputPlaysOnTheHandoverSkipsWhatItPlayedMeanwhile) {
  // The output keeps pulling (about four times real time) while the edit is
  // prepared; whatever it plays of the old programme meanwhile is skipped
  // in the new one, so no frame repeats or goes missing.
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> pulled{0};
  std::vector<float> out;
  out.reserve(2 * frames);
  std::uint64_t allocations = UINT64_MAX;
  std::thread output([&] {
    const std::uint64_t first = testing::counted_on_this_thread();
    std::vector<float> left(64), right(64);
    const auto address = reinterpret_cast<std::uint64_t>(transport.handle().get());
    while (!stop.load()) {
      dravenil_rt_fill(address, left.data(), right.data(), 64);
      out.insert(out.end(), left.begin(), left.end());
      pulled.fetch_add(64);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    allocations = testing::counted_on_this_thread() - first;
  });
  while (pulled.load() < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  load(kept({{0, 300}, {600, frames}}));
  const std::uint64_t landed = pulled.load();
  while (pulled.load() < landed + 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop = true;
  output.join();

  // From source frame 0 on, one step per frame, up to where the output went.
  ASSERT_GT(out.size(), landed + 500);
  for (std::size_t i = 0; i < landed + 500; ++i) ASSERT_NEAR(out[i], samples[i], 1e-6f) << i;
  EXPECT_EQ(transport.swap_stats().faded_handovers, 1u);
  EXPECT_EQ(transport.swap_stats().buffering_fallbacks.total(), 0u);
  EXPECT_EQ(allocations, 0u);
}

TEST_F(EditLandingTest, ASecondLoadBeforeTheFirstWasTakenIsAHardSwitch) {
  play_out(1000);
  load(kept({{0, 200}, {400, frames}}));
  load(kept({{0, 100}, {400, frames}}));
  // The output goes from the state it played straight to the second one,
  // which was handed over from the first.
  const auto after = play_out(200);
  for (std::size_t i = 0; i < after.size(); ++i) ASSERT_FLOAT_EQ(after[i], samples[1000 + i]) << i;
  const SwapStats stats = transport.swap_stats();
  EXPECT_EQ(stats.faded_handovers, 0u);
  EXPECT_EQ(stats.hard_switches, 1u);
  EXPECT_EQ(stats.buffering_fallbacks.total(), 0u);
}

TEST_F(EditLandingTest, AnEditWhilePausedPublishesAtOnceAndStaysPaused) {
  play_out(1000);
  transport.pause();
  load(kept({{500, frames}}));
  const Position p = transport.position();
  EXPECT_EQ(p.state, TransportState::paused);
  EXPECT_EQ(p.frames, 500u);
  EXPECT_EQ(transport.swap_stats(), SwapStats{});
}

TEST_F(EditLandingTest, ASeekWhilePlayingCrossfadesIntoTheNewPlace) {
  play_out(1000);
  transport.seek(5000);
  const auto after = play_out(200);
  for (std::size_t i = 0; i < edge; ++i) {
    const float old = samples[1000 + i];
    const float now = samples[5000 + i];
    ASSERT_NEAR(after[i], old + static_cast<float>(i + 1) / edge * (now - old), 1e-6f) << i;
  }
  for (std::size_t i = edge; i < after.size(); ++i) ASSERT_FLOAT_EQ(after[i], samples[5000 + i]) << i;
  EXPECT_EQ(transport.swap_stats().faded_handovers, 1u);
}

TEST_F(EditLandingTest, NearTheEndTheCrossfadeTakesWhatTheOldProgrammeHasLeft) {
  play_out(frames - 20);
  transport.seek(1000);
  const auto after = play_out(200);
  // 20 frames of old audio, then the rest of the fade blends out of silence.
  for (std::size_t i = 0; i < edge; ++i) {
    const float old = i < 20 ? samples[frames - 20 + i] : 0.0f;
    const float now = samples[1000 + i];
    ASSERT_NEAR(after[i], old + static_cast<float>(i + 1) / edge * (now - old), 1e-6f) << i;
  }
  EXPECT_EQ(transport.swap_stats().faded_handovers, 1u);
}

}  // namespace
}  // namespace dravenil::audio
