// The run planners over synthetic audio: wordless runs, word runs with
// their edge pauses and reviews, shared spans between filler runs, and
// filler runs planned from the measured silence.

#include "transcript/deletion/run_planners.h"
#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "transcript/deletion/deletion_plan.h"
#include "transcript/deletion/filler_walk.h"

#include "deletion_fixture.h"
#include "frame_values.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace dravenil::core {

using namespace transcript;
using namespace transcript::deletion;
namespace {

using namespace dravenil::core::testing;

PlannedCut exact(std::uint64_t start, std::uint64_t end) {
  return PlannedCut{std::nullopt, frames(start), frames(end), CutHint::exact};
}

PlannedCut asr(std::uint64_t lower, std::uint64_t start, std::uint64_t end, std::uint64_t upper) {
  return PlannedCut{PlannedCut::Limits{frames(lower), frames(upper)}, frames(start), frames(end), CutHint::asr};
}

struct WordlessCase {
  std::string name;
  TokenKind kind;
  std::uint64_t from;
  std::uint64_t to;
  PlannedCut cut;
  CleanUpBranch branch;
};

TEST(RunPlanners, AWordlessRunLeavesTheNaturalGap) {
  // A 1000-frame programme with a natural gap of 200.
  const std::vector<WordlessCase> cases = {
      {"between audio: half the gap on each side", P, 300, 700, exact(400, 600), CleanUpBranch::pause},
      {"at the end: the whole gap before the cut", P, 300, 1000, exact(500, 1000), CleanUpBranch::pause},
      {"at the start: the whole gap after the cut", P, 0, 700, exact(0, 500), CleanUpBranch::pause},
      {"over the whole programme", P, 0, 1000, exact(100, 900), CleanUpBranch::pause},
      {"shorter than the gap: an empty cut", P, 300, 450, exact(400, 400), CleanUpBranch::pause},
      {"a sound", S, 300, 700, exact(400, 600), CleanUpBranch::sound},
  };
  for (const WordlessCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PlanInput input = make_input({{c.kind, c.from, c.to}}, 1000);
    const Table table = Table::make(input);
    const RunPlan plan = runs::wordless_run(table, piece(0, c.from, c.to));
    EXPECT_EQ(plan.refs, std::vector<ViewRef>{ref_at(input, 0)});
    EXPECT_EQ(plan.cuts, std::vector<PlannedCut>{c.cut});
    EXPECT_EQ(plan.branch, c.branch);
    EXPECT_TRUE(plan.extra_refs.empty());
    EXPECT_TRUE(plan.also_removes.empty());
    EXPECT_FALSE(plan.review);
  }
}

// Speech on track 0 with words 0.5–1.0, 2.0–2.5 and 3.5–4.0 s, pauses between
// them, and a word of track 1 at 2.4–2.6 s.
struct Conversation {
  std::vector<std::vector<float>> audio =
      same_length({SyntheticAudio(level_rate)
                       .room_tone(0.5)
                       .speech(0.5)
                       .room_tone(1.0)
                       .speech(0.5)
                       .room_tone(1.0)
                       .speech(0.5)
                       .room_tone(0.5),
                   SyntheticAudio(level_rate, 2).room_tone(2.4).speech(0.2, 0.3, 220.0)});
  PlanInput input = make_input(
      {
          {W, at(0.5), at(1.0)},     // 0
          {P, at(1.0), at(2.0)},     // 1
          {W, at(2.0), at(2.5)},     // 2
          {W, at(2.4), at(2.6), 1},  // 3
          {P, at(2.6), at(3.5)},     // 4
          {W, at(3.5), at(4.0)},     // 5
      },
      at(4.5), 2);
};

TEST(RunPlanners, WordsWithPausesAroundThemGiveThePausesThenTheWords) {
  Conversation c;
  c.input.natural_gap = frames(at(0.2));
  const Table table = Table::make(c.input);
  const FrameCache cache = full_cache(c.audio);
  const Part part = {piece(1, at(1.0), at(2.0)), piece(2, at(2.0), at(2.5)), piece(4, at(2.6), at(3.5))};
  const PositionSet selected = {1, 2, 4};
  const Shape s = shape(table, part);

  auto plans = runs::word_runs(table, cache, part, s, false, selected, frames(0), c.input.length);
  ASSERT_TRUE(plans);
  ASSERT_EQ(plans->size(), 3U);
  EXPECT_EQ((*plans)[0].cuts, std::vector<PlannedCut>{exact(at(1.1), at(1.9))});
  EXPECT_EQ((*plans)[1].cuts, std::vector<PlannedCut>{exact(at(2.7), at(3.4))});
  const RunPlan& words = (*plans)[2];
  EXPECT_EQ(words.refs, std::vector<ViewRef>{ref_at(c.input, 2)});
  // The room reaches back to the word before and on to the word after.
  EXPECT_EQ(words.cuts, std::vector<PlannedCut>{asr(at(1.0), at(2.0), at(2.5), at(3.5))});
  // The other track's word overlaps the span.
  EXPECT_EQ(words.also_removes, std::vector<TokenRef>{*ref_at(c.input, 3).as_token()});
  EXPECT_EQ(words.review, ReviewReason::overlaps_other_track);
  EXPECT_EQ(words.branch, CleanUpBranch::word);
}

TEST(RunPlanners, AFillerOnlyRunOverTwoVoicedSegmentsNeedsReview) {
  // One filler token over two bursts 0.2 s apart; another over one burst.
  const auto tracks = same_length({SyntheticAudio(level_rate)
                                       .room_tone(1.0)
                                       .speech(0.2)
                                       .room_tone(0.2)
                                       .speech(0.2)
                                       .room_tone(1.0)
                                       .speech(0.3)
                                       .room_tone(1.0)});
  const FrameCache cache = full_cache(tracks);
  const PlanInput input = make_input(
      {
          {F, at(1.0), at(1.6)},
          {F, at(2.6), at(2.9)},
      },
      tracks.front().size(), 1);
  const Table table = Table::make(input);
  struct Case {
    std::string name;
    Part part;
    std::optional<ReviewReason> review;
  };
  const std::vector<Case> cases = {
      {"two segments", {piece(0, at(1.0), at(1.6))}, ReviewReason::multi_segment},
      {"one segment", {piece(1, at(2.6), at(2.9))}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plans = runs::word_runs(table, cache, c.part, shape(table, c.part), true, {c.part.front().position}, frames(0),
                                 input.length);
    ASSERT_TRUE(plans);
    ASSERT_EQ(plans->size(), 1U);
    EXPECT_EQ(plans->front().review, c.review);
  }
}

FillerRun run_over(std::vector<std::size_t> positions, std::uint64_t from, std::uint64_t to) {
  FillerRun run;
  for (std::size_t p : positions) run.pieces.push_back(piece(p, from, to));
  run.from = frames(from);
  run.to = frames(to);
  return run;
}

TEST(RunPlanners, FillerRunsShareOnlyAKeptPauseBetweenThem) {
  const PlanInput input = make_input({
      {F, 100, 200},  // 0
      {P, 200, 300},  // 1
      {F, 300, 400},  // 2
      {W, 400, 500},  // 3
      {F, 500, 600},  // 4
      {P, 600, 700},  // 5: selected
      {F, 700, 801},  // 6
  });
  const Table table = Table::make(input);
  const std::vector<FillerRun> runs = {run_over({0}, 100, 200), run_over({2}, 300, 400), run_over({4}, 500, 600),
                                       run_over({6}, 700, 801)};
  const auto spans = runs::shared_spans(table, runs, {0, 2, 4, 5, 6});
  EXPECT_EQ(spans, (std::vector<SharedSpan>{
                       {std::nullopt, frames(250)},   // shares the kept pause with the next
                       {frames(250), std::nullopt},   // a kept word follows
                       {std::nullopt, std::nullopt},  // a selected pause follows
                       {std::nullopt, std::nullopt},
                   }));
}

// A filler between two words with 0.4 s of silence on each side.
struct LoneFiller {
  std::vector<std::vector<float>> audio = same_length({SyntheticAudio(level_rate)
                                                           .room_tone(0.5)
                                                           .speech(0.5)
                                                           .room_tone(0.4)
                                                           .speech(0.3)
                                                           .room_tone(0.4)
                                                           .speech(0.5)
                                                           .room_tone(0.5)});
  PlanInput input = make_input(
      {
          {W, at(0.5), at(1.0)},
          {F, at(1.4), at(1.7)},
          {W, at(2.1), at(2.6)},
      },
      at(3.1), 1);
  LoneFiller() {
    input.natural_gap = frames(at(0.2));
    input.aligned_fillers = true;
  }
};

TEST(RunPlanners, AFillerRunIsCutFromItsMeasuredSilenceLeavingTheNaturalGap) {
  LoneFiller f;
  const Table table = Table::make(f.input);
  const FrameCache cache = full_cache(f.audio);
  const Part part = {piece(1, at(1.4), at(1.7))};
  auto runs = analysis::analyse(table, cache, part, {1});
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 1U);

  auto gaps = walk::gaps(runs->front(), {}, cache);
  ASSERT_TRUE(gaps);
  EXPECT_EQ(gaps->lead_gap, frames(at(0.4)));
  EXPECT_EQ(gaps->trail_gap, frames(at(0.4)));
  EXPECT_EQ(gaps->silent_total, frames(0));

  auto plan = runs::filler_plan(table, cache, runs->front(), {}, {1});
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->refs, std::vector<ViewRef>{ref_at(f.input, 1)});
  // 0.1 s of the silence stays on each side of the removed filler.
  EXPECT_EQ(plan->cuts, std::vector<PlannedCut>{asr(at(1.1), at(1.1), at(2.0), at(2.0))});
  EXPECT_EQ(plan->branch, CleanUpBranch::filler);
  EXPECT_FALSE(plan->review);
}

TEST(RunPlanners, PlanningReadsWhatItLacksAndAnswersAsOverAFullCache) {
  Conversation c;
  c.input.natural_gap = frames(at(0.2));
  c.input.aligned_fillers = true;
  c.input.tokens[2].kind = F;  // the selection becomes a pause and a filler
  const Table table = Table::make(c.input);
  const PositionSet selected = {1, 2};
  const auto sequences = group::sequences(table, selected);
  const auto plan = [&](const FrameCache& cache) {
    CachePlanners planners(cache);
    return plan::runs_of(table, sequences, selected, {}, planners);
  };

  const FrameCache full = full_cache(c.audio);
  auto expected = plan(full);
  ASSERT_TRUE(expected);

  FrameCache cache = empty_cache(c.audio);
  TrackReader reader(c.audio);
  auto filled = fill(cache, plan, reader);
  ASSERT_TRUE(filled);
  EXPECT_GT(reader.reads, 0U);
  EXPECT_EQ(filled->plans, expected->plans);
  ASSERT_EQ(filled->plans.size(), 1U);
  EXPECT_EQ(filled->plans[0].branch, CleanUpBranch::filler);
  EXPECT_EQ(filled->plans[0].refs, (std::vector<ViewRef>{ref_at(c.input, 1), ref_at(c.input, 2)}));
}

}  // namespace
}  // namespace dravenil::core
