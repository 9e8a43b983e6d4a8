// The clean-up listing over a small conversation: which tokens are listed and
// ticked, the rows' context and savings, and the stop test.

#include "transcript/cleanup/clean_up_candidates.h"

#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "transcript/deletion/ownership.h"

#include "deletion_fixture.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace dravenil::core::transcript::cleanup {
namespace {

using namespace dravenil::core::testing;
using deletion::FrameCache;
using deletion::PlanInput;
using deletion::RunPlan;

// Places every planned cut where it was planned; a filler run's cuts can be
// stretched to end at `filler_end` to swallow what follows them.
struct PlannedPlacer final : deletion::CutPlacer {
  std::optional<Frames> filler_end;
  std::size_t calls = 0;
  Result<std::vector<deletion::PlacedCut>> place_cuts(const RunPlan& plan) override {
    ++calls;
    std::vector<deletion::PlacedCut> out;
    for (const deletion::PlannedCut& cut : plan.cuts) {
      Frames end = cut.end;
      if (plan.branch == CleanUpBranch::filler && filler_end) end = std::max(end, *filler_end);
      out.push_back({Cut{cut.start, end, Frames{0}}, true});
    }
    return out;
  }
};

struct Conversation {
  std::vector<std::vector<float>> audio =
      same_length({SyntheticAudio(level_rate)
                       .room_tone(0.5)
                       .speech(0.5)  // hello
                       .room_tone(0.2)
                       .speech(0.3)  // um
                       .room_tone(2.0)
                       .speech(0.5)               // world
                       .speech(0.6, 0.2F, 900.0)  // a laugh
                       .speech(0.3)               // uh
                       .room_tone(0.3)
                       .speech(0.3)  // cut
                       .room_tone(1.5)
                       .speech(0.5)  // end
                       .room_tone(1.49)
                       .speech(0.31)  // fin
                       .room_tone(0.2),
                   SyntheticAudio(level_rate, 2).room_tone(4.7).speech(0.3, 0.3F, 220.0)});
  PlanInput input = make_input(
      {
          {W, at(0.5), at(1.0)},     // 0 hello
          {F, at(1.2), at(1.5)},     // 1 um
          {P, at(1.5), at(3.5)},     // 2
          {W, at(3.5), at(4.0)},     // 3 world
          {S, at(4.0), at(4.6)},     // 4
          {F, at(4.6), at(4.9)},     // 5 uh
          {W, at(4.7), at(5.0), 1},  // 6 yes, on the other track
          {W, at(5.2), at(5.5)},     // 7 cut
          {P, at(5.5), at(7.0)},     // 8
          {W, at(7.0), at(7.5)},     // 9 end
          {P, at(7.5), at(8.99)},    // 10: 1.49 s, too short
          {W, at(8.99), at(9.3)},    // 11 fin
      },
      0, 2);
  std::vector<std::string> texts = {"hello", "um", "", "world", "", "uh", "yes", "cut", "", "end", "", "fin"};

  Conversation() {
    input.length = Frames{audio.front().size()};
    input.natural_gap = frames_at(0.15);
    input.long_pause = frames_at(1.5);
    input.aligned_fillers = true;
    for (std::size_t i = 0; i < texts.size(); ++i) input.tokens[i].display_text = texts[i];
    hold(input, 7, cut_id(7));
    input.placed_cuts = {cut(at(5.2), at(5.5))};
  }
  ViewRef ref(std::size_t i) const { return ref_at(input, i); }
};

Result<Candidates> list(
    const Conversation& c, const std::optional<std::vector<ViewRef>>& included, PlannedPlacer& placer,
    const StopTest& stop = [] { return Result<void>{}; }) {
  FrameCache cache = empty_cache(c.audio);
  TrackReader reader(c.audio);
  DRAVENIL_TRY(deletion::prefetch(cache, candidate_read_spans(c.input), reader));
  auto listed = deletion::fill(
      cache,
      [&](const FrameCache& filled) { return clean_up_candidates_stoppable(c.input, filled, included, stop, placer); },
      reader);
  if (!listed) return std::unexpected(listed.error());
  return std::move(*listed);
}

const CandidateRow* row_for(const Candidates& listed, const ViewRef& ref) {
  for (const CandidateRow& row : listed.rows)
    if (row.token.ref == ref) return &row;
  return nullptr;
}

TEST(CleanUpCandidates, FillersSoundsAndLongPausesAreListed) {
  const Conversation c;
  EXPECT_EQ(candidate_refs(c.input), (std::vector<ViewRef>{c.ref(1), c.ref(2), c.ref(4), c.ref(5), c.ref(8)}));
  // A pause exactly the long-pause length counts only when it is also 20 ms
  // longer than the natural gap.
  PlanInput wide = c.input;
  wide.natural_gap = frames_at(1.49);
  EXPECT_EQ(candidate_refs(wide), (std::vector<ViewRef>{c.ref(1), c.ref(2), c.ref(4), c.ref(5)}));
  PlanInput none = make_input({{W, 0, 100}, {P, 100, 200}, {W, 200, 300}}, 300);
  none.long_pause = frames(50);
  none.natural_gap = frames(0);
  none.rate = SampleRate{1000};
  EXPECT_EQ(candidate_refs(none), std::vector<ViewRef>{ref_at(none, 1)});
}

TEST(CleanUpCandidates, TheListingTicksWhatNeedsNoReview) {
  const Conversation c;
  PlannedPlacer placer;
  auto listed = list(c, std::nullopt, placer);
  ASSERT_TRUE(listed) << listed.error().message();
  // The sound is never ticked on its own; the filler overlapping the other
  // track's word needs review.
  EXPECT_EQ(listed->included, (std::vector<ViewRef>{c.ref(1), c.ref(2), c.ref(8)}));
  ASSERT_EQ(listed->rows.size(), 5U);

  const CandidateRow* um = row_for(*listed, c.ref(1));
  ASSERT_TRUE(um);
  EXPECT_EQ(um->branch, CleanUpBranch::filler);
  EXPECT_EQ(um->context_before, std::vector<std::string>{"hello"});
  EXPECT_EQ(um->context_after, (std::vector<std::string>{"world", "uh", "yes"}));

  const CandidateRow* uh = row_for(*listed, c.ref(5));
  ASSERT_TRUE(uh);
  EXPECT_EQ(uh->review, deletion::ReviewReason::overlaps_other_track);
  EXPECT_EQ(uh->also_removes, std::vector<TokenRef>{*c.ref(6).as_token()});
  // Context passes over pauses, sounds and cut words.
  EXPECT_EQ(uh->context_after, (std::vector<std::string>{"yes", "end", "fin"}));

  const CandidateRow* sound = row_for(*listed, c.ref(4));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->branch, CleanUpBranch::sound);
  EXPECT_EQ(sound->saved, frames_at(0.6));

  const CandidateRow* pause = row_for(*listed, c.ref(8));
  ASSERT_TRUE(pause);
  EXPECT_EQ(pause->branch, CleanUpBranch::pause);
  EXPECT_EQ(pause->saved, frames_at(1.5));
  EXPECT_GT(listed->total_saved, frames(0));
}

TEST(CleanUpCandidates, GivenTicksAreKeptAsGiven) {
  const Conversation c;
  PlannedPlacer placer;
  auto nothing = list(c, std::vector<ViewRef>{}, placer);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->included.empty());
  EXPECT_EQ(nothing->total_saved, frames(0));
  EXPECT_EQ(nothing->rows.size(), 5U);

  // A sound given in the list is ticked; references that are no candidate
  // are not.
  auto sound = list(c, std::vector<ViewRef>{c.ref(4), c.ref(3)}, placer);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->included, std::vector<ViewRef>{c.ref(4)});
}

TEST(CleanUpCandidates, APauseTheFillersCutSwallowsGoesWithIt) {
  const Conversation c;
  PlannedPlacer placer;
  placer.filler_end = frames_at(3.0);  // three quarters of the pause after "um"
  auto listed = list(c, std::vector<ViewRef>{c.ref(1)}, placer);
  ASSERT_TRUE(listed) << listed.error().message();
  const CandidateRow* um = row_for(*listed, c.ref(1));
  const CandidateRow* pause = row_for(*listed, c.ref(2));
  ASSERT_TRUE(um && pause);
  EXPECT_EQ(pause->goes_with, c.ref(1));
  EXPECT_EQ(pause->branch, CleanUpBranch::none);
  EXPECT_EQ(pause->saved, frames(0));
  // The filler saves its own length and the pause's.
  EXPECT_EQ(um->saved, frames_at(0.3) + frames_at(2.0));
}

TEST(CleanUpCandidates, ATokenInsideAnActiveCutSavesNothing) {
  Conversation c;
  hold(c.input, 8, cut_id(8));
  c.input.placed_cuts.push_back(cut(at(5.5), at(7.0)));
  PlannedPlacer placer;
  auto listed = list(c, std::nullopt, placer);
  ASSERT_TRUE(listed);
  const CandidateRow* pause = row_for(*listed, c.ref(8));
  ASSERT_TRUE(pause);
  EXPECT_EQ(pause->branch, CleanUpBranch::none);
  EXPECT_EQ(pause->saved, frames(0));
  EXPECT_FALSE(pause->review);
  EXPECT_EQ(listed->included, (std::vector<ViewRef>{c.ref(1), c.ref(2)}));
}

TEST(CleanUpCandidates, TheStopTestEndsTheListing) {
  const Conversation c;
  PlannedPlacer placer;
  for (int allowed : {0, 3, 12}) {
    SCOPED_TRACE(allowed);
    int calls = 0;
    auto listed = list(c, std::nullopt, placer, [&]() -> Result<void> {
      if (calls++ < allowed) return {};
      return std::unexpected(EngineError::ListingStopped{});
    });
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), EngineError(EngineError::ListingStopped{}));
  }
}

TEST(CleanUpCandidates, SavingsCountOverlapsOnceAndUnreviewedRunsAreNamed) {
  EXPECT_EQ(union_measure({}), frames(0));
  EXPECT_EQ(union_measure({frame_span(50, 80), frame_span(0, 40), frame_span(30, 60), frame_span(100, 110)}),
            frames(90));
  RunPlan flagged;
  flagged.refs = {ViewRef{PauseRef{frames(1), frames(2)}}, ViewRef{PauseRef{frames(3), frames(4)}}};
  flagged.review = deletion::ReviewReason::multi_segment;
  RunPlan plain;
  plain.refs = {ViewRef{PauseRef{frames(5), frames(6)}}};
  const std::vector<RunPlan> plans = {flagged, plain};
  EXPECT_EQ(unreviewed(plans, std::vector<ViewRef>{flagged.refs[0]}), std::vector<ViewRef>{flagged.refs[1]});
  EXPECT_TRUE(unreviewed(plans, flagged.refs).empty());
}

}  // namespace
}  // namespace dravenil::core::transcript::cleanup
