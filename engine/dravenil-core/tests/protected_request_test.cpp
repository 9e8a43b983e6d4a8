#include "transcript/deletion/protected_request.h"

#include "transcript/deletion/run_plan.h"

#include "deletion_fixture.h"
#include "frame_values.h"

#include <gtest/gtest.h>

namespace dravenil::core::transcript::deletion::protected_request {
namespace {

using namespace dravenil::core::testing;

PlannedCut protect(std::uint64_t lo, std::uint64_t hi, std::uint64_t start, std::uint64_t end) {
  return PlannedCut{PlannedCut::Limits{frames(lo), frames(hi)}, frames(start), frames(end), CutHint::protect};
}

TEST(ProtectedLimits, MidpointAndTheCutsAroundIt) {
  EXPECT_EQ(midpoint(frames(100), frames(101)), frames(100));
  EXPECT_EQ(midpoint(frames(100), frames(100)), frames(100));
  EXPECT_EQ(midpoint(frames(101), frames(100)), frames(101));  // inverted: the start
  EXPECT_EQ(midpoint(frames(1), Frames::max()), frames(1 + (Frames::max().value - 1) / 2));

  const std::vector<Cut> cuts{cut(0, 100, 4), cut(40, 90, 30), cut(101, 200, 2), cut(300, 400, 500)};
  // Cuts ending at the midpoint count, with their fades.
  EXPECT_EQ(lower_limit(cuts, frames(100)), frames(120));
  EXPECT_EQ(lower_limit(cuts, frames(90)), frames(120));
  EXPECT_EQ(lower_limit(cuts, frames(89)), frames(0));
  // Only cuts starting after the midpoint; a long fade saturates at 0.
  EXPECT_EQ(upper_limit(cuts, frames(100), frames(1000)), frames(0));
  EXPECT_EQ(upper_limit(cuts, frames(300), frames(1000)), frames(1000));
  EXPECT_EQ(upper_limit(std::vector<Cut>{cut(101, 200, 2)}, frames(100), frames(1000)), frames(99));
  EXPECT_EQ(upper_limit(std::vector<Cut>{cut(100, 200, 2)}, frames(100), frames(1000)), frames(1000));
}

TEST(ProtectedRequest, ChoosesTheRoomiestCutThatFits) {
  // 48 kHz: 0.01 s is 480 frames.
  const struct {
    const char* name;
    std::vector<Cut> cuts;
    std::uint64_t cover_start, cover_end;
    std::optional<std::uint64_t> previous, next;
    std::uint64_t floor, ceiling;
    double before, after;
    std::optional<Request> expected;
  } cases[] = {
      {"no cuts, no neighbours: clamped by floor, ceiling and cover",
       {},
       10000,
       20000,
       std::nullopt,
       std::nullopt,
       12000,
       90000,
       0.01,
       0.01,
       Request{protect(12000, 90000, 12000, 20000), false}},
      {"neighbours with their hangovers",
       {},
       10000,
       20000,
       9000,
       21000,
       0,
       100000,
       0.01,
       0.01,
       Request{protect(9480, 20520, 10000, 20000), false}},
      {"the cover span wins inside the neighbours",
       {},
       9000,
       22000,
       9000,
       21000,
       0,
       100000,
       0.01,
       0.01,
       Request{protect(9480, 20520, 9480, 20520), false}},
      {"hangovers leave no room: bare edges, tight",
       {},
       9000,
       9600,
       9000,
       9600,
       0,
       100000,
       0.01,
       0.01,
       Request{protect(9000, 9600, 9000, 9600), true}},
      {"no room even without hangovers", {}, 9000, 9600, 9600, 9600, 0, 100000, 0.01, 0.01, std::nullopt},
      {"previous edge plus hangover past the end is clamped to the end",
       {},
       10000,
       100000,
       99900,
       std::nullopt,
       0,
       100000,
       0.01,
       0.01,
       Request{protect(99900, 100000, 99900, 100000), true}},
      {"an edge near the largest frame never wraps",
       {},
       10000,
       100000,
       Frames::max().value - 100,
       std::nullopt,
       0,
       100000,
       0.01,
       0.01,
       std::nullopt},
      {"active cuts around the midpoint limit it",
       {cut(2000, 8000, 100), cut(30000, 40000, 200)},
       5000,
       35000,
       std::nullopt,
       std::nullopt,
       0,
       100000,
       0,
       0,
       Request{protect(8100, 29800, 8100, 29800), false}},
  };
  for (const auto& c : cases) {
    PlanInput input = make_input({});
    input.placed_cuts = c.cuts;
    const auto optional_frames = [](std::optional<std::uint64_t> v) {
      return v ? std::optional<Frames>(frames(*v)) : std::nullopt;
    };
    // The words span 10000..20000: the midpoint is 15000.
    const auto got = request(input, frames(10000), frames(20000), frames(c.cover_start), frames(c.cover_end),
                             optional_frames(c.previous), optional_frames(c.next), frames(c.floor), c.before, c.after,
                             frames(c.ceiling));
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(ProtectedRequest, WithActiveNarrowsAgainstTheCutsInForce) {
  const struct {
    const char* name;
    PlannedCut cut;
    std::vector<Cut> in_force;
    std::optional<PlannedCut> expected;
  } cases[] = {
      {"a fade past the end leaves no room", protect(0, 1000, 100, 101), {cut(50, 100, 4)}, std::nullopt},
      {"no limits: nothing to narrow",
       PlannedCut{std::nullopt, frames(10), frames(20), CutHint::exact},
       {},
       std::nullopt},
      {"narrowed on both sides",
       protect(0, 1000, 100, 900),
       {cut(0, 150, 10), cut(800, 950, 20)},
       protect(160, 780, 160, 780)},
      {"no cuts: limits and edges stay", protect(50, 950, 100, 900), {}, protect(50, 950, 100, 900)},
      {"limits beyond the session are cut to its length", protect(0, 5000, 100, 1500), {}, protect(0, 1000, 100, 1000)},
  };
  for (const auto& c : cases) EXPECT_EQ(with_active(c.cut, c.in_force, frames(1000)), c.expected) << c.name;
}

RunPlan plan_with(std::vector<PlannedCut> cuts) {
  RunPlan plan;
  plan.cuts = std::move(cuts);
  return plan;
}

TEST(ProtectedBoundSelected, OtherPlansNarrowAroundTheMidpoint) {
  // Plan 0's cut has its midpoint at 500.
  const struct {
    const char* name;
    std::vector<PlannedCut> other;
    PlannedCut expected;
  } cases[] = {
      {"a cut ending exactly at the midpoint narrows the lower limit",
       {PlannedCut{std::nullopt, frames(100), frames(500), CutHint::exact}},
       protect(500, 2000, 500, 800)},
      {"one ending a frame after it does not",
       {PlannedCut{std::nullopt, frames(100), frames(501), CutHint::exact}},
       protect(0, 2000, 200, 800)},
      {"a cut starting after the midpoint narrows the upper limit",
       {PlannedCut{std::nullopt, frames(501), frames(900), CutHint::asr}},
       protect(0, 501, 200, 501)},
      {"the nearest on each side wins",
       {PlannedCut{std::nullopt, frames(100), frames(300), CutHint::asr},
        PlannedCut{std::nullopt, frames(10), frames(400), CutHint::asr},
        PlannedCut{std::nullopt, frames(700), frames(750), CutHint::asr},
        PlannedCut{std::nullopt, frames(600), frames(2000), CutHint::asr}},
       protect(400, 600, 400, 600)},
  };
  for (const auto& c : cases) {
    std::vector<RunPlan> plans{plan_with({protect(0, 5000, 200, 800)}), plan_with(c.other)};
    bound_selected(plans, frames(2000));
    EXPECT_EQ(plans[0].cuts[0], c.expected) << c.name;
    EXPECT_EQ(plans[1].cuts, c.other) << c.name;  // not protected: untouched
  }
}

TEST(ProtectedBoundSelected, OwnCutsAndAlternativesNeverNarrowAnything) {
  RunPlan first = plan_with({protect(0, 5000, 100, 200), protect(0, 5000, 300, 400)});
  first.alternative = plan_with({protect(0, 5000, 150, 450)});
  RunPlan second = plan_with({protect(0, 5000, 1000, 1100)});
  second.alternative = plan_with({protect(0, 5000, 380, 390)});
  std::vector<RunPlan> plans{first, second};
  bound_selected(plans, frames(3000));

  // The first plan's cuts see only the second plan's own cut at 1000.
  EXPECT_EQ(plans[0].cuts, (std::vector<PlannedCut>{protect(0, 1000, 100, 200), protect(0, 1000, 300, 400)}));
  EXPECT_EQ(plans[0].alternative->cuts, (std::vector<PlannedCut>{protect(0, 1000, 150, 450)}));
  // The second plan's cut sees the first plan's own cuts, not its alternative.
  EXPECT_EQ(plans[1].cuts, (std::vector<PlannedCut>{protect(400, 3000, 1000, 1100)}));
  // Its alternative (midpoint 385) is bounded by the first plan's own cuts.
  EXPECT_EQ(plans[1].alternative->cuts, (std::vector<PlannedCut>{protect(200, 3000, 380, 390)}));
}

TEST(ProtectedBoundSelected, SpansAreTakenBeforeAnyCutIsNarrowed) {
  // The second plan's cut is narrowed past its start by the first, yet the
  // first still sees it as it was planned.
  std::vector<RunPlan> plans{plan_with({protect(0, 5000, 0, 100)}), plan_with({protect(0, 5000, 90, 300)})};
  bound_selected(plans, frames(1000));
  EXPECT_EQ(plans[0].cuts[0], protect(0, 90, 0, 90));
  EXPECT_EQ(plans[1].cuts[0], protect(100, 1000, 100, 300));
}

}  // namespace
}  // namespace dravenil::core::transcript::deletion::protected_request
