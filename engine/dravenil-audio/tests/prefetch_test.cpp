#include "transport/prefetch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "transport/plan.h"
#include "transport/playback_state.h"
#include "transport_fixture.h"

namespace dravenil::audio {
namespace {

using core::EngineError;
using testing::kept;

class PrefetchFill : public testing::TransportFixture {
 protected:
  std::vector<float> scratch = std::vector<float>(prefetch::chunk_frames, 0.0f);

  std::shared_ptr<PlaybackState> state(const core::edl::Playlist& playlist, std::vector<TransportTrack> ts,
                                       std::optional<PlayRange> range = std::nullopt) {
    auto plan = Plan::make(playlist, rate, std::move(ts), false);
    return PlaybackState::make(plan, range ? range->start : 0, range, MixMap{});
  }

  static std::vector<std::uint64_t> buffered(const PlaybackState& s) {
    std::vector<std::uint64_t> out;
    for (const TrackStrip& strip : s.strips) out.push_back(strip.ring.buffered());
    return out;
  }
};

TEST_F(PrefetchFill, FillsEachRingTowardsItsTargetWithinBudgetAndEnd) {
  auto s = state(kept({{0, 8000}}), {tracks()[0], tracks()[0], tracks()[0]});
  std::vector<std::uint64_t> budgets(3, prefetch::unlimited);
  budgets[1] = 300;

  // Only the first two tracks are visited; the second is held to its budget.
  EXPECT_FALSE(prefetch::fill(*s, scratch, 256, 1000, budgets, 2).has_value());
  EXPECT_EQ(buffered(*s), (std::vector<std::uint64_t>{1000, 300, 0}));
  EXPECT_EQ(budgets, (std::vector<std::uint64_t>{prefetch::unlimited - 1000, 0, prefetch::unlimited}));

  // The rings hold the programme from the landing point, in order.
  const SampleRing& ring = s->strips[0].ring;
  for (std::uint64_t i = 0; i < 1000; ++i) ASSERT_FLOAT_EQ(ring.at(i), samples[i]) << i;

  // Unlimited: up to the state's end (the whole programme fits the ring).
  EXPECT_FALSE(prefetch::fill(*s, scratch, prefetch::chunk_frames, prefetch::unlimited, budgets, 3).has_value());
  EXPECT_EQ(buffered(*s), (std::vector<std::uint64_t>{8000, 300, 8000}));
  EXPECT_EQ(s->strips[0].ring.at(7999), samples[7999]);
}

TEST_F(PrefetchFill, ARangeIsBufferedAtMostASecondAhead) {
  auto s = state(kept({{0, 8000}}), tracks(), PlayRange{100, 300, 10});
  std::vector<std::uint64_t> budgets(1, prefetch::unlimited);
  EXPECT_FALSE(prefetch::fill(*s, scratch, prefetch::chunk_frames, prefetch::unlimited, budgets, 1).has_value());
  EXPECT_EQ(buffered(*s), (std::vector<std::uint64_t>{rate}));
  // Body, gap, body: the ring holds the loop in order.
  EXPECT_FLOAT_EQ(s->strips[0].ring.at(100), faded(100, 100, 200));
  EXPECT_EQ(s->strips[0].ring.at(205), 0.0f);
  EXPECT_FLOAT_EQ(s->strips[0].ring.at(210 + 100), faded(100, 100, 200));
}

TEST_F(PrefetchFill, AFailedReadNamesItsTrack) {
  const core::TrackId other = testing::track_id(2);
  std::vector<float> few(100, 0.5f);
  std::vector<std::uint8_t> bytes(4 * few.size());
  std::memcpy(bytes.data(), few.data(), bytes.size());
  testing::write_bytes(dir.path(other, CacheFile::SampleFile), bytes);
  auto opened = TrackCache::open(dir, other, few.size());
  ASSERT_TRUE(opened.has_value());
  std::filesystem::resize_file(dir.path(other, CacheFile::SampleFile), 0);

  auto ts = tracks();
  ts.push_back(ts.front());
  ts.back().feed = CacheFeed{std::make_shared<const TrackCache>(std::move(*opened))};
  ts.back().track = other;
  auto s = state(kept({{0, 8000}}), std::move(ts));
  std::vector<std::uint64_t> budgets(2, prefetch::unlimited);
  const auto failure = prefetch::fill(*s, scratch, prefetch::chunk_frames, 2000, budgets, 2);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->track, 1u);
  EXPECT_EQ(failure->error, EngineError(EngineError::CacheUnreadable{other}));
  EXPECT_EQ(buffered(*s)[0], 2000u) << "tracks before it were filled";
}

}  // namespace
}  // namespace dravenil::audio
