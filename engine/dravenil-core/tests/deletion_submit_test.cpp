// Submission: placing each run against what earlier runs landed, the skips
// of runs that cannot be requested, the windows read, and the pauses a filler
// run's cuts swallow.

#include "transcript/deletion/submit.h"

#include "deletion_fixture.h"

#include <gtest/gtest.h>

#include "dravenil-core/mix_window.h"

#include <string>
#include <utility>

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

using submit::Submission;

// Silence over every window, with a record of the windows read; fails the
// read after `fail_after` reads when set.
struct SilentReader final : submit::WindowReader {
  std::vector<PlacementWindow> windows;
  std::optional<std::size_t> fail_after;
  Result<MixWindow> read(const CutRequest&, CutHint, PlacementWindow window) override {
    if (fail_after && windows.size() == *fail_after) return std::unexpected(EngineError::CacheUnreadable{track_id(1)});
    windows.push_back(window);
    const std::vector<float> samples((window.to - window.from).value, 0.0F);
    const std::vector<std::span<const float>> tracks{samples};
    return MixWindow::from_tracks(window.from, samples.size(), tracks);
  }
};

RunPlan exact_run(std::vector<ViewRef> refs, std::uint64_t start, std::uint64_t end,
                  CleanUpBranch branch = CleanUpBranch::word) {
  RunPlan plan;
  plan.refs = std::move(refs);
  plan.cuts.push_back({std::nullopt, frames(start), frames(end), CutHint::exact});
  plan.branch = branch;
  return plan;
}

struct Submitting : ::testing::Test {
  PlanInput input = make_input({
      {F, 500, 1000},   // 0
      {P, 1000, 2000},  // 1
      {W, 2000, 2500},  // 2
      {W, 3000, 3500},  // 3
  });
  Table table = Table::make(input);
  SilentReader reader;
  std::vector<Cut> active;

  Result<Submission> run(std::vector<RunPlan> runs, std::vector<Skip> skips = {}) {
    return submit::submit(table, runs, std::move(skips), submit::Placing{active, input.length, input.rate, reader});
  }
};

TEST_F(Submitting, ALaterRunSeesEarlierLandedCutsAndIsSkippedAfterTheIncomingSkips) {
  const Skip earlier = stale_skip({ref_at(input, 3)});
  RunPlan overlapping = exact_run({ref_at(input, 3)}, 2400, 3500);
  overlapping.extra_refs = {ref_at(input, 1)};
  auto submission = run({exact_run({ref_at(input, 2)}, 2000, 2500), overlapping}, {earlier});
  ASSERT_TRUE(submission.has_value()) << submission.error().message();
  ASSERT_EQ(submission->runs.size(), 1U);
  EXPECT_EQ(submission->runs[0].refs, std::vector<ViewRef>{ref_at(input, 2)});
  ASSERT_EQ(submission->runs[0].cuts.size(), 1U);
  EXPECT_EQ(submission->runs[0].cuts[0].start, frames(2000));
  EXPECT_EQ(submission->runs[0].cuts[0].end, frames(2500));
  EXPECT_EQ(submission->runs[0].hints, std::vector<CutHint>{CutHint::exact});
  // The skipped run lists its own references, then those travelling with it.
  EXPECT_EQ(submission->skips,
            (std::vector<Skip>{earlier, {{ref_at(input, 3), ref_at(input, 1)}, SkipCode{SkipCode::CutOutOfRange{}}}}));
}

TEST_F(Submitting, RunsThatCannotBeRequestedAreSkippedWithTheirReason) {
  active = {Cut{frames(5000), frames(6000), frames(0)}};
  RunPlan unbounded_protect = exact_run({ref_at(input, 2)}, 2000, 2500);
  unbounded_protect.cuts[0].rule = CutHint::protect;
  struct Case {
    std::string name;
    RunPlan plan;
    SkipCode reason;
  };
  const std::vector<Case> cases = {
      {"protected cut without limits", unbounded_protect, SkipCode{SkipCode::InvalidRange{}}},
      {"empty range", exact_run({ref_at(input, 2)}, 2500, 2500), SkipCode{SkipCode::InvalidRange{}}},
      {"beyond the session", exact_run({ref_at(input, 2)}, 99000, 100001), SkipCode{SkipCode::InvalidRange{}}},
      {"into an active cut", exact_run({ref_at(input, 2)}, 4000, 5500), SkipCode{SkipCode::CutOutOfRange{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reader.windows.clear();
    auto submission = run({c.plan});
    ASSERT_TRUE(submission.has_value()) << submission.error().message();
    EXPECT_TRUE(submission->runs.empty());
    EXPECT_EQ(submission->skips, (std::vector<Skip>{{c.plan.refs, c.reason}}));
    EXPECT_TRUE(reader.windows.empty());
  }
}

TEST_F(Submitting, AWindowReachesASecondAndAHalfSideBeyondTheCutClampedToTheSession) {
  // 0.15 × rate + rate on either side: 55200 frames at 48 kHz.
  ASSERT_TRUE(run({exact_run({ref_at(input, 0)}, 500, 1000), exact_run({ref_at(input, 3)}, 60000, 61000),
                   exact_run({ref_at(input, 2)}, 99000, 100000)})
                  .has_value());
  EXPECT_EQ(reader.windows,
            (std::vector<PlacementWindow>{
                {frames(0), frames(56200)}, {frames(4800), frames(100000)}, {frames(43800), frames(100000)}}));
}

TEST_F(Submitting, AFillerRunTakesThePausesItsCutsSwallowAndAReadFailureEndsTheSubmission) {
  auto submission = run({exact_run({ref_at(input, 0)}, 500, 1600, CleanUpBranch::filler)});
  ASSERT_TRUE(submission.has_value()) << submission.error().message();
  ASSERT_EQ(submission->runs.size(), 1U);
  EXPECT_EQ(submission->runs[0].refs, (std::vector<ViewRef>{ref_at(input, 0), ref_at(input, 1)}));
  EXPECT_EQ(submission->runs[0].plan.branch, CleanUpBranch::filler);

  reader.windows.clear();
  reader.fail_after = 0;
  EXPECT_EQ(run({exact_run({ref_at(input, 0)}, 500, 1000)}).error(),
            EngineError(EngineError::CacheUnreadable{track_id(1)}));
}

}  // namespace
}  // namespace dravenil::core::transcript::deletion
