// Preparing a swap's new state off the lock, and moving a private state on
// to where the old playhead went.

#include "transport/swap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "kept_playlist.h"
#include "playback_fixture.h"
#include "transport/control.h"
#include "transport/landing.h"
#include "transport/plan.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;

constexpr std::uint32_t kRate = 8000;
constexpr std::uint64_t kLength = 16000;

class SwapTest : public ::testing::Test {
 protected:
  TempDir tmp;
  core::TrackId id = track_id(1);
  std::shared_ptr<const TrackCache> cache = cache_of(tmp, id, ramp_samples(kLength));
  std::shared_ptr<const Plan> plan = Plan::make(whole(kLength), kRate, {cache_track(cache, id)}, false);
  std::vector<float> scratch = std::vector<float>(swap::scratch_samples);

  std::shared_ptr<PlaybackState> state_at(std::uint64_t frame, std::optional<PlayRange> range = std::nullopt) {
    return PlaybackState::make(plan, frame, range, {});
  }
};

TEST_F(SwapTest, PreparationFillsToWhereTheOldPlayheadLandsPlusTheMargin) {
  auto old = state_at(0);
  old->played = 1000;
  auto fresh = state_at(400);
  const SwapRequest request{plan, SwapAnchor{}, std::nullopt, std::nullopt, false};
  const auto deadline = swap::Clock::now() + swap::deadline_after;
  EXPECT_EQ(swap::prepare(*fresh, *old, request, deadline, scratch, 8192), Prepared::ready);
  // 600 frames to the old playhead, then a quarter second and a fortieth.
  EXPECT_GE(fresh->emptiest(), 600u + 2000 + 200);
  EXPECT_LT(fresh->emptiest(), 600u + 2000 + 200 + 8192);
  EXPECT_EQ(fresh->strips[0].ring.at(0), 400.0f);
}

TEST_F(SwapTest, PreparationStopsAtTheDeadlineOrAFailedRead) {
  auto old = state_at(0);
  const SwapRequest request{plan, SwapAnchor{}, std::nullopt, std::nullopt, false};
  auto fresh = state_at(0);
  EXPECT_EQ(swap::prepare(*fresh, *old, request, swap::Clock::now(), scratch, 8192), Prepared::timed_out);
  EXPECT_EQ(fresh->emptiest(), 0u) << "nothing read past the deadline";

  // A state already holding enough is ready even past the deadline.
  fill_rings(*fresh, 4000);
  EXPECT_EQ(swap::prepare(*fresh, *old, request, swap::Clock::now(), scratch, 8192), Prepared::ready);

  std::filesystem::resize_file(tmp.path() / (id.to_string() + ".f32"), 0);
  auto unreadable = state_at(0);
  EXPECT_EQ(swap::prepare(*unreadable, *old, request, swap::Clock::now() + swap::deadline_after, scratch, 8192),
            Prepared::read_failed);
  EXPECT_FALSE(plan->tracks[0].is_faulted()) << "a swap's read failure faults no track";
}

TEST_F(SwapTest, TopUpCoversWhatTheOldStatePlayedSinceCatchUp) {
  auto old = state_at(0);
  old->played = 3000;
  auto fresh = state_at(3000);
  const auto deadline = swap::Clock::now() + swap::deadline_after;
  EXPECT_EQ(swap::top_up(*fresh, *old, 2500, deadline, scratch, 1000), Prepared::ready);
  EXPECT_GE(fresh->emptiest(), 500u + 2000 + 200);
  EXPECT_LT(fresh->emptiest(), 500u + 2000 + 200 + 1000);
}

TEST_F(SwapTest, AdvanceMovesAPrivateStateOnlyForwardAndWithinItsRings) {
  struct Case {
    std::uint64_t landing;
    std::uint64_t buffered;
    std::uint64_t frame;
    bool moves;
    std::uint64_t played;  // afterwards
  };
  const Case cases[] = {
      {1000, 3000, 1000, true, 0},     // already there
      {1000, 3000, 2500, true, 1500},  // within what the rings hold
      {1000, 3000, 4000, true, 3000},  // exactly all of it
      {1000, 3000, 4001, false, 0},    // one frame more than buffered
      {1000, 3000, 999, false, 0},     // behind the playhead
  };
  for (const Case& c : cases) {
    auto s = state_at(c.landing);
    fill_rings(*s, c.buffered);
    EXPECT_EQ(landing::advance(*s, c.frame), c.moves) << c.frame;
    EXPECT_EQ(s->played.load(), c.played) << c.frame;
    EXPECT_EQ(s->emptiest(), c.buffered - c.played) << c.frame;
  }

  // In a loop, the frame is found inside the cycle from the range start.
  auto looping = state_at(1200, PlayRange{1000, 3000, 100});
  fill_rings(*looping, 2500);
  EXPECT_FALSE(landing::advance(*looping, 1100)) << "before the landing's offset in the cycle";
  EXPECT_TRUE(landing::advance(*looping, 1700));
  EXPECT_EQ(looping->played.load(), 500u);
}

TEST_F(SwapTest, TheLandingFrameFollowsTheAnchorAndStaysInACarriedRange) {
  const auto edited = Plan::make(kept({{0, 1000}, {2000, kLength}}), kRate, {cache_track(cache, id)}, false);
  const Plan& old = *plan;
  EXPECT_EQ(landing::frame(SwapRequest{edited, SwapAnchor{}, std::nullopt, std::nullopt, false}, &old, 3000), 2000u);
  EXPECT_EQ(landing::frame(SwapRequest{edited, SwapAnchor{}, std::nullopt, std::nullopt, false}, nullptr, 3000), 0u);
  EXPECT_EQ(landing::frame(SwapRequest{edited, SwapAnchor{700}, std::nullopt, std::nullopt, true}, &old, 3000), 700u);
  const PlayRange range{4000, 5000, 0};
  EXPECT_EQ(landing::frame(SwapRequest{edited, SwapAnchor{}, range, std::nullopt, false}, &old, 3000), 4000u);
  EXPECT_EQ(landing::frame(SwapRequest{edited, SwapAnchor{}, range, std::nullopt, false}, &old, 5500), 4500u);
}

}  // namespace
}  // namespace dravenil::audio
