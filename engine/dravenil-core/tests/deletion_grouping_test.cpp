#include "transcript/deletion/deletion_grouping.h"

#include "deletion_fixture.h"

#include <gtest/gtest.h>

namespace dravenil::core::transcript::deletion::group {
namespace {

using namespace dravenil::core::testing;

TEST(DeletionSequences, SortsAndCutsIntoRunsOfNeighbours) {
  const PlanInput input = make_input({{W, 0, 10},
                                      {W, 10, 20},
                                      {W, 20, 30},
                                      {W, 30, 40},
                                      {W, 40, 50},
                                      {W, 50, 60},
                                      {W, 60, 70},
                                      {W, 70, 80},
                                      {W, 80, 90},
                                      {W, 90, 100}});
  const Table table = Table::make(input);
  const struct {
    PositionSet positions;
    std::vector<Sequence> expected;
  } cases[] = {
      {{}, {}},
      {{7, 3, 4, 9, 8}, {{3, 4}, {7, 8, 9}}},
      {{3, 4, 5, 9}, {{3, 4, 5}, {9}}},
      {{9, 10, 11}, {{9}}},  // past the tokens: dropped
      {{0, 2, 4}, {{0}, {2}, {4}}},
  };
  for (const auto& c : cases) EXPECT_EQ(sequences(table, c.positions), c.expected);
}

struct GroupCase {
  const char* name;
  std::vector<Cut> cuts;
  std::vector<Sequence> sequences;
  std::vector<Part> parts;
};

TEST(DeletionGroup, SplitsAtActiveCuts) {
  // Words at [0,1000), [1000,2000), [2000,3000), [3000,4000).
  const GroupCase cases[] = {
      {"no active cuts: one part per sequence",
       {},
       {{0, 1, 2}},
       {{piece(0, 0, 1000), piece(1, 1000, 2000), piece(2, 2000, 3000)}}},
      {"sequences never merge", {}, {{0, 1}, {3}}, {{piece(0, 0, 1000), piece(1, 1000, 2000)}, {piece(3, 3000, 4000)}}},
      {"a cut inside a word splits it, and its parts, in two",
       {cut(1400, 1600)},
       {{0, 1, 2}},
       {{piece(0, 0, 1000), piece(1, 1000, 1400)}, {piece(1, 1600, 2000), piece(2, 2000, 3000)}}},
      {"selecting across a cut between words never spans it",
       {cut(900, 1100)},
       {{0, 1}},
       {{piece(0, 0, 900)}, {piece(1, 1100, 2000)}}},
      {"a word wholly covered by cuts gives no piece",
       {cut(1000, 1500), cut(1500, 2000)},
       {{0, 1, 2}},
       {{piece(0, 0, 1000)}, {piece(2, 2000, 3000)}}},
      {"cuts listed out of order are taken by start",
       {cut(2500, 2600), cut(1200, 1300)},
       {{1, 2}},
       {{piece(1, 1000, 1200)}, {piece(1, 1300, 2000), piece(2, 2000, 2500)}, {piece(2, 2600, 3000)}}},
      {"a cut ending exactly at a piece's start lies before it",
       {cut(500, 1000)},
       {{0, 1}},
       {{piece(0, 0, 500)}, {piece(1, 1000, 2000)}}},
  };
  for (const auto& c : cases) {
    PlanInput input = make_input({{W, 0, 1000}, {W, 1000, 2000}, {W, 2000, 3000}, {W, 3000, 4000}});
    input.placed_cuts = c.cuts;
    const Table table = Table::make(input);
    const Grouped grouped = group(table, c.sequences);
    EXPECT_EQ(grouped.parts, c.parts) << c.name;
    EXPECT_TRUE(grouped.skips.empty()) << c.name;
  }
}

TEST(DeletionGroup, TokenHeldByACutIsSkippedWithThatCut) {
  PlanInput input = make_input({{W, 0, 1000}, {W, 1000, 2000}, {W, 2000, 3000}, {P, 3000, 4000}});
  input.placed_cuts = {cut(1000, 2000), cut(3000, 4000)};
  hold(input, 1, cut_id(1));
  hold(input, 3, cut_id(2));
  const Table table = Table::make(input);
  const Grouped grouped = group(table, {{0, 1, 2, 3}});
  EXPECT_EQ(grouped.parts, (std::vector<Part>{{piece(0, 0, 1000)}, {piece(2, 2000, 3000)}}));
  EXPECT_EQ(grouped.skips, (std::vector<Skip>{already_cut_skip(ref_at(input, 1), cut_id(1)),
                                              already_cut_skip(ref_at(input, 3), cut_id(2))}));
}

}  // namespace
}  // namespace dravenil::core::transcript::deletion::group
