#include "transcript/deletion/filler_arithmetic.h"
#include "frame_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace dravenil::core::transcript::deletion::arithmetic {
namespace {

using testing::frames;

struct Case {
  const char* name;
  std::uint64_t gap;
  std::uint64_t lead;
  std::uint64_t trail;
  std::uint64_t extra;
  std::optional<FillerGaps::Stretch> middle;
  Flags flags;
  std::vector<Bounded> expected;
};

constexpr Flags marks{.start_mark = true, .end_mark = true};

// The filler's sound runs from 1000 to 1500 in every case; the shortest
// middle worth keeping is 40 frames.
const Case cases[] = {
    {"whole left room kept, rest of the gap on the right",
     100,
     30,
     200,
     0,
     std::nullopt,
     marks,
     {{frames(1000), frames(1630), true, false}}},
    {"start flag only when the caller marked the start",
     100,
     30,
     200,
     0,
     std::nullopt,
     {},
     {{frames(1000), frames(1630), false, false}}},
    {"gap too long for both rooms keeps the rest inside the sound",
     100,
     10,
     20,
     100,
     FillerGaps::Stretch{frames(1100), frames(1300)},
     marks,
     {{frames(1000), frames(1165), true, false}, {frames(1235), frames(1500), false, true}}},
    {"middle shorter than the shortest worth keeping",
     100,
     10,
     20,
     100,
     FillerGaps::Stretch{frames(1100), frames(1130)},
     marks,
     {{frames(1000), frames(1500), true, true}}},
    {"rest shorter than the shortest middle",
     100,
     10,
     60,
     100,
     FillerGaps::Stretch{frames(1100), frames(1300)},
     marks,
     {{frames(1000), frames(1500), true, true}}},
    {"not more silence than the gap: nothing kept inside",
     100,
     10,
     20,
     70,
     FillerGaps::Stretch{frames(1100), frames(1300)},
     marks,
     {{frames(1000), frames(1500), true, true}}},
    {"empty cut before a middle that starts at the sound is dropped",
     100,
     10,
     20,
     100,
     FillerGaps::Stretch{frames(1000), frames(1060)},
     marks,
     {{frames(1060), frames(1500), false, true}}},
    {"fixed left keeps its half; the free right takes the rest",
     100,
     20,
     200,
     100,
     std::nullopt,
     {.start_mark = true, .left_fixed = true},
     {{frames(1000), frames(1620), true, false}}},
    {"both fixed: nobody takes over what the other lacks",
     100,
     20,
     30,
     100,
     std::nullopt,
     {.left_fixed = true, .right_fixed = true},
     {{frames(1000), frames(1500), false, false}}},
    {"odd gap, fixed right: the larger half goes left",
     101,
     200,
     200,
     0,
     std::nullopt,
     {.right_fixed = true},
     {{frames(851), frames(1650), false, false}}},
    {"odd gap, fixed left: the larger half goes right",
     101,
     200,
     200,
     0,
     std::nullopt,
     {.left_fixed = true},
     {{frames(850), frames(1649), false, false}}},
    {"odd gap, free sides: the larger half goes right",
     101,
     200,
     200,
     0,
     std::nullopt,
     {},
     {{frames(850), frames(1649), false, false}}},
    {"short left room: the right side makes up the gap",
     100,
     0,
     200,
     0,
     std::nullopt,
     marks,
     {{frames(1000), frames(1600), true, false}}},
    {"short right room: the left side makes up the gap",
     100,
     200,
     10,
     0,
     std::nullopt,
     marks,
     {{frames(890), frames(1500), false, true}}},
    {"no gap to keep removes all the silence",
     0,
     30,
     40,
     0,
     std::nullopt,
     marks,
     {{frames(970), frames(1540), false, false}}},
};

TEST(FillerArithmetic, Cases) {
  for (const auto& c : cases) {
    const FillerGaps gaps{c.middle, frames(1000), frames(1500), frames(c.lead), frames(c.trail), frames(c.extra)};
    EXPECT_EQ(cuts(frames(c.gap), frames(40), gaps, c.flags), c.expected) << c.name;
  }
}

TEST(FillerArithmetic, EdgesSaturateAtTheEndsOfTheTimeline) {
  const Frames top = Frames::max();
  const FillerGaps gaps{std::nullopt, frames(5), top.saturating_sub(frames(5)), frames(30), frames(30), frames(0)};
  const auto out = cuts(frames(0), frames(40), gaps, {});
  ASSERT_EQ(out.size(), 1U);
  EXPECT_EQ(out[0].start, frames(0));
  EXPECT_EQ(out[0].end, top);
}

}  // namespace
}  // namespace dravenil::core::transcript::deletion::arithmetic
