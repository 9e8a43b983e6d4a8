#include "transport/plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "playback_fixture.h"
#include "transport/track_strip.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;
using core::EngineError;
using core::Frames;

TEST(PlanConstants, FollowTheRate) {
  struct Case {
    std::uint32_t rate;
    PlanConstants expected;
  };
  const Case cases[] = {
      {48000, {192000, 12000, 12000, 1200, 480, 48000, 480, 480}},
      {44100, {176400, 11025, 11025, 1102, 441, 44100, 441, 441}},
      {0, {1, 0, 0, 0, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlanConstants::of(c.rate), c.expected) << c.rate;
}

class PlanTest : public ::testing::Test {
 protected:
  TempDir tmp;
  core::TrackId id = track_id(1);
  core::ParticipantId anna{core::Uuid::random()};
  core::ParticipantId ben{core::Uuid::random()};

  std::vector<core::Lane> two_lanes() const {
    return {core::Lane{core::LaneId{anna, id}, {{Frames{0}, Frames{500}, Frames{0}, Frames{10}}}},
            core::Lane{core::LaneId{ben, id}, {{Frames{500}, Frames{1000}, Frames{10}, Frames{0}}}}};
  }
};

TEST_F(PlanTest, ATrackWithoutLanesPlaysThroughItsWholeTrackLane) {
  auto plan = Plan::make(whole(100), 48000, {cache_track(nullptr, id)}, false);
  ASSERT_EQ(plan->tracks.size(), 1U);
  EXPECT_EQ(plan->tracks[0].lanes, std::vector{core::LaneId::whole_track(id)});
  EXPECT_EQ(plan->tracks[0].levels, std::vector{1.0f});
  EXPECT_TRUE(plan->tracks[0].mask.empty());

  // Any lane id of that track resolves to lane 0.
  auto resolved = mixer::resolve(*plan, core::LaneId{anna, id});
  ASSERT_TRUE(resolved);
  EXPECT_EQ(*resolved, (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ(mixer::resolve(*plan, core::LaneId::whole_track(track_id(2))).error(),
            EngineError(EngineError::UnknownTrack{}));
}

TEST_F(PlanTest, ResolvesTheLanesOfASharedTrack) {
  const core::ParticipantId stranger{core::Uuid::random()};
  auto plan = Plan::make(whole(1000), 48000, {cache_track(nullptr, id, two_lanes())}, false);
  EXPECT_FALSE(plan->tracks[0].mask.empty());
  EXPECT_EQ(mixer::resolve(*plan, core::LaneId{ben, id}).value().second, 1U);
  EXPECT_EQ(mixer::resolve(*plan, core::LaneId{anna, id}).value().second, 0U);
  EXPECT_EQ(mixer::resolve(*plan, core::LaneId{stranger, id}).error(), EngineError(EngineError::UnknownLane{}));
  EXPECT_EQ(mixer::resolve(*plan, core::LaneId::whole_track(id)).error(), EngineError(EngineError::UnknownLane{}));
}

TEST_F(PlanTest, StudioLevelsApplyOnlyToProcessedAudioWithOneLevelPerLane) {
  struct Case {
    const char* name;
    bool processed_available;
    bool monitor_original;
    std::vector<float> levels;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"processed", true, false, {0.5f, 2.0f}, {0.5f, 2.0f}},
      {"monitoring the original", true, true, {0.5f, 2.0f}, {1.0f, 1.0f}},
      {"processed audio missing", false, false, {0.5f, 2.0f}, {1.0f, 1.0f}},
      {"one level too few", true, false, {0.5f}, {1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    TransportTrack t{two_lanes(), c.levels, StudioFeed{c.processed_available, nullptr, nullptr, nullptr}, id};
    auto plan = Plan::make(whole(1000), 48000, {t}, c.monitor_original);
    EXPECT_EQ(plan->tracks[0].levels, c.expected) << c.name;
  }
}

TEST_F(PlanTest, KeepsThePreviewOnlyWhenTheProcessedAudioIsMonitored) {
  const PreviewSettings preview = PreviewSettings::make(48000, 0.0f, -2.0f).value();
  EXPECT_TRUE(Plan::make(whole(10), 48000, {}, false, preview)->preview);
  EXPECT_EQ(Plan::make(whole(10), 48000, {}, false, preview)->latency(), 256U);  // 240 + 16
  EXPECT_FALSE(Plan::make(whole(10), 48000, {}, true, preview)->preview);
  EXPECT_EQ(Plan::make(whole(10), 48000, {}, true, preview)->latency(), 0U);
}

TEST_F(PlanTest, FeedsChooseTheirCacheByKind) {
  auto plain = cache_of(tmp, id, {1, 2, 3});
  auto processed = cache_of(tmp, track_id(2), {4, 5, 6});
  const std::vector<TransportTrack> tracks{
      cache_track(plain, id),
      {{}, {}, StudioFeed{true, plain, processed, processed}, id},
      {{}, {}, StudioFeed{false, plain, processed, nullptr}, id},
      {{}, {}, SilentFeed{}, id},
      {{}, {}, UnreadyFeed{}, id},
  };
  auto plan = Plan::make(whole(3), 48000, tracks, false);
  EXPECT_EQ(plan->source(0), plain.get());
  EXPECT_EQ(plan->source(1), processed.get());
  EXPECT_EQ(plan->source(2), plain.get());
  EXPECT_EQ(plan->source(3), nullptr);
  EXPECT_EQ(plan->source(4), nullptr);
  EXPECT_EQ(plan->source(5), nullptr);
  EXPECT_EQ(Plan::make(whole(3), 48000, tracks, true)->source(1), plain.get());

  EXPECT_EQ(feed_kind(tracks[4].feed), 3U);
  EXPECT_FALSE(feed_ready(tracks[4].feed));
  EXPECT_TRUE(feed_ready(tracks[3].feed));
  EXPECT_EQ(feed_kind(UnreadyFeed{7}), 7U);
}

TEST_F(PlanTest, RendersTheEditedProgrammeWithCrossfadesAtSeams) {
  auto cache = cache_of(tmp, id, ramp_samples(100));
  // Keep [0, 40) and [60, 100), a hard join at the cut: 80 frames.
  core::edl::Playlist hard =
      core::edl::Edl::make({core::Cut{Frames{40}, Frames{60}, Frames{0}}}, Frames{100}).compile();
  auto plan = Plan::make(hard, 48000, {cache_track(cache, id)}, false);
  std::vector<float> out(12, -1.0f);
  ASSERT_TRUE(plan->render(*cache, 36, out));
  EXPECT_EQ(out, (std::vector<float>{36, 37, 38, 39, 60, 61, 62, 63, 64, 65, 66, 67}));

  // Past the programme: zeros.
  ASSERT_TRUE(plan->render(*cache, 76, out));
  EXPECT_EQ(out, (std::vector<float>{96, 97, 98, 99, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PlanTest, ACrossfadeOfOneFrameBlendsAtAQuarterTurn) {
  auto cache = cache_of(tmp, id, ramp_samples(100));
  // A crossfade of length 1 mixing source 10 (outgoing) and source 50 (incoming).
  core::edl::Playlist playlist{{{Frames{0}, Frames{10}}, {Frames{50}, Frames{100}}},
                               {core::edl::Join{Frames{10}, Frames{10}, Frames{50}, Frames{1}}},
                               Frames{60}};
  auto plan = Plan::make(playlist, 48000, {cache_track(cache, id)}, false);
  std::vector<float> out(3);
  ASSERT_TRUE(plan->render(*cache, 9, out));
  const double q = std::numbers::pi / 4.0;
  EXPECT_FLOAT_EQ(out[0], 9.0f);
  EXPECT_FLOAT_EQ(out[1], static_cast<float>(10.0 * std::cos(q) + 50.0 * std::sin(q)));
  EXPECT_FLOAT_EQ(out[2], 50.0f);
}

TEST_F(PlanTest, SourcePastTheCacheOrTheLastKeptRangeReadsSilent) {
  auto cache = cache_of(tmp, id, ramp_samples(50, 1.0f));
  // The programme keeps [0, 80), longer than the 50-frame cache.
  auto plan = Plan::make(whole(80), 48000, {cache_track(cache, id)}, false);
  std::vector<float> out(4, -1.0f);
  ASSERT_TRUE(plan->render(*cache, 48, out));
  EXPECT_EQ(out, (std::vector<float>{48, 49, 0, 0}));

  // A programme ending at source 20 never reads beyond it, even in a crossfade tail.
  core::edl::Playlist short_list{{{Frames{0}, Frames{20}}}, {}, Frames{20}};
  auto shorter = Plan::make(short_list, 48000, {cache_track(cache, id)}, false);
  EXPECT_EQ(shorter->source_end, 20U);
  ASSERT_TRUE(shorter->render(*cache, 18, out));
  EXPECT_EQ(out, (std::vector<float>{18, 19, 0, 0}));

  auto empty = Plan::make(whole(0), 48000, {cache_track(cache, id)}, false);
  EXPECT_EQ(empty->source_end, 0U);
  ASSERT_TRUE(empty->render(*cache, 0, out));
  EXPECT_EQ(out, (std::vector<float>(4, 0.0f)));
}

TEST_F(PlanTest, AnUnreadableCacheFailsTheRenderForItsTrack) {
  auto cache = cache_of(tmp, id, ramp_samples(100));
  std::filesystem::resize_file(tmp.path() / (id.to_string() + ".f32"), 40);
  auto plan = Plan::make(whole(100), 48000, {cache_track(cache, id)}, false);
  std::vector<float> out(20);
  auto result = plan->render(*cache, 0, out);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), EngineError(EngineError::CacheUnreadable{id}));
}

}  // namespace
}  // namespace dravenil::audio
