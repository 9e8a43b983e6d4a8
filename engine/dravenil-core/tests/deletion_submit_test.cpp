// Submission helpers: pauses a filler run's cuts swallow, and placed cuts
// stripped of their landing flags.

#include "transcript/deletion/submit.h"

#include "deletion_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace dravenil::core::transcript::deletion {
namespace {

using namespace dravenil::core::testing;

TEST(DeletionSubmit, APauseJoinsWhenTheRunsCutsCoverMoreThanHalfOfIt) {
  const PlanInput input = make_input({
      {F, 500, 1000},   // 0
      {P, 1000, 2000},  // 1
      {W, 2000, 2500},  // 2
      {P, 2500, 2600},  // 3: selected
  });
  const Table table = Table::make(input);
  const PositionSet selected = {0, 3};
  struct Case {
    std::string name;
    std::vector<FrameSpan> spans;
    std::vector<ViewRef> joined;
  };
  const std::vector<Case> cases = {
      {"exactly half covered stays", {frame_span(1500, 2000)}, {}},
      {"one frame more joins", {frame_span(1499, 2000)}, {ref_at(input, 1)}},
      {"two spans under half each join together", {frame_span(900, 1300), frame_span(1700, 1901)}, {ref_at(input, 1)}},
      {"listed once however many spans meet it", {frame_span(900, 1600), frame_span(1500, 2000)}, {ref_at(input, 1)}},
      {"selected pauses and words are never listed", {frame_span(2000, 2600)}, {}},
      {"touching is not covering", {frame_span(500, 1000)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(joined_pauses(table, c.spans, selected), c.joined);
  }
}

TEST(DeletionSubmit, LandedDropsTheFlagsAndPassesARefusalOn) {
  using Placement = std::expected<std::vector<PlacedCut>, std::string>;
  EXPECT_EQ(landed(Placement{}), (std::expected<std::vector<Cut>, std::string>{}));
  EXPECT_EQ(landed(Placement{std::unexpected("no room")}).error(), "no room");
  const Placement placed = std::vector<PlacedCut>{{cut(10, 20, 2), true}, {cut(5, 8, 0), false}};
  EXPECT_EQ(*landed(placed), (std::vector<Cut>{cut(10, 20, 2), cut(5, 8, 0)}));
  EXPECT_TRUE(lands_on(cut(10, 20), frames(19), frames(30)));
  EXPECT_FALSE(lands_on(cut(10, 20), frames(20), frames(30)));
}

}  // namespace
}  // namespace dravenil::core::transcript::deletion
