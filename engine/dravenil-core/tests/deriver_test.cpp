// The run deriver: a whole selection or the runs around one focused token.
// Pause runs need no levels, word runs do, so an empty cache shows which
// sequences a derivation planned.

#include "transcript/deletion/deriver.h"

#include "dravenil-core/transcript/deletion/frame_fill.h"

#include "deletion_fixture.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

namespace dravenil::core::transcript::deletion {
namespace {

using namespace dravenil::core::testing;

// Three selectable sequences: pause 1, pause 3 and filler 5, kept words
// between. Fillers are planned from their surrounding silence, so only the
// filler needs levels.
struct Sequences {
  std::vector<std::vector<float>> audio = same_length({SyntheticAudio(level_rate).room_tone(4.0)});
  PlanInput input = make_input(
      {
          {W, at(0.0), at(0.5)},  // 0
          {P, at(0.5), at(1.0)},  // 1
          {W, at(1.0), at(1.5)},  // 2
          {P, at(1.5), at(2.0)},  // 3
          {W, at(2.0), at(2.5)},  // 4
          {F, at(3.0), at(3.5)},  // 5
      },
      at(4.0), 1);
  std::vector<ViewRef> selected = {ref_at(input, 1), ref_at(input, 3), ref_at(input, 5)};
  Sequences() { input.aligned_fillers = true; }
};

TEST(Deriver, AroundAFocusOnlyItsSequenceAndItsNeighboursArePlanned) {
  Sequences s;
  const Deriver deriver = Deriver::make(s.input);
  const FrameCache cache = empty_cache(s.audio);

  // The first sequence plans itself and the next: no word, no levels.
  auto first = deriver.derive_around(s.selected, ref_at(s.input, 1), cache);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 1U);
  EXPECT_EQ(first->front().refs, std::vector<ViewRef>{ref_at(s.input, 1)});

  // The second has the filler's sequence after it, which needs levels.
  EXPECT_FALSE(deriver.derive_around(s.selected, ref_at(s.input, 3), cache));

  // A focus that is not selected, or unknown, plans nothing.
  for (const ViewRef& focus : {ref_at(s.input, 2), ViewRef{PauseRef{frames(7), frames(9)}}}) {
    auto none = deriver.derive_around(s.selected, focus, cache);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
  }
}

TEST(Deriver, ASelectionIsPlannedWholeWithSkippedPartsReported) {
  Sequences s;
  const Deriver deriver = Deriver::make(s.input);
  FrameCache cache = empty_cache(s.audio);
  // The whole selection meets the filler and asks for its levels.
  EXPECT_FALSE(deriver.derive(s.selected, {}, cache));

  TrackReader reader(s.audio);
  const std::vector<ViewRef> skipped = {ref_at(s.input, 3), ViewRef{PauseRef{frames(7), frames(9)}}};
  auto derived = fill(
      cache, [&](const FrameCache& c) { return deriver.derive(s.selected, skipped, c); }, reader);
  ASSERT_TRUE(derived);
  std::vector<std::vector<ViewRef>> planned;
  for (const RunPlan& plan : derived->plans) planned.push_back(plan.refs);
  EXPECT_EQ(planned, (std::vector<std::vector<ViewRef>>{{ref_at(s.input, 1)}, {ref_at(s.input, 5)}}));
  ASSERT_EQ(derived->skips.size(), 1U);
  EXPECT_EQ(derived->skips.front(), stale_skip({ref_at(s.input, 3)}));
}

}  // namespace
}  // namespace dravenil::core::transcript::deletion
