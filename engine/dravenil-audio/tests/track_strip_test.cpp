#include "transport/track_strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "playback_fixture.h"
#include "transport/plan.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;
using core::Frames;
using core::LaneId;

TEST(StoredGain, ValidGainsAreCappedAndTheRestAreSilent) {
  struct Case {
    float gain;
    float stored;
  };
  const Case cases[] = {{1.0f, 1.0f},
                        {0.25f, 0.25f},
                        {5.0f, 4.0f},
                        {4.0f, 4.0f},
                        {0.0f, 0.0f},
                        {-1.0f, 0.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                        {std::numeric_limits<float>::infinity(), 0.0f}};
  for (const Case& c : cases) EXPECT_EQ(stored_gain(c.gain), c.stored) << c.gain;
}

// The gains of `n` frames of strip `s` from programme frame `frame`.
std::vector<float> block(TrackStrip& s, std::uint64_t frame, std::size_t n, std::span<const std::uint8_t> solo) {
  Gains g = s.gains(Frames{frame}, solo);
  std::vector<float> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(g.next());
  g.finish();
  return out;
}

class StripTest : public ::testing::Test {
 protected:
  core::TrackId a = track_id(1);
  core::TrackId b = track_id(2);
  core::ParticipantId anna{core::Uuid::random()};
  core::ParticipantId ben{core::Uuid::random()};
  std::shared_ptr<const Plan> plan;

  // Track a: lanes anna [0, 500) and ben [500, 1000); track b: one lane.
  void SetUp() override {
    std::vector<core::Lane> lanes{core::Lane{LaneId{anna, a}, {{Frames{0}, Frames{500}, Frames{0}, Frames{10}}}},
                                  core::Lane{LaneId{ben, a}, {{Frames{500}, Frames{1000}, Frames{10}, Frames{0}}}}};
    // Rate 400: ramps of 4 frames.
    plan = Plan::make(whole(1000), 400, {cache_track(nullptr, a, lanes), cache_track(nullptr, b)}, false);
  }
  TrackStrip strip(std::size_t t, std::size_t solo_base, std::vector<TrackMix> mixes = {}) const {
    return TrackStrip(plan->tracks[t], 16, plan->constants.ramp_length, solo_base, mixes, {});
  }
};

TEST_F(StripTest, AGainChangeRampsLinearlyOverTheRampLength) {
  TrackStrip s = strip(1, 2);
  const std::vector<std::uint8_t> solo(3, 0);
  EXPECT_EQ(block(s, 0, 3, solo), (std::vector<float>{1, 1, 1}));
  s.lane_gains[0].gain.store(0.0f);
  // The first frame is already one step along; the target is reached after 4.
  EXPECT_EQ(block(s, 3, 2, solo), (std::vector<float>{0.75f, 0.5f}));
  EXPECT_EQ(block(s, 5, 3, solo), (std::vector<float>{0.25f, 0.0f, 0.0f}));
  // Changing direction mid-ramp starts from where the ramp stands.
  s.lane_gains[0].gain.store(2.0f);
  EXPECT_EQ(block(s, 8, 2, solo), (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(StripTest, MuteAndSoloSilenceLanesAfterTheRamp) {
  TrackStrip shared = strip(0, 0);
  TrackStrip single = strip(1, 2);
  std::vector<std::uint8_t> solo{0, 0, 0};
  // Soloing ben silences anna's part of track a and all of track b.
  solo[1] = 1;
  EXPECT_EQ(block(single, 0, 4, solo).back(), 0.0f);
  EXPECT_EQ(block(shared, 100, 4, solo).back(), 0.0f);  // anna's stretch
  EXPECT_EQ(block(shared, 700, 1, solo).back(), 1.0f);  // ben's stretch
  // Clearing every solo restores them.
  solo[1] = 0;
  EXPECT_EQ(block(single, 4, 4, solo), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(block(shared, 104, 4, solo).back(), 1.0f);

  // Muting ben: his stretch goes silent, anna's stays.
  shared.lane_gains[1].mute.store(true);
  EXPECT_EQ(block(shared, 108, 4, solo).back(), 1.0f);
  EXPECT_EQ(block(shared, 700, 1, solo).back(), 0.0f);
}

TEST_F(StripTest, TheLaneMaskCrossfadesBetweenLanesWithTheirGains) {
  TrackStrip s = strip(0, 0, {TrackMix{1.0f, false, false}, TrackMix{0.5f, false, false}});
  const std::vector<std::uint8_t> solo(3, 0);
  // The lane ramp of 10 frames spans [495, 505).
  const std::vector<float> g = block(s, 494, 12, solo);
  EXPECT_EQ(g.front(), 1.0f);
  EXPECT_NEAR(g[1], 1.0f - 0.05f * 0.5f, 1e-6);
  EXPECT_EQ(g.back(), 0.5f);
  for (std::size_t i = 1; i < g.size(); ++i) EXPECT_LE(g[i], g[i - 1]);
}

TEST_F(StripTest, StartsAtTheRememberedMixWithoutARamp) {
  TrackStrip s = strip(1, 2, {TrackMix{5.0f, false, false}});
  EXPECT_EQ(s.lane_gains[0].gain.load(), 4.0f);
  EXPECT_EQ(block(s, 0, 1, std::vector<std::uint8_t>(3, 0)), std::vector{4.0f});
  TrackStrip muted = strip(1, 2, {TrackMix{1.0f, true, false}});
  EXPECT_EQ(block(muted, 0, 1, std::vector<std::uint8_t>(3, 0)), std::vector{0.0f});
}

TEST_F(StripTest, RemembersAMixByLaneThenByTrack) {
  const LaneId anna_a{anna, a};
  const LaneId ben_a{ben, a};
  const LaneId whole_a = LaneId::whole_track(a);
  const TrackMix quiet{0.5f, false, false};
  const TrackMix muted{1.0f, true, false};
  const std::vector<LaneId> lanes{anna_a, ben_a};
  const std::vector<LaneId> one_lane{whole_a};
  struct Case {
    const char* name;
    MixMap mix;
    std::span<const LaneId> track_lanes;
    LaneId lane;
    TrackMix expected;
  };
  const Case cases[] = {
      {"its own entry", {{anna_a, quiet}, {ben_a, muted}}, lanes, anna_a, quiet},
      {"nothing remembered", {}, lanes, anna_a, TrackMix{}},
      {"the track's lanes agree", {{ben_a, quiet}}, one_lane, whole_a, quiet},
      {"the track's other lanes agree", {{ben_a, quiet}}, lanes, anna_a, quiet},
      {"the track's entries differ", {{anna_a, quiet}, {ben_a, muted}}, one_lane, whole_a, TrackMix{}},
      {"another track only", {{LaneId::whole_track(b), quiet}}, lanes, anna_a, TrackMix{}},
  };
  for (const Case& c : cases) EXPECT_EQ(strip::remembered(c.mix, c.track_lanes, c.lane), c.expected) << c.name;
}

}  // namespace
}  // namespace dravenil::audio
