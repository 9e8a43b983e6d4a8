#include "transcript/deletion/deletion_plan.h"

#include "deletion_fixture.h"
#include "transcript/alignment/aligned_edges.h"

#include <gtest/gtest.h>

#include <string>

namespace dravenil::core::transcript::deletion::plan {
namespace {

using namespace dravenil::core::testing;

// Planners that record what they were asked and make one plain plan each:
// its refs are the pieces' references and its one cut spans the pieces.
struct FakePlanners {
  using FillerRun = Part;
  using SharedSpan = std::size_t;

  enum class Fail { none, word_runs, analyse, filler_plan };

  std::vector<std::string> calls;
  std::optional<std::size_t> spans_limit;
  Fail fail = Fail::none;

  static RunPlan plan_of(std::vector<ViewRef> refs, PlannedCut cut, CleanUpBranch branch) {
    RunPlan plan;
    plan.refs = std::move(refs);
    plan.cuts = {cut};
    plan.branch = branch;
    return plan;
  }

  static PlannedCut span_of(const Part& part) {
    return PlannedCut{std::nullopt, part.front().from, part.back().to, CutHint::asr};
  }

  Result<std::vector<Part>> analyse(const Table&, const Part& part, const PositionSet&) {
    calls.push_back("analyse");
    if (fail == Fail::analyse) return std::unexpected(EngineError::Cancelled{});
    return std::vector<Part>{part};
  }
  Result<std::vector<RunPlan>> word_runs(const Table& table, const Part& part, const Shape&, bool fillers,
                                         const PositionSet&) {
    calls.push_back(fillers ? "filler words" : "words");
    if (fail == Fail::word_runs) return std::unexpected(EngineError::UnknownToken{});
    return std::vector<RunPlan>{plan_of(refs_of(table, part), span_of(part), CleanUpBranch::word)};
  }
  RunPlan wordless_run(const Table& table, const Piece& piece) {
    calls.push_back("wordless");
    return plan_of({table.token(piece.position).ref}, span_of({piece}), CleanUpBranch::pause);
  }
  std::vector<std::size_t> shared_spans(const Table&, const std::vector<Part>& runs, const PositionSet&) {
    calls.push_back("spans");
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < std::min(runs.size(), spans_limit.value_or(runs.size())); ++i) out.push_back(i);
    return out;
  }
  Result<RunPlan> filler_plan(const Table& table, const Part& run, std::size_t, const PositionSet&) {
    calls.push_back("filler plan");
    if (fail == Fail::filler_plan) return std::unexpected(EngineError::StaleToken{});
    return plan_of(refs_of(table, run), span_of(run), CleanUpBranch::filler);
  }
};
static_assert(RunPlanners<FakePlanners>);

struct Planned {
  Result<Runs> runs;
  std::vector<std::string> calls;
};

Planned plan_of(const PlanInput& input, const PositionSet& selected, const PositionSet& stale = {},
                FakePlanners planners = {}) {
  const Table table = Table::make(input);
  auto runs = runs_of(table, group::sequences(table, selected), selected, stale, planners);
  return {std::move(runs), planners.calls};
}

std::vector<std::vector<ViewRef>> refs_of_plans(const Runs& runs) {
  std::vector<std::vector<ViewRef>> out;
  for (const RunPlan& plan : runs.plans) out.push_back(plan.refs);
  return out;
}

TEST(DeletionPlan, EmptySelectionPlansNothing) {
  const auto planned = plan_of(make_input({{W, 0, 10}}), {});
  ASSERT_TRUE(planned.runs);
  EXPECT_TRUE(planned.runs->plans.empty());
  EXPECT_TRUE(planned.runs->skips.empty());
}

TEST(DeletionSubParts, SoundsOutsideSpeechStandAlone) {
  // Position: 0 1 2 3 4 5 (kinds chosen per case; spans are 10 frames each).
  const struct {
    const char* name;
    std::vector<TokenKind> kinds;
    std::vector<std::vector<std::size_t>> expected;
  } cases[] = {
      {"sound, word, sound: each sound alone", {S, W, S}, {{0}, {1}, {2}}},
      {"word, sound, word: the sound stays with the words", {W, S, W}, {{0, 1, 2}}},
      {"filler, sound, filler: no word, the sound stands alone", {F, S, F}, {{0}, {1}, {2}}},
      {"filler, sound, word: a word after the first spoken piece keeps it", {F, S, W}, {{0, 1, 2}}},
      {"single spoken token: every sound alone", {W, S, P, S}, {{0}, {1}, {2}, {3}}},
      {"only pauses and sounds: one sub-part", {P, S, P}, {{0, 1, 2}}},
      {"pauses stay with the speech", {P, W, P, W, S}, {{0, 1, 2, 3}, {4}}},
  };
  for (const auto& c : cases) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) rows.push_back({c.kinds[i], i * 10, i * 10 + 10});
    const PlanInput input = make_input(rows);
    const Table table = Table::make(input);
    Part part;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) part.push_back(piece(i, i * 10, i * 10 + 10));
    std::vector<std::vector<std::size_t>> got;
    for (const Part& sub : sub_parts(table, part)) {
      got.emplace_back();
      for (const Piece& p : sub) got.back().push_back(p.position);
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(DeletionPlan, PartsOfPausesAndSoundsGiveOneWordlessRunPerPiece) {
  const PlanInput input = make_input({{P, 0, 100}, {S, 100, 200}, {P, 200, 300}});
  const auto planned = plan_of(input, {0, 1, 2});
  ASSERT_TRUE(planned.runs);
  EXPECT_EQ(refs_of_plans(*planned.runs),
            (std::vector<std::vector<ViewRef>>{{ref_at(input, 0)}, {ref_at(input, 1)}, {ref_at(input, 2)}}));
  EXPECT_EQ(planned.calls, (std::vector<std::string>{"wordless", "wordless", "wordless", "spans"}));
}

TEST(DeletionPlan, StaleSubPartIsSkippedWholeAndItsSoundsPlannedAlone) {
  // sound, word, word (stale), word, sound
  const PlanInput input = make_input({{S, 0, 100}, {W, 100, 200}, {W, 200, 300}, {W, 300, 400}, {S, 400, 500}});
  const auto planned = plan_of(input, {0, 1, 2, 3, 4}, {2});
  ASSERT_TRUE(planned.runs);
  EXPECT_EQ(planned.runs->skips,
            (std::vector<Skip>{stale_skip({ref_at(input, 1), ref_at(input, 2), ref_at(input, 3)})}));
  EXPECT_EQ(refs_of_plans(*planned.runs), (std::vector<std::vector<ViewRef>>{{ref_at(input, 0)}, {ref_at(input, 4)}}));
}

TEST(DeletionPlan, AlreadyCutSkipsComeBeforeStaleSkips) {
  PlanInput input = make_input({{W, 0, 100}, {W, 100, 200}, {W, 200, 300}});
  input.placed_cuts = {cut(100, 200)};
  hold(input, 1, cut_id(7));
  const auto planned = plan_of(input, {0, 1, 2}, {0});
  ASSERT_TRUE(planned.runs);
  EXPECT_EQ(planned.runs->skips,
            (std::vector<Skip>{already_cut_skip(ref_at(input, 1), cut_id(7)), stale_skip({ref_at(input, 0)})}));
  EXPECT_EQ(refs_of_plans(*planned.runs), (std::vector<std::vector<ViewRef>>{{ref_at(input, 2)}}));
}

TEST(DeletionPlan, FillerOnlySubPartsGoToFillerAnalysisWhenSwitchedOn) {
  // filler, filler | word | filler (three separate selections)
  PlanInput input =
      make_input({{F, 0, 100}, {F, 100, 200}, {P, 200, 300}, {W, 300, 400}, {P, 400, 500}, {F, 500, 600}});
  const PositionSet selected{0, 1, 3, 5};
  {
    const auto planned = plan_of(input, selected);
    ASSERT_TRUE(planned.runs);
    EXPECT_EQ(planned.calls, (std::vector<std::string>{"filler words", "words", "filler words", "spans"}));
  }
  input.aligned_fillers = true;
  const auto planned = plan_of(input, selected);
  ASSERT_TRUE(planned.runs);
  EXPECT_EQ(planned.calls,
            (std::vector<std::string>{"analyse", "analyse", "words", "spans", "filler plan", "filler plan"}));
  // Sorted by first cut: the filler runs planned last come back in place.
  EXPECT_EQ(refs_of_plans(*planned.runs),
            (std::vector<std::vector<ViewRef>>{
                {ref_at(input, 0), ref_at(input, 1)}, {ref_at(input, 3)}, {ref_at(input, 5)}}));
  EXPECT_EQ(planned.runs->plans[0].branch, CleanUpBranch::filler);
}

TEST(DeletionPlan, FillerWalkEndsWithTheSharedSpans) {
  PlanInput input = make_input({{F, 0, 100}, {P, 100, 200}, {F, 200, 300}});
  input.aligned_fillers = true;
  FakePlanners planners;
  planners.spans_limit = 1;
  const auto planned = plan_of(input, {0, 2}, {}, planners);
  ASSERT_TRUE(planned.runs);
  EXPECT_EQ(refs_of_plans(*planned.runs), (std::vector<std::vector<ViewRef>>{{ref_at(input, 0)}}));
}

TEST(DeletionPlan, PlannerFailureEndsThePlanning) {
  PlanInput input = make_input({{F, 0, 100}, {P, 100, 200}, {W, 200, 300}});
  const struct {
    const char* name;
    bool aligned_fillers;
    FakePlanners::Fail fail;
    EngineError error;
  } cases[] = {
      {"word runs", false, FakePlanners::Fail::word_runs, EngineError::UnknownToken{}},
      {"filler analysis", true, FakePlanners::Fail::analyse, EngineError::Cancelled{}},
      {"filler plan", true, FakePlanners::Fail::filler_plan, EngineError::StaleToken{}},
  };
  for (const auto& c : cases) {
    input.aligned_fillers = c.aligned_fillers;
    FakePlanners planners;
    planners.fail = c.fail;
    const auto planned = plan_of(input, {0, 2}, {}, planners);
    ASSERT_FALSE(planned.runs) << c.name;
    EXPECT_EQ(planned.runs.error(), c.error) << c.name;
  }
}

TEST(DeletionPlan, PlansSortByFirstCutStablyWithCutlessPlansFirst) {
  const auto plan = [](std::uint8_t tag, std::optional<std::pair<std::uint64_t, std::uint64_t>> first) {
    RunPlan p;
    p.extra_refs = {PauseRef{Frames{tag}, Frames{tag}}};
    if (first)
      p.cuts = {{std::nullopt, Frames{first->first}, Frames{first->second}, CutHint::asr},
                {std::nullopt, Frames{0}, Frames{1}, CutHint::asr}};
    return p;
  };
  std::vector<RunPlan> plans{plan(1, std::pair{50, 90}),  plan(2, std::nullopt),      plan(3, std::pair{50, 70}),
                             plan(4, std::pair{10, 900}), plan(5, std::pair{50, 70}), plan(6, std::nullopt)};
  sort_by_first_cut(plans);
  std::vector<std::uint64_t> order;
  for (const RunPlan& p : plans) order.push_back(p.extra_refs[0].as_pause()->start.value);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{2, 6, 4, 3, 5, 1}));
}

TEST(DeletionPlan, RefsOfListsEachReferenceOnceInFirstSeenOrder) {
  const PlanInput input = make_input({{W, 0, 100}, {W, 100, 200}});
  const Table table = Table::make(input);
  const std::vector<Piece> pieces{piece(1, 100, 140), piece(0, 0, 100), piece(1, 160, 200)};
  EXPECT_EQ(refs_of(table, pieces), (std::vector<ViewRef>{ref_at(input, 1), ref_at(input, 0)}));
}

TEST(DeletionPlan, ProtectedCutsOfOnePlanAreBoundedByTheOthers) {
  // The fake word runs make unprotected cuts; a planner that protects them
  // shows that the plans are bounded against each other before sorting.
  struct Protecting : FakePlanners {
    Result<std::vector<RunPlan>> word_runs(const Table& table, const Part& part, const Shape& s, bool fillers,
                                           const PositionSet& selected) {
      auto plans = FakePlanners::word_runs(table, part, s, fillers, selected);
      for (auto& cut : plans->front().cuts) {
        cut.rule = CutHint::protect;
        cut.limits = PlannedCut::Limits{Frames{0}, Frames{100000}};
      }
      return plans;
    }
  };
  static_assert(RunPlanners<Protecting>);
  const PlanInput input = make_input({{W, 0, 100}, {P, 100, 200}, {W, 200, 300}});
  const Table table = Table::make(input);
  Protecting planners;
  const PositionSet selected{0, 2};
  const auto runs = runs_of(table, group::sequences(table, selected), selected, {}, planners);
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->plans.size(), 2U);
  EXPECT_EQ(runs->plans[0].cuts[0].limits, (PlannedCut::Limits{Frames{0}, Frames{200}}));
  EXPECT_EQ(runs->plans[1].cuts[0].limits, (PlannedCut::Limits{Frames{100}, Frames{100000}}));
}

TEST(AlignedPosition, OnlyTokensOnAnAlignedTrackPass) {
  const PlanInput input = make_input({{W, 0, 10, 0}, {W, 10, 20, 1}, {P, 20, 30}});
  const Table table = Table::make(input);
  const std::unordered_set<TrackId> aligned{track_id(1)};
  EXPECT_FALSE(alignment::aligned::on_aligned_track(table, 0, aligned));
  EXPECT_TRUE(alignment::aligned::on_aligned_track(table, 1, aligned));
  EXPECT_FALSE(alignment::aligned::on_aligned_track(table, 2, aligned));
  EXPECT_FALSE(alignment::aligned::on_aligned_track(table, 1, {}));
}

}  // namespace
}  // namespace dravenil::core::transcript::deletion::plan
