#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "peaks/heard.h"
#include "processing/live_levels.h"

namespace dravenil::session {
namespace {

const core::TrackId kTrack = *core::TrackId::parse("0a000000-0000-5000-8000-000000000001");
const core::ParticipantId kAnn = *core::ParticipantId::parse("0d000000-0000-4000-8000-000000000001");
const core::ParticipantId kBob = *core::ParticipantId::parse("0d000000-0000-4000-8000-000000000002");

float db(double lift) { return static_cast<float>(std::pow(10.0, lift / 20.0)); }

core::Lane lane(std::optional<core::ParticipantId> who) {
  return core::Lane{core::LaneId{who, kTrack}, {core::LaneSpan{core::Frames{0}, core::Frames{10}, {}, {}}}};
}

core::StudioRecord record(bool live, std::optional<double> lift, std::vector<core::StudioFigures::Lane> lanes) {
  core::StudioRecord made;
  made.track_id = kTrack;
  made.stage = core::StudioStage::processed;
  made.state = core::StudioCacheState::effective;
  made.figures.live_gain = live;
  made.figures.lift_db = lift;
  made.figures.lanes = std::move(lanes);
  return made;
}

TEST(LiveLevels, GainsFollowTheLaneFiguresOfEachParticipant) {
  const std::vector<core::StudioFigures::Lane> figures = {
      {kBob, 6.0, {}, {}}, {std::nullopt, -6.0, {}, {}}, {kAnn, std::nullopt, {}, {}}};
  const std::vector<core::TrackLanes> two = {{kTrack, {lane(kAnn), lane(kBob), lane(std::nullopt)}}};
  const std::vector<core::TrackLanes> one = {{kTrack, {lane(kBob)}}};
  struct Case {
    const char* name;
    core::StudioRecord record;
    std::vector<core::TrackLanes> partition;
    std::optional<std::vector<float>> gains;
  };
  const std::vector<Case> cases = {
      {"no live gain", record(false, 6.0, figures), two, std::nullopt},
      {"lanes matched by participant", record(true, 3.0, figures), two, std::vector{db(0.0), db(6.0), db(-6.0)}},
      {"one lane takes its participant's lift", record(true, 3.0, figures), one, std::vector{db(6.0)}},
      {"no lanes: the first figure without participant", record(true, 3.0, figures), {}, std::vector{db(-6.0)}},
      {"no lane figures: the record's lift", record(true, 3.0, {}), two, std::vector{db(3.0), db(3.0), db(3.0)}},
      {"nothing known: 0 dB", record(true, std::nullopt, {}), {}, std::vector{1.0F}},
  };
  for (const auto& c : cases) {
    const auto levels = processing::live::levels(c.record, c.partition, kTrack);
    ASSERT_EQ(levels.has_value(), c.gains.has_value()) << c.name;
    if (levels) {
      EXPECT_EQ(levels->gains, *c.gains) << c.name;
    }
  }
}

TEST(HeardLaneGains, PairLanesWithGainsOrGoWithoutParticipant) {
  const std::vector<core::TrackLanes> two = {{kTrack, {lane(kAnn), lane(kBob)}}};
  const auto live = record(true, 2.0, {});
  EXPECT_EQ(peaks::heard::lane_gains(live, two, kTrack),
            (std::vector<core::LaneGain>{{db(2.0), kAnn}, {db(2.0), kBob}}));
  EXPECT_EQ(peaks::heard::lane_gains(live, {}, kTrack), (std::vector<core::LaneGain>{{db(2.0), std::nullopt}}));
  EXPECT_TRUE(peaks::heard::lane_gains(record(false, 2.0, {}), two, kTrack).empty());
}

}  // namespace
}  // namespace dravenil::session
