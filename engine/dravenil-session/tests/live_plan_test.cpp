#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "dravenil-studio/lane_digest.h"
#include "processing/input.h"
#include "processing/level_memory.h"
#include "processing/live_plan.h"

namespace dravenil::session::processing::live {
namespace {

const core::TrackId kTrack = *core::TrackId::parse("11111111-1111-4111-8111-111111111111");
const core::ParticipantId kAnn = *core::ParticipantId::parse("0a000000-0000-4000-8000-000000000001");
const core::ParticipantId kBob = *core::ParticipantId::parse("0b000000-0000-4000-8000-000000000002");

core::LaneSpan span(std::uint64_t start, std::uint64_t end, std::uint64_t fade = 480) {
  return {core::Frames{start}, core::Frames{end}, core::Frames{fade}, core::Frames{fade}};
}

core::Lane lane(std::optional<core::ParticipantId> who, std::vector<core::LaneSpan> spans) {
  return core::Lane{core::LaneId{who, kTrack}, std::move(spans)};
}

TEST(LiveVoices, FewerThanTwoLanesMakeOneBalancedWholeTrackVoice) {
  EXPECT_EQ(voices({}, kTrack), (std::vector<Voice>{{std::nullopt, std::nullopt, true}}));
  const std::vector<core::TrackLanes> one{{kTrack, {lane(kAnn, {span(0, 100)})}}};
  EXPECT_EQ(voices(one, kTrack), (std::vector<Voice>{{std::nullopt, kAnn, true}}));

  const std::vector<core::TrackLanes> three{
      {kTrack, {lane(kAnn, {span(0, 100)}), lane(std::nullopt, {span(100, 200)}), lane(kBob, {})}}};
  const auto split = voices(three, kTrack);
  ASSERT_EQ(split.size(), 3u);
  EXPECT_TRUE(split[0].balanced);
  EXPECT_FALSE(split[1].balanced);  // the unclear speaker
  EXPECT_FALSE(split[2].balanced);  // no spans
  EXPECT_EQ(split[0].spans, (std::optional<std::vector<core::LaneSpan>>{{span(0, 100)}}));
}

TEST(LivePlan, BalancesVoicesAndDerivesTheirGateThresholds) {
  std::vector<Planned> plans(2);
  plans[0].voices = {{std::vector{span(0, 100)}, kAnn, true}, {std::vector{span(100, 200)}, std::nullopt, false}};
  plans[0].levels = {-20.0, std::nullopt};
  plans[1].voices = {{std::nullopt, kBob, true}};
  plans[1].levels = {-26.0};
  const auto balance = plan(plans);
  EXPECT_EQ(balance.gains_db, (std::vector<double>{0.0, 6.0}));
  EXPECT_EQ(plans[0].offsets, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(plans[1].offsets, (std::vector<double>{6.0}));

  struct Case {
    double level;
    double offset;
    double threshold;
  };
  for (const Case c : {Case{-20.0, 3.0, -45.0}, Case{-40.0, 3.0, -53.0}}) {
    Planned one;
    one.voices = {{std::nullopt, kAnn, true}};
    one.levels = {c.level};
    one.offsets = {c.offset};
    EXPECT_EQ(lane_keys(one).front().second.threshold, c.threshold) << c.level;
  }
  // An unbalanced voice has no threshold.
  EXPECT_FALSE(lane_keys(plans[0])[0].second.threshold.has_value());
}

TEST(LivePlan, LaneKeysSortByParticipantThenSpansKeepingLaneOrder) {
  Planned planned;
  const std::vector<core::LaneSpan> late{span(500, 900)};
  const std::vector<core::LaneSpan> early{span(0, 400)};
  planned.voices = {{late, kBob, false},
                    {early, kBob, false},
                    {std::nullopt, kBob, false},
                    {late, std::nullopt, false},
                    {late, kBob, false}};
  planned.levels.assign(5, std::nullopt);
  planned.offsets.assign(5, 0.0);
  const auto early_first = studio::lanes::spans_digest(early) < studio::lanes::spans_digest(late);
  std::vector<std::size_t> order;
  for (const auto& [voice, key] : lane_keys(planned)) order.push_back(voice);
  const std::vector<std::size_t> expected =
      early_first ? std::vector<std::size_t>{3, 2, 1, 0, 4} : std::vector<std::size_t>{3, 2, 0, 4, 1};
  EXPECT_EQ(order, expected);

  const auto lanes = rendered(planned);
  ASSERT_EQ(lanes.size(), 5u);
  EXPECT_EQ(lanes[1].second, std::nullopt);  // the whole-track voice
}

TEST(LivePlan, TheLiveKeyNeedsLevelsOn) {
  store::Input source;
  source.track = kTrack;
  source.frames = 48000;
  source.session_rate = 48000;
  Planned planned;
  planned.voices = {{std::nullopt, kAnn, true}};
  planned.levels = {-20.0};
  planned.offsets = {0.0};
  const auto off = key(source, core::StudioSettings{}, "unit/25A100", planned);
  ASSERT_FALSE(off.has_value());
  EXPECT_EQ(off.error(), core::EngineError(core::EngineError::RenderFailed{"the live form is a levels key"}));

  core::StudioSettings on;
  on.levels_on = true;
  const auto first = key(source, on, "unit/25A100", planned);
  ASSERT_TRUE(first.has_value());
  planned.levels = {-30.0};  // moves the gate threshold
  EXPECT_NE(key(source, on, "unit/25A100", planned), first);
}

TEST(LivePlan, ChangedRangesCoverTheLanesThatChangedInStartOrder) {
  const RenderedLanes before{{studio::LaneKey{kAnn, std::nullopt, -40.0}, std::vector{span(1000, 2000)}},
                             {studio::LaneKey{kBob, std::nullopt, -40.0}, std::vector{span(0, 500, 100)}}};
  RenderedLanes after = before;
  after[0].first.threshold = -41.0;
  EXPECT_EQ(
      changed_ranges(before, after, core::Frames{1800}),
      (std::vector<core::FrameSpan>{{core::Frames{520}, core::Frames{1800}}, {core::Frames{520}, core::Frames{1800}}}));
  after[1].second.reset();
  const auto whole = changed_ranges(before, after, core::Frames{3000});
  ASSERT_EQ(whole.size(), 4u);
  EXPECT_EQ(whole.front(), (core::FrameSpan{core::Frames{0}, core::Frames{600}}));
  EXPECT_EQ(whole[1], (core::FrameSpan{core::Frames{0}, core::Frames{3000}}));
}

TEST(LevelMemory, KeepsReadingsByTrackKeyAndLayout) {
  Memory memory;
  const ReadingKey whole{kTrack, core::ContentHash::of_bytes({}), std::nullopt};
  ReadingKey split = whole;
  split.spans = core::ContentHash::of_bytes({});
  EXPECT_EQ(memory.reading(whole), nullptr);

  auto first = std::make_shared<const studio::level::TrackLoudness>(studio::level::TrackLoudness{-20.0, {}, 10, 48000});
  memory.keep_reading(split, first);
  EXPECT_EQ(memory.reading(whole), nullptr);
  const auto held = memory.reading(split);
  EXPECT_EQ(held, first);

  auto newer = std::make_shared<const studio::level::TrackLoudness>(studio::level::TrackLoudness{-18.0, {}, 10, 48000});
  memory.keep_reading(split, newer);
  EXPECT_EQ(memory.reading(split), newer);
  EXPECT_EQ(held->integrated_lufs, -20.0);  // an earlier share stays valid

  const std::vector<ReadingKey> keep{split};
  memory.retain(keep);
  EXPECT_EQ(memory.reading(split), newer);
  memory.retain({});
  EXPECT_EQ(memory.reading(split), nullptr);
}

}  // namespace
}  // namespace dravenil::session::processing::live
