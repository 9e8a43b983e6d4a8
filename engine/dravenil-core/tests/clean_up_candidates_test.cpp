// The clean-up listing's rows and the pause settings they are judged by.

#include "transcript/clean_up/candidates.h"

#include "deletion_fixture.h"
#include "dravenil-core/transcript/pauses/transcript_settings.h"
#include "transcript/deletion/run_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {

using namespace transcript::clean_up;
using transcript::CleanUpBranch;
using transcript::deletion::PlanInput;
using transcript::deletion::ReviewReason;
using transcript::deletion::RunPlan;
using transcript::deletion::Table;
using transcript::pauses::TranscriptSettings;
namespace {

using namespace dravenil::core::testing;

// At 48 kHz: a natural gap of 200 frames and a long pause of 2000; the
// listing's pauses must also outlast the gap by 960 frames (20 ms).
PlanInput listed(std::initializer_list<Row> rows) {
  PlanInput input = make_input(rows);
  input.long_pause = Frames{2000};
  for (std::size_t i = 0; i < input.tokens.size(); ++i) input.tokens[i].display_text = "t" + std::to_string(i);
  return input;
}

TEST(TranscriptSettings, BoundsAtFortyEightKilohertz) {
  const SampleRate rate{48000};
  const auto invalid = [](SettingName name) -> Result<void> {
    return std::unexpected(EngineError::InvalidSetting{name});
  };
  struct Case {
    const char* name;
    std::uint64_t natural_gap;
    std::uint64_t long_pause;
    Result<void> expected;
  };
  const std::vector<Case> cases{
      {"a natural gap of exactly 2 s", 96000, 1'440'000, {}},
      {"a natural gap past 2 s", 96001, 1'440'000, invalid(SettingName::natural_gap)},
      {"a long pause of exactly 0.5 s", 0, 24000, {}},
      {"a long pause under 0.5 s", 0, 23999, invalid(SettingName::long_pause)},
      {"a long pause of exactly 30 s", 7200, 1'440'000, {}},
      {"a long pause past 30 s", 7200, 1'440'001, invalid(SettingName::long_pause)},
      {"a long pause 20 ms past the natural gap", 96000, 96960, invalid(SettingName::long_pause)},
      {"a long pause a frame more", 96000, 96961, {}},
      {"the natural gap is judged first", 96001, 10, invalid(SettingName::natural_gap)},
  };
  for (const Case& c : cases)
    EXPECT_EQ((TranscriptSettings{Frames{c.natural_gap}, Frames{c.long_pause}}.validate(rate)), c.expected) << c.name;
}

TEST(CleanUpCandidates, FillersSoundsAndLongPausesInViewOrder) {
  const PlanInput input = listed({
      {F, 0, 100},      // 0
      {W, 100, 200},    // 1
      {P, 200, 2200},   // 2: exactly the long pause and past the gap's margin
      {W, 2200, 2300},  // 3
      {P, 2300, 4299},  // 4: a frame short
      {S, 4299, 4400},  // 5
      {W, 4400, 4500},  // 6
  });
  EXPECT_EQ(candidate_refs(input), (std::vector{ref_at(input, 0), ref_at(input, 2), ref_at(input, 5)}));
  EXPECT_EQ(candidate_refs(input, false), (std::vector{ref_at(input, 0), ref_at(input, 2)}));

  // A long pause that does not outlast the natural gap by 20 ms is no
  // candidate, however long the long pause setting lets it be.
  PlanInput wide = listed({{P, 0, 2000}});
  wide.natural_gap = Frames{1100};
  EXPECT_TRUE(candidate_refs(wide).empty());
}

TEST(CleanUpCandidates, ContextSkipsCutWordsPausesAndSounds) {
  PlanInput input = listed({
      {W, 0, 10},     // 0
      {W, 10, 20},    // 1
      {P, 20, 30},    // 2
      {W, 30, 40},    // 3 (cut)
      {F, 40, 50},    // 4
      {F, 50, 60},    // 5: the row
      {S, 60, 70},    // 6
      {W, 70, 80},    // 7
      {W, 80, 90},    // 8 (cut)
      {W, 90, 100},   // 9
      {W, 100, 110},  // 10
      {W, 110, 120},  // 11
  });
  hold(input, 3, cut_id(1));
  hold(input, 8, cut_id(2));
  const CandidateRow row = plain_row(input, 5);
  EXPECT_EQ(row.context_before, (std::vector<std::string>{"t0", "t1", "t4"}));
  EXPECT_EQ(row.context_after, (std::vector<std::string>{"t7", "t9", "t10"}));
  EXPECT_EQ(row.saved, Frames{10});

  const CandidateRow first = plain_row(input, 0);
  EXPECT_TRUE(first.context_before.empty());
  EXPECT_EQ(first.context_after, (std::vector<std::string>{"t1", "t4", "t5"}));
}

TEST(CleanUpCandidates, ARowDrawsOnThePlansThatHoldIt) {
  const PlanInput input = listed({
      {F, 0, 100},    // 0: the row
      {W, 100, 150},  // 1
      {P, 150, 400},  // 2
      {W, 400, 500},  // 3
      {F, 600, 650},  // 4: no plan holds it
  });
  const Table table = Table::make(input);
  const TokenRef bystander = *ref_at(input, 3).as_token();
  const TokenRef other = *ref_at(input, 1).as_token();

  RunPlan led;  // led by the row: what travels with it is saved too
  led.refs = {ref_at(input, 0)};
  led.extra_refs = {ref_at(input, 2), ViewRef{PauseRef{Frames{7}, Frames{9}}}};
  led.also_removes = {bystander};
  led.branch = CleanUpBranch::filler;
  RunPlan shared;  // holds the row but is led by another word
  shared.refs = {ref_at(input, 1), ref_at(input, 0)};
  shared.extra_refs = {ref_at(input, 3)};
  shared.also_removes = {bystander, other};
  shared.review = ReviewReason::overlaps_other_track;
  shared.branch = CleanUpBranch::word;
  RunPlan apart;
  apart.refs = {ref_at(input, 3)};
  apart.review = ReviewReason::multi_segment;
  const std::vector<RunPlan> plans{apart, led, shared};

  const CandidateRow row = row_of(table, 0, plans);
  EXPECT_EQ(row.branch, CleanUpBranch::filler);
  EXPECT_EQ(row.review, ReviewReason::overlaps_other_track);
  EXPECT_EQ(row.also_removes, (std::vector{bystander, other}));
  EXPECT_EQ(row.saved, Frames{100 + 250}) << "its own length and the pause led by it; the unknown pause adds nothing";
  EXPECT_FALSE(row.goes_with);

  const CandidateRow alone = row_of(table, 4, plans);
  EXPECT_EQ(alone.branch, CleanUpBranch::none);
  EXPECT_FALSE(alone.review);
  EXPECT_TRUE(alone.also_removes.empty());
  EXPECT_EQ(alone.saved, Frames{50});
}

TEST(CleanUpCandidates, UnreviewedListsWhatPlansAskingForReviewHold) {
  const PlanInput input = listed({{F, 0, 10}, {F, 10, 20}, {W, 20, 30}});
  RunPlan a;
  a.refs = {ref_at(input, 0), ref_at(input, 1)};
  a.review = ReviewReason::multi_segment;
  RunPlan calm;
  calm.refs = {ref_at(input, 2)};
  RunPlan b;
  b.refs = {ref_at(input, 1)};
  b.review = ReviewReason::overlaps_other_track;
  const std::vector<RunPlan> plans{a, calm, b};

  EXPECT_EQ(unreviewed(plans, {}), (std::vector{ref_at(input, 0), ref_at(input, 1), ref_at(input, 1)}));
  const std::vector<ViewRef> some{ref_at(input, 0)};
  EXPECT_EQ(unreviewed(plans, some), (std::vector{ref_at(input, 1), ref_at(input, 1)}));
  const std::vector<ViewRef> all{ref_at(input, 1), ref_at(input, 0)};
  EXPECT_TRUE(unreviewed(plans, all).empty());
}

}  // namespace
}  // namespace dravenil::core
