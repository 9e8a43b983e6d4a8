#include "dravenil-audio/transport/realtime_fill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "dravenil-audio/transport/render_handle.h"
#include "playback_fixture.h"
#include "transport/playback_state.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;

std::uint64_t address(RenderHandle& h) { return reinterpret_cast<std::uint64_t>(&h); }

class FillTest : public ::testing::Test {
 protected:
  TempDir tmp;
  RenderHandle handle;
  core::TrackId a = track_id(1);
  core::TrackId b = track_id(2);
  std::shared_ptr<const TrackCache> ones = cache_of(tmp, a, std::vector<float>(4000, 1.0f));
  std::shared_ptr<const TrackCache> counting = cache_of(tmp, b, ramp_samples(4000, 0.001f));

  void SetUp() override { handle.running = true; }

  // A rolling state of `plan` at `landing` with full rings, published.
  std::shared_ptr<PlaybackState> play(std::shared_ptr<const Plan> plan, std::uint64_t landing = 0,
                                      std::optional<PlayRange> range = std::nullopt, MixMap mix = {}) {
    auto s = PlaybackState::make(std::move(plan), landing, range, mix);
    fill_rings(*s);
    s->rolling = true;
    handle.published = s.get();
    return s;
  }
  std::vector<float> fill(std::uint32_t n) {
    std::vector<float> left(n, 9.0f), right(n, 9.0f);
    EXPECT_EQ(dravenil_rt_fill(address(handle), left.data(), right.data(), n), n);
    EXPECT_EQ(left, right);
    return left;
  }
};

TEST_F(FillTest, RefusesBadArgumentsWithoutTouchingTheBuffers) {
  alignas(16) float buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), 5.0f);
  float* odd = reinterpret_cast<float*>(reinterpret_cast<char*>(buffer) + 2);
  struct Case {
    const char* name;
    std::uint64_t handle;
    float* left;
    float* right;
    std::uint32_t frames;
  };
  const Case cases[] = {
      {"null handle", 0, buffer, buffer + 32, 8},
      {"null left", address(handle), nullptr, buffer + 32, 8},
      {"misaligned left", address(handle), odd, buffer + 32, 8},
      {"null right", address(handle), buffer, nullptr, 8},
      {"misaligned right", address(handle), buffer, odd + 16, 8},
      {"same buffer", address(handle), buffer, buffer, 8},
      {"overlapping", address(handle), buffer, buffer + 4, 8},
      {"two bytes apart", address(handle), buffer, odd, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dravenil_rt_fill(c.handle, c.left, c.right, c.frames), 0U) << c.name;
    for (float x : buffer) ASSERT_EQ(x, 5.0f) << c.name;
  }
  // The same buffer with no frames is a normal, empty fill.
  EXPECT_EQ(dravenil_rt_fill(address(handle), buffer, buffer, 0), 0U);
  EXPECT_EQ(handle.fills.load(), 1U);
  // Adjacent buffers are fine.
  EXPECT_EQ(dravenil_rt_fill(address(handle), buffer, buffer + 8, 8), 8U);
}

TEST_F(FillTest, NothingPublishedPlaysSilence) {
  EXPECT_EQ(fill(32), std::vector<float>(32, 0.0f));
  handle.running = false;
  EXPECT_EQ(fill(32), std::vector<float>(32, 0.0f));
  EXPECT_EQ(handle.underruns.load(), 0U);
}

TEST_F(FillTest, MixesTheTracksAtTheMasterGain) {
  auto plan = Plan::make(whole(4000), 48000, {cache_track(ones, a), cache_track(counting, b)}, false);
  auto s = play(plan, 100);
  const std::vector<float> out = fill(4);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], 0.5f * (1.0f + 0.001f * (100 + i)));
  EXPECT_EQ(s->played.load(), 4U);
  EXPECT_EQ(s->strips[0].ring.read.load(), 4U);
  EXPECT_EQ(handle.underruns.load(), 0U);
}

TEST_F(FillTest, ThePausedStateHoldsItsPlace) {
  auto plan = Plan::make(whole(4000), 48000, {cache_track(ones, a)}, false);
  auto s = play(plan);
  s->rolling = false;
  EXPECT_EQ(fill(16), std::vector<float>(16, 0.0f));
  EXPECT_EQ(s->played.load(), 0U);
}

TEST_F(FillTest, TheEndOfTheProgrammeIsSilenceWithoutAnUnderrun) {
  auto plan = Plan::make(whole(4000), 48000, {cache_track(ones, a)}, false);
  auto s = play(plan, 3990);
  const std::vector<float> out = fill(16);
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 10), std::vector<float>(10, 1.0f));
  EXPECT_EQ(std::vector<float>(out.begin() + 10, out.end()), std::vector<float>(6, 0.0f));
  EXPECT_EQ(s->played.load(), 10U);
  EXPECT_EQ(s->played.load(), s->end);
  EXPECT_EQ(fill(16), std::vector<float>(16, 0.0f));
  EXPECT_EQ(s->played.load(), 10U);
  EXPECT_EQ(handle.underruns.load(), 0U);
}

TEST_F(FillTest, AStateWithoutTracksNeverUnderruns) {
  auto s = play(Plan::make(whole(4000), 48000, {}, false));
  EXPECT_EQ(fill(64), std::vector<float>(64, 0.0f));
  EXPECT_EQ(s->played.load(), 64U);
  EXPECT_EQ(handle.underruns.load(), 0U);
}

TEST_F(FillTest, RingsThatFallBehindLeaveTheTailSilentAndCountTheShortfall) {
  auto plan = Plan::make(whole(4000), 48000, {cache_track(ones, a)}, false);
  auto s = PlaybackState::make(plan, 0, std::nullopt, {});
  fill_rings(*s, 10);
  s->rolling = true;
  handle.published = s.get();
  const std::vector<float> out = fill(16);
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 10), std::vector<float>(10, 1.0f));
  EXPECT_EQ(std::vector<float>(out.begin() + 10, out.end()), std::vector<float>(6, 0.0f));
  EXPECT_EQ(handle.underruns.load(), 1U);
  EXPECT_EQ(s->starved.load(), 6U);
  EXPECT_EQ(s->played.load(), 10U);
  fill_rings(*s);
  fill(16);
  EXPECT_EQ(s->starved.load(), 0U);
  EXPECT_EQ(handle.underruns.load(), 1U);
}

TEST_F(FillTest, MixChangesRampInAndSolosCrossBySequence) {
  auto plan = Plan::make(whole(4000), 48000, {cache_track(ones, a), cache_track(ones, b)}, false);
  auto s = play(plan);
  EXPECT_EQ(fill(4), std::vector<float>(4, 1.0f));
  s->apply_mix({{core::LaneId::whole_track(a), TrackMix{1.0f, false, true}}});
  // Track b ramps out over 480 frames; track a alone remains, at half.
  const std::vector<float> out = fill(480);
  EXPECT_LT(out.front(), 1.0f);
  EXPECT_GT(out.front(), 0.99f);
  EXPECT_FLOAT_EQ(out.back(), 0.5f);
  // A torn sequence (a write in progress) leaves the active flags alone.
  s->solo.solo_sequence.store(3);
  s->solo.solo_source[0].store(0);
  EXPECT_FLOAT_EQ(fill(4).back(), 0.5f);
}

TEST_F(FillTest, AHandoverFromAnotherStateIsAHardSwitch) {
  auto plan = Plan::make(whole(4000), 48000, {cache_track(ones, a)}, false);
  auto old_state = play(plan);
  fill(8);
  auto stranger = PlaybackState::make(plan, 0, std::nullopt, {});
  auto next = play(plan, 2000);
  next->handover.from = stranger.get();
  next->handover.pending = true;
  EXPECT_EQ(fill(8), std::vector<float>(8, 1.0f));
  EXPECT_EQ(handle.hard_switches.load(), 1U);
  EXPECT_EQ(handle.faded_handovers.load(), 0U);
  EXPECT_FALSE(next->handover.pending.load());
  EXPECT_EQ(next->played.load(), 8U);
}

TEST_F(FillTest, AFadedHandoverSkipsTheDriftAndCrossfadesOutOfTheOldAudio) {
  // Old: the counting track from frame 0. New: the same programme from 1000.
  auto plan = Plan::make(whole(4000), 48000, {cache_track(counting, b)}, false);
  auto old_state = play(plan);
  fill(8);  // the old state played 8 frames since catch-up began at 0
  auto next = play(plan, 1000);
  next->handover.from = old_state.get();
  next->handover.from_played = 0;
  next->handover.skipped = 2;  // the new programme cut 2 of those frames
  next->handover.common = 100;
  next->handover.pending = true;

  const std::vector<float> out = fill(480);
  EXPECT_EQ(handle.faded_handovers.load(), 1U);
  EXPECT_EQ(handle.hard_switches.load(), 0U);
  // Skipped 8 − 2 = 6 frames of the new state before playing.
  EXPECT_EQ(next->played.load(), 6U + 480U);
  EXPECT_EQ(old_state->played.load(), 8U);
  EXPECT_EQ(old_state->strips[0].ring.read.load(), 8U + 480U);  // the captured 10 ms
  // The first frame is one 480th of the way from old (frame 8) to new (frame 1006).
  const float old0 = 0.001f * 8;
  const float new0 = 0.001f * 1006;
  EXPECT_NEAR(out[0], old0 + (new0 - old0) / 480.0f, 1e-5);
  EXPECT_NEAR(out[479], 0.001f * (1006 + 479), 1e-5);
  // The crossfade has ended: later output is the new state alone.
  EXPECT_NEAR(fill(1)[0], 0.001f * 1486, 1e-5);
}

TEST_F(FillTest, AHandoverThatCannotSkipFarEnoughIsAHardSwitch) {
  auto plan = Plan::make(whole(4000), 48000, {cache_track(counting, b)}, false);
  auto old_state = play(plan);
  fill(8);
  auto next = PlaybackState::make(plan, 1000, std::nullopt, {});
  fill_rings(*next, 4);  // fewer than the 8 frames to skip
  next->rolling = true;
  next->handover.from = old_state.get();
  next->handover.common = 100;
  next->handover.pending = true;
  handle.published = next.get();
  fill(4);
  EXPECT_EQ(handle.hard_switches.load(), 1U);
  EXPECT_EQ(handle.faded_handovers.load(), 0U);
}

TEST_F(FillTest, APreviewDelaysByTheLimiterLatencyAndFadesInAfterAHandover) {
  const PreviewSettings preview = PreviewSettings::make(48000, 0.0f, -1.5f).value();
  auto quiet = cache_of(tmp, a, std::vector<float>(4000, 0.1f));
  auto plan = Plan::make(whole(4000), 48000, {cache_track(quiet, a)}, false, preview);
  auto s = play(plan);
  EXPECT_EQ(s->end, 4000U + 256U);
  const std::vector<float> out = fill(300);
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 256), std::vector<float>(256, 0.0f));
  EXPECT_NEAR(out[256], 0.1f, 1e-6);

  auto armed = play(plan);
  armed->preview->fade_on = true;
  const std::vector<float> faded = fill(256 + 480 + 4);
  EXPECT_EQ(faded[256], 0.0f);
  EXPECT_NEAR(faded[256 + 240], 0.05f, 1e-6);
  EXPECT_NEAR(faded.back(), 0.1f, 1e-6);
  EXPECT_FALSE(armed->preview->fade_on.load());
}

TEST_F(FillTest, ARangeLoopsItsBodyWithEdgeFadesAndAGapOfSilence) {
  // 1 kHz: edge fades of 10 frames. Range [100, 140) with a gap of 20.
  auto plan = Plan::make(whole(4000), 1000, {cache_track(ones, a)}, false);
  auto s = play(plan, 100, PlayRange{100, 140, 20});
  EXPECT_EQ(s->end, UINT64_MAX);
  const std::vector<float> out = fill(120);
  for (std::size_t cycle = 0; cycle < 2; ++cycle) {
    const std::size_t at = cycle * 60;
    EXPECT_EQ(out[at], 0.0f);
    EXPECT_FLOAT_EQ(out[at + 5], 0.5f);
    EXPECT_EQ(out[at + 20], 1.0f);
    EXPECT_FLOAT_EQ(out[at + 39 - 5], 0.5f);
    EXPECT_EQ(out[at + 39], 0.0f);
    for (std::size_t i = 40; i < 60; ++i) EXPECT_EQ(out[at + i], 0.0f) << at + i;
  }
  const CyclePass now = s->schedule->pass(s->played.load());
  EXPECT_EQ(now.repeats, 2U);
}

TEST_F(FillTest, AFaultedTrackWalksAsSilence) {
  auto plan = Plan::make(whole(4000), 48000, {cache_track(ones, a)}, false);
  plan->tracks[0].faulted = true;
  auto s = play(plan);
  EXPECT_EQ(fill(8), std::vector<float>(8, 0.0f));
  std::vector<float> buffer(4, 3.0f);
  EXPECT_EQ(s->walk(7, 0, buffer).value(), 4U);
  EXPECT_EQ(buffer, std::vector<float>(4, 0.0f));
}

}  // namespace
}  // namespace dravenil::audio
