#include "transport/schedule.h"

#include <gtest/gtest.h>

namespace dravenil::audio {
namespace {

TEST(Schedule, CapacityCoversASecondOfShortestRanges) {
  EXPECT_EQ(Schedule::capacity_for(0, 48000, 480), 53u);
  EXPECT_EQ(Schedule::capacity_for(256, 48000, 480), 53u);
  EXPECT_EQ(Schedule::capacity_for(0, 10, 0), 8u);  // a zero fade counts as one frame
}

TEST(Schedule, PassWalksCyclesFromTheLandingOffset) {
  const Schedule s(8, PlayRange{1000, 2000, 500}, 1200);
  struct Case {
    std::uint64_t a;
    CyclePass want;
    bool body;
  };
  const Case cases[] = {
      {0, {1000, 2000, 500, 200, 0}, true},
      {799, {1000, 2000, 500, 999, 0}, true},
      {800, {1000, 2000, 500, 1000, 0}, false},  // the gap
      {1299, {1000, 2000, 500, 1499, 0}, false},
      {1300, {1000, 2000, 500, 0, 1}, true},  // next cycle
      {1300 + 3 * 1500, {1000, 2000, 500, 0, 4}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.pass(c.a), c.want) << c.a;
    EXPECT_EQ(s.pass(c.a).in_body(), c.body) << c.a;
    EXPECT_EQ(s.observe(c.a), c.want) << c.a;
  }
  // A landing before the range start begins at the start.
  EXPECT_EQ(Schedule(8, PlayRange{1000, 2000, 0}, 10).pass(0).offset, 0u);
}

TEST(Schedule, GapZeroLoopsBodyAfterBody) {
  const Schedule s(8, PlayRange{100, 200, 0}, 100);
  EXPECT_EQ(s.pass(99).offset, 99u);
  EXPECT_EQ(s.pass(100), (CyclePass{100, 200, 0, 0, 1}));
  EXPECT_TRUE(s.pass(150).in_body());
}

TEST(Schedule, QueuedRangeTakesOverOnlyAtACycleBoundary) {
  Schedule s(8, PlayRange{1000, 2000, 500}, 1000);  // cycles of 1500
  s.replace(PlayRange{5000, 5100, 10});
  EXPECT_EQ(s.waiting(), (PlayRange{5000, 5100, 10}));

  // Mid-cycle, or at a boundary some ring has already passed: no change.
  EXPECT_EQ(s.turn(700, 700, 0).start, 1000u);
  EXPECT_EQ(s.turn(1500, 1600, 0).start, 1000u);
  EXPECT_EQ(s.turn(0, 0, 0).start, 1000u);
  EXPECT_EQ(s.count(), 1u);

  // The first track to reach the boundary installs it; the others see it.
  EXPECT_EQ(s.turn(1500, 1500, 0), (CyclePass{5000, 5100, 10, 0, 1}));
  EXPECT_EQ(s.count(), 2u);
  EXPECT_FALSE(s.waiting().has_value());
  EXPECT_EQ(s.turn(1500, 1600, 0).start, 5000u);
  // Counts before the boundary still read the old range.
  EXPECT_EQ(s.pass(1499), (CyclePass{1000, 2000, 500, 1499, 0}));
  EXPECT_EQ(s.pass(1500 + 110 * 3 + 5), (CyclePass{5000, 5100, 10, 5, 4}));

  const ScheduleTable t = s.table(1700);
  EXPECT_EQ(t.written, 1700u);
  EXPECT_FALSE(t.pending.has_value());
  ASSERT_EQ(t.entries.size(), 2u);
  EXPECT_EQ(t.entries[0], (Held{0, 0, 1000, 2000, 500}));
  EXPECT_EQ(t.entries[1], (Held{1500, 0, 5000, 5100, 10}));
  EXPECT_EQ(pass_held(t.entries, 1499).start, 1000u);
  EXPECT_EQ(pass_held(t.entries, 1610), (CyclePass{5000, 5100, 10, 0, 1}));
}

TEST(Schedule, FullRingPostponesTheQueuedRangeWhileOldEntriesAreAudible) {
  Schedule s(3, PlayRange{0, 100, 0}, 0);
  std::uint64_t a = 100;
  for (int i = 0; i < 2; ++i, a += 100) {
    s.replace(PlayRange{0, 100, 0});
    ASSERT_EQ(s.turn(a, a, 0).offset, 0u);
  }
  ASSERT_EQ(s.count(), 3u);  // entries at 0, 100, 200
  s.replace(PlayRange{1000, 1100, 0});
  EXPECT_EQ(s.turn(300, 300, 50).start, 0u);  // audible 50 < 100: postponed
  EXPECT_EQ(s.count(), 3u);
  EXPECT_TRUE(s.waiting().has_value());
  EXPECT_EQ(s.turn(400, 400, 100).start, 1000u);  // the oldest entry is no longer audible
  EXPECT_EQ(s.count(), 4u);
  EXPECT_EQ(Schedule::Lock(s).oldest_at(), 100u);
  EXPECT_EQ(s.table(0).entries.size(), 3u);
}

}  // namespace
}  // namespace dravenil::audio
