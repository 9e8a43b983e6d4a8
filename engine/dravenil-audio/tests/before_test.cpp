#include "transport/before.h"

#include <gtest/gtest.h>

#include "kept_playlist.h"

namespace dravenil::audio {
namespace {

using testing::kept;

Stretch looping(std::uint64_t start, std::uint64_t end, std::uint64_t gap, std::uint64_t played,
                std::uint64_t before_played) {
  return Stretch{kept({{0, 10000}}), ScheduleTable{std::nullopt, {Held{0, 0, start, end, gap}}, 0}, played,
                 before_played};
}

TEST(Stretch, MapsTheRangeHeardThenIntoTheNewProgramme) {
  Stretch s = looping(1000, 2000, 500, 3000, 0);
  s.table.written = 1400;
  const auto cut = kept({{0, 1500}, {1600, 10000}});  // 100 frames cut inside the range

  EXPECT_EQ(s.at(200, cut, 10), (RangeRest{1000, 1900, 500, 1200})) << "in the body";
  EXPECT_EQ(s.at(1100, cut, 10), (RangeRest{1000, 1900, 500, 1000})) << "in the gap: next cycle's start";
  s.table.pending = PlayRange{3000, 3500, 0};
  EXPECT_EQ(s.at(1100, cut, 10), (RangeRest{2900, 3400, 0, 2900})) << "in the gap before the queued range took over";
  s.table.written = 1600;
  EXPECT_EQ(s.at(1100, cut, 10).value().start, 1000u) << "queued range not reached yet";

  EXPECT_FALSE(s.at(200, kept({{0, 1000}, {2000, 10000}}), 10).has_value()) << "range cut away";
  const auto narrow = kept({{0, 1005}, {1990, 10000}});  // 15 frames of the range are left
  EXPECT_FALSE(s.at(200, narrow, 10).has_value()) << "shorter than two edge fades";
  EXPECT_EQ(s.at(200, narrow, 5), (RangeRest{1000, 1015, 500, 1005}));
  EXPECT_EQ(s.at(0, kept({{0, 1800}}), 10), (RangeRest{1000, 1800, 500, 1000})) << "end capped";
}

TEST(Before, KeepsAboutASecondOfStretches) {
  const auto p = kept({{0, 10000}});
  const Before fresh = Before::after(p, ScheduleTable{}, 700, nullptr, 40, 1000);
  EXPECT_EQ(fresh.played, 40u);
  ASSERT_EQ(fresh.stretches.size(), 1u);
  EXPECT_EQ(fresh.stretches[0].played, 700u);
  EXPECT_EQ(fresh.stretches[0].before_played, 0u);
  EXPECT_TRUE(fresh.complete);

  Before old{{looping(0, 100, 0, 600, 0), looping(0, 100, 0, 600, 0), looping(0, 100, 0, 600, 0)}, 100, true};
  const Before b = Before::after(p, ScheduleTable{}, 700, &old, 5, 1000);
  ASSERT_EQ(b.stretches.size(), 2u);  // 600 + 600 reaches a second; the third is dropped
  EXPECT_EQ(b.stretches[0].before_played, 100u);
  EXPECT_FALSE(b.complete);

  old.stretches.assign(3, looping(0, 100, 0, 0, 0));
  const Before all = Before::after(p, ScheduleTable{}, 700, &old, 5, 100000);
  EXPECT_EQ(all.stretches.size(), 4u);
  EXPECT_TRUE(all.complete);
  old.complete = false;
  EXPECT_FALSE(Before::after(p, ScheduleTable{}, 700, &old, 5, 100000).complete);

  old.stretches.assign(8, looping(0, 100, 0, 0, 0));
  const Before capped = Before::after(p, ScheduleTable{}, 700, &old, 5, 100000);
  EXPECT_EQ(capped.stretches.size(), Before::max_stretches);
  EXPECT_FALSE(capped.complete);
}

TEST(Before, AsksTheStretchThatHoldsThePoint) {
  const auto now = kept({{0, 10000}});
  // Newest first: A played 600 frames after its own landing at 100, B 100.
  Before b{{looping(1000, 1200, 0, 700, 100), looping(3000, 3200, 0, 100, 0)}, 0, true};
  struct Case {
    std::uint64_t f;
    std::optional<RangeRest> want;
  };
  const Case cases[] = {
      {50, RangeRest{1000, 1200, 0, 1050}},   // A at 650
      {600, RangeRest{1000, 1200, 0, 1100}},  // A at 100
      {601, RangeRest{3000, 3200, 0, 3099}},  // B at 99
      {700, RangeRest{3000, 3200, 0, 3000}},  // B at 0
      {701, RangeRest{3000, 3200, 0, 3000}},  // older than all: B's first count
  };
  for (const Case& c : cases) EXPECT_EQ(b.before_landing(c.f, now, 10), c.want) << c.f;
  b.complete = false;
  EXPECT_FALSE(b.before_landing(701, now, 10).has_value());
}

}  // namespace
}  // namespace dravenil::audio
