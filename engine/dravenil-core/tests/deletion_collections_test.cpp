// The deletion table and the lists built from it: shapes, edge pauses,
// bystanders, selected positions and the planned cuts of filler arithmetic.

#include "transcript/deletion/also_removes.h"
#include "transcript/deletion/filler_arithmetic.h"
#include "transcript/deletion/run_plan.h"
#include "transcript/deletion/shape.h"
#include "transcript/deletion/table.h"

#include "deletion_fixture.h"
#include "frame_values.h"

#include <gtest/gtest.h>

namespace dravenil::core {

using namespace transcript::alignment;
using namespace transcript::deletion;
namespace {

using namespace dravenil::core::testing;

TEST(DeletionTable, EmptyTranscript) {
  const PlanInput input = make_input({});
  const Table table = Table::make(input);
  EXPECT_TRUE(table.track_of.empty());
  EXPECT_TRUE(table.words.empty());
  EXPECT_TRUE(table.word_ends.empty());
  EXPECT_TRUE(table.positions.empty());
  EXPECT_EQ(table.longest, frames(0));
  EXPECT_EQ(table.alignment, nullptr);
}

TEST(DeletionTable, IndexesKeptWordsTracksAndPositions) {
  PlanInput input = make_input({
      {W, 0, 500, 1},               // 0
      {P, 100, 200},                // 1
      {F, 150, 300, 0},             // 2: ends before 0
      {W, 200, 300, 5},             // 3: same end as 2; its track is not listed
      {W, 300, 400, std::nullopt},  // 4: cut
      {S, 400, 390},                // 5: ends before it starts
  });
  hold(input, 4, cut_id(1));
  const Table table = Table::make(input);
  EXPECT_EQ(table.track_of,
            (std::vector<std::optional<std::size_t>>{1, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(table.words, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(table.word_ends, (std::vector<Table::WordEnd>{{frames(300), 2}, {frames(300), 3}, {frames(500), 0}}));
  EXPECT_EQ(table.longest, frames(500));
  EXPECT_EQ(table.position(ref_at(input, 3)), 3U);
  EXPECT_EQ(table.position(PauseRef{frames(1), frames(2)}), std::nullopt);
  EXPECT_EQ(table.cut_of(4), cut_id(1));
  EXPECT_EQ(table.cut_of(3), std::nullopt);
}

TEST(DeletionShape, SortsPiecesIntoLexicalAndPauses) {
  const PlanInput input = make_input({{P, 0, 10}, {W, 10, 20}, {P, 20, 30}, {S, 30, 40}, {F, 40, 50}, {P, 50, 60}});
  const Table table = Table::make(input);
  const auto p = [](std::size_t i) { return piece(i, i * 10, i * 10 + 10); };
  const struct {
    const char* name;
    std::vector<Piece> pieces;
    Shape expected;
  } cases[] = {
      {"pauses at both edges", {p(0), p(1), p(2), p(3), p(4), p(5)}, {p(0), p(5), {p(1), p(4)}, {p(2)}}},
      {"only pauses: no edge pauses, all inner",
       {p(0), p(2), p(5)},
       {std::nullopt, std::nullopt, {}, {p(0), p(2), p(5)}}},
      {"a sound at the edge: no trailing pause", {p(1), p(2), p(3)}, {std::nullopt, std::nullopt, {p(1)}, {p(2)}}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(table, c.pieces), c.expected) << c.name;
}

TEST(DeletionShape, EdgePausesAreTakenApartUnlessAligned) {
  const PlanInput input = make_input({{P, 0, 10}, {W, 10, 20}, {P, 20, 30}, {W, 30, 40}, {P, 40, 50}});
  const Table table = Table::make(input);
  const Part part{piece(0, 0, 10), piece(1, 10, 20), piece(2, 20, 30), piece(3, 30, 40), piece(4, 40, 50)};
  const Shape s = shape(table, part);

  const EdgePauses apart = split_edge_pauses(part, s, false);
  EXPECT_EQ(apart.apart, (std::vector<Piece>{part[0], part[4]}));
  EXPECT_EQ(apart.rest, (Part{part[1], part[2], part[3]}));

  const EdgePauses aligned = split_edge_pauses(part, s, true);
  EXPECT_TRUE(aligned.apart.empty());
  EXPECT_EQ(aligned.rest, part);
}

TEST(DeletionShape, LexicalByStartIsStable) {
  Shape s;
  s.lexical = {piece(3, 50, 60), piece(1, 10, 20), piece(2, 50, 55), piece(0, 10, 12)};
  EXPECT_EQ(lexical_by_start(s),
            (std::vector<Piece>{piece(1, 10, 20), piece(0, 10, 12), piece(3, 50, 60), piece(2, 50, 55)}));
}

TEST(DeletionAlsoRemoves, KeepsKeptWordsOverlappingTheSpanStrictly) {
  // The run's span is [1000, 2000).
  PlanInput input = make_input({
      {W, 0, 3000, 1},     // 0: long word of another track, starts long before
      {W, 500, 1000, 1},   // 1: touches the span's start
      {W, 999, 1001, 1},   // 2: overlaps by one frame
      {P, 1000, 1500},     // 3: a pause
      {W, 1000, 1500, 0},  // 4: selected
      {F, 1200, 1300, 1},  // 5: held by a cut
      {F, 1500, 1999, 1},  // 6: a filler inside
      {W, 1999, 2100, 1},  // 7: overlaps the end by one frame
      {W, 2000, 2100, 1},  // 8: touches the span's end
  });
  hold(input, 5, cut_id(3));
  const Table table = Table::make(input);
  const auto got = also_removes(table, frames(1000), frames(2000), {4});
  const auto token_ref = [&](std::size_t i) { return *ref_at(input, i).as_token(); };
  EXPECT_EQ(got, (std::vector<TokenRef>{token_ref(0), token_ref(2), token_ref(6), token_ref(7)}));
  EXPECT_TRUE(also_removes(table, frames(5000), frames(4000), {}).empty());
}

TEST(DeletionSelectedPositions, CoverTheOwnRefsOfEveryPlan) {
  const PlanInput input = make_input({{W, 0, 10}, {W, 10, 20}, {W, 20, 30}, {W, 30, 40}});
  const Table table = Table::make(input);
  RunPlan a;
  a.refs = {ref_at(input, 0), PauseRef{frames(7), frames(8)}};
  a.extra_refs = {ref_at(input, 3)};
  RunPlan b;
  b.refs = {ref_at(input, 2), ref_at(input, 0)};
  const std::vector<RunPlan> plans{a, b};
  EXPECT_EQ(selected_positions(table, plans), (std::unordered_set<std::size_t>{0, 2}));
  EXPECT_EQ(a.all_refs(), (std::vector<ViewRef>{ref_at(input, 0), PauseRef{frames(7), frames(8)}, ref_at(input, 3)}));
}

TEST(DeletionFillerCuts, ProposedCutsBecomePlannedCutsWithinTheirRoom) {
  using arithmetic::Bounded;
  const auto limited = [](std::uint64_t lo, std::uint64_t hi, std::uint64_t s, std::uint64_t e) {
    return PlannedCut{PlannedCut::Limits{frames(lo), frames(hi)}, frames(s), frames(e), CutHint::asr};
  };
  const struct {
    const char* name;
    std::vector<Bounded> proposed;
    std::optional<std::uint64_t> previous, next;
    std::vector<PlannedCut> expected;
  } cases[] = {
      {"closed edges stay", {{frames(100), frames(200), false, false}}, 50, 300, {limited(100, 200, 100, 200)}},
      {"open edges reach the neighbouring words",
       {{frames(100), frames(200), true, true}},
       50,
       300,
       {limited(50, 300, 100, 200)}},
      {"open edges without neighbours reach the timeline's ends",
       {{frames(100), frames(200), true, true}},
       std::nullopt,
       std::nullopt,
       {limited(0, 1000, 100, 200)}},
      {"a neighbour inside the cut does not pull the edge in",
       {{frames(100), frames(200), true, true}},
       150,
       180,
       {limited(100, 200, 100, 200)}},
      {"empty and inverted cuts are dropped",
       {{frames(100), frames(100), false, false},
        {frames(300), frames(200), false, false},
        {frames(400), frames(500), false, false}},
       std::nullopt,
       std::nullopt,
       {limited(400, 500, 400, 500)}},
  };
  for (const auto& c : cases) {
    const auto optional_frames = [](std::optional<std::uint64_t> v) {
      return v ? std::optional<Frames>(frames(*v)) : std::nullopt;
    };
    EXPECT_EQ(arithmetic::planned_cuts(c.proposed, optional_frames(c.previous), optional_frames(c.next), frames(1000)),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace dravenil::core
