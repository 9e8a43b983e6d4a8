#include "dravenil-core/mask_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dravenil-testing/ids.h"

namespace dravenil::core {

using namespace edl;
namespace {

using test::id_ending;

LaneSpan lane_span(std::uint64_t start, std::uint64_t end, std::uint64_t fade_in, std::uint64_t fade_out) {
  return {Frames{start}, Frames{end}, Frames{fade_in}, Frames{fade_out}};
}

// Lane 0 speaks over [0, 1000), lane 1 from 1000 on, with a 10-frame lane
// crossfade centred on 1000: lane 0 held to 995, ramp [995, 1005), lane 1.
std::vector<Lane> two_lanes() {
  const TrackId track = id_ending<TrackId>(1);
  return {Lane{LaneId{id_ending<ParticipantId>(2), track}, {lane_span(0, 1000, 0, 10)}},
          Lane{LaneId{id_ending<ParticipantId>(3), track}, {lane_span(1000, 2000, 10, 0)}}};
}

MaskSide lane(std::uint32_t i) { return MaskSide{i, i, Frames{0}, Frames{0}}; }
MaskSide ramp(std::uint32_t from, std::uint32_t to, std::uint64_t progress, std::uint64_t width) {
  return MaskSide{from, to, Frames{progress}, Frames{width}};
}

TEST(LaneSpanGain, RampsAreCentredOnTheEnds) {
  const LaneSpan span = lane_span(1000, 5000, 480, 480);
  struct Case {
    std::uint64_t frame;
    float gain;
  };
  const Case cases[] = {{759, 0.0F},  {760, 0.5F / 480}, {1000, 240.5F / 480},   {1239, 479.5F / 480},
                        {1240, 1.0F}, {4759, 1.0F},      {4760, 1 - 0.5F / 480}, {5239, 1 - 479.5F / 480},
                        {5240, 0.0F}, {0, 0.0F}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(span.gain(Frames{c.frame}), c.gain) << c.frame;
  // Too near 0 for half its fade-in: no ramp in, full from the start.
  EXPECT_EQ(lane_span(0, 5000, 480, 0).gain(Frames{0}), 1.0F);
  EXPECT_EQ(lane_span(200, 5000, 480, 0).gain(Frames{199}), 0.0F);
  EXPECT_EQ(lane_span(200, 5000, 480, 0).gain(Frames{200}), 1.0F);
  EXPECT_EQ(lane_span(0, 5000, 0, 0).gain(Frames{5000}), 0.0F);
  // Where the ramps overlap the fade-in is the one read.
  EXPECT_FLOAT_EQ(lane_span(1000, 1100, 480, 480).gain(Frames{1100}), 340.5F / 480);
}

TEST(MaskTable, FewerThanTwoLanesMaskNothing) {
  const Runs runs{{PlainRun{Frames{0}, Frames{100}}}, {Frames{0}}, Frames{100}};
  const std::vector<Lane> one{two_lanes().front()};
  const MaskTable table = MaskTable::make(runs, one);
  EXPECT_TRUE(table.empty());
  std::size_t cursor = 0;
  const std::vector<float> gains{0.5f};
  EXPECT_EQ(table.gain(cursor, Frames{50}, gains), 0.5f);
  EXPECT_EQ(table.gain(cursor, Frames{50}, std::span<const float>{}), 0.0f);
}

TEST(MaskTable, AKeptRunFollowsTheLaneChange) {
  const Runs runs{{PlainRun{Frames{0}, Frames{2000}}}, {Frames{0}}, Frames{2000}};
  const MaskTable table = MaskTable::make(runs, two_lanes());
  const std::vector<MaskSegment> expected{
      {Frames{0}, lane(0), {}, Frames{0}, Frames{0}},
      {Frames{995}, ramp(0, 1, 0, 10), {}, Frames{0}, Frames{0}},
      {Frames{1005}, lane(1), {}, Frames{0}, Frames{0}},
  };
  EXPECT_EQ(table.segments(), expected);

  const std::vector<float> gains{1.0f, 0.0f};
  struct Case {
    std::uint64_t frame;
    float gain;
  };
  for (const Case& c :
       std::vector<Case>{{0, 1.0f}, {994, 1.0f}, {995, 0.95f}, {1004, 0.05f}, {1005, 0.0f}, {1500, 0.0f}}) {
    std::size_t cursor = 0;
    EXPECT_NEAR(table.gain(cursor, Frames{c.frame}, gains), c.gain, 1e-6) << c.frame;
  }
  // A lane index the gain list does not reach reads as 0.
  std::size_t cursor = 0;
  const std::vector<float> short_gains{1.0f};
  EXPECT_EQ(table.gain(cursor, Frames{0}, short_gains), 1.0f);
  EXPECT_EQ(table.gain(cursor, Frames{1500}, short_gains), 0.0f);
}

TEST(MaskTable, ACrossfadeOverALaneRampGivesOneSeamPerChange) {
  // Outgoing [990, 1010) crosses the lane ramp; incoming [1500, 1520) is lane 1.
  const Runs runs{{CrossfadeRun{Frames{990}, Frames{1500}, Frames{20}}}, {Frames{0}}, Frames{20}};
  const MaskTable table = MaskTable::make(runs, two_lanes());
  const std::vector<MaskSegment> expected{
      {Frames{0}, lane(0), lane(1), Frames{0}, Frames{20}},
      {Frames{5}, ramp(0, 1, 0, 10), lane(1), Frames{5}, Frames{20}},
      {Frames{15}, lane(1), lane(1), Frames{15}, Frames{20}},
  };
  EXPECT_EQ(table.segments(), expected);

  const std::vector<float> gains{1.0f, 0.25f};
  std::size_t cursor = 0;
  const double theta = 0.5 / 20.0 * std::numbers::pi / 2.0;
  const double at0 = (std::cos(theta) * 1.0 + std::sin(theta) * 0.25) / (std::cos(theta) + std::sin(theta));
  EXPECT_NEAR(table.gain(cursor, Frames{0}, gains), at0, 1e-6);
  // Both sides hear lane 1: no seam blend.
  EXPECT_EQ(table.gain(cursor, Frames{17}, gains), 0.25f);
}

TEST(MaskTable, TheCursorNeverChangesTheAnswer) {
  Playlist playlist{{}, {Join{Frames{900}, Frames{950}, Frames{1100}, Frames{40}}}, Frames{1800}};
  const MaskTable table = MaskTable::make(Runs::make(playlist), two_lanes());
  const std::vector<float> gains{0.8f, 0.3f};
  std::size_t running = 0;
  for (std::uint64_t f : {0, 1, 899, 900, 901, 939, 940, 2, 1799, 1200, 960}) {
    std::size_t fresh = 0;
    EXPECT_EQ(table.gain(running, Frames{f}, gains), table.gain(fresh, Frames{f}, gains)) << f;
  }
}

TEST(LaneId, OrdersByTrackThenWholeTrackFirst) {
  const TrackId a = id_ending<TrackId>(1);
  const TrackId b = id_ending<TrackId>(2);
  const LaneId whole_a = LaneId::whole_track(a);
  const LaneId p_a{id_ending<ParticipantId>(9), a};
  const LaneId whole_b = LaneId::whole_track(b);
  EXPECT_LT(whole_a, p_a);
  EXPECT_LT(p_a, whole_b);
  EXPECT_EQ(whole_a, LaneId::whole_track(a));
  EXPECT_NE(std::hash<LaneId>{}(whole_a), std::hash<LaneId>{}(p_a));
}

}  // namespace
}  // namespace dravenil::core
