// Placing parts from word alignment: the protected request from the aligned
// cover, filler growth into the silence, bystanders recorded in the facts,
// and the measured-gap plan when no aligned cut fits.

#include "transcript/deletion/aligned_placement.h"
#include "dravenil-core/transcript/alignment/alignment_index.h"
#include "dravenil-core/transcript/alignment/validity_basis.h"
#include "transcript/deletion/filler_run.h"
#include "transcript/deletion/run_planners.h"

#include "alignment_fixture.h"
#include "deletion_fixture.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace dravenil::core {

using namespace transcript;
using namespace transcript::alignment;
using namespace transcript::deletion;
namespace {

using namespace dravenil::core::testing;

// A whole pass of `track` placing each of its words at its own times, or
// where `moved` says.
AlignmentPass whole_pass(const std::vector<Token>& tokens, const TrackId& track,
                         const std::map<std::size_t, WordSpan>& moved = {}) {
  const auto basis = validity::basis(tokens);
  AlignmentPass pass{std::string(alignment::profile::plain), {}, track, plan_transcript(), 1, PassKind::whole};
  for (std::size_t p = 0; p < tokens.size(); ++p) {
    const TokenRef::Engine* w = engine_word(tokens[p]);
    if (!w || tokens[p].track != track) continue;
    const auto found = moved.find(p);
    const WordSpan placed = found != moved.end() ? found->second : WordSpan{tokens[p].start, tokens[p].end};
    pass.words.push_back(AlignmentRow::of(basis.at(TokenRef{*w}), {placed, std::nullopt, 0}));
  }
  return pass;
}

// Words at 0.5–1.0 and 2.6–3.0 s around a filler at 1.4–1.7 s on track 0,
// silence between them; track 1 holds one word inside the filler, at
// 1.45–1.6 s, with no voice of its own.
struct AlignedAudio {
  std::vector<std::vector<float>> audio = same_length({SyntheticAudio(level_rate)
                                                           .room_tone(0.5)
                                                           .speech(0.5)
                                                           .room_tone(0.4)
                                                           .speech(0.3)
                                                           .room_tone(0.9)
                                                           .speech(0.4)
                                                           .room_tone(0.5),
                                                       SyntheticAudio(level_rate, 3).room_tone(0.1)});
  PlanInput input = make_input(
      {
          {W, at(0.5), at(1.0)},
          {F, at(1.4), at(1.7)},
          {W, at(1.45), at(1.6), 1},
          {W, at(2.6), at(3.0)},
      },
      at(3.5), 2);
  AlignmentIndex index;

  explicit AlignedAudio(std::map<std::size_t, WordSpan> moved = {}) {
    for (Token& token : input.tokens) {
      token.text = token.display_text = token.kind == F ? "um" : "word";
      token.word_count = 1;
    }
    input.natural_gap = frames_at(0.15);
    input.aligned_fillers = true;
    std::map<std::size_t, WordSpan> moved_on_1;
    if (moved.contains(2)) moved_on_1[2] = moved[2];
    index = AlignmentIndex::make(
        input.tokens, {whole_pass(input.tokens, track_id(0), moved), whole_pass(input.tokens, track_id(1), moved_on_1)},
        {}, {{track_id(0), Engine::apple}, {track_id(1), Engine::apple}});
  }
  Table table() const {
    Table t = Table::make(input);
    t.alignment = &index;
    return t;
  }
};

PlannedCut protect(double lower, double start, double end, double upper) {
  return PlannedCut{PlannedCut::Limits{frames_at(lower), frames_at(upper)}, frames_at(start), frames_at(end),
                    CutHint::protect};
}

FrameLevels<std::vector<RunPlan>> filler_words(const AlignedAudio& a, const Table& table, const FrameCache& cache) {
  const Part part = {piece(1, at(1.4), at(1.7))};
  return runs::word_runs(table, cache, part, shape(table, part), true, {1}, Frames{0}, a.input.length);
}

TEST(AlignedPlacement, AFillerRunGrowsIntoTheSilenceAndKeepsClearOfItsNeighbours) {
  const AlignedAudio a;
  const Table table = a.table();
  const FrameCache cache = full_cache(a.audio);
  auto plans = filler_words(a, table, cache);
  ASSERT_TRUE(plans);
  ASSERT_EQ(plans->size(), 1U);
  const RunPlan& plan = plans->front();
  // Grown 75 ms into the silence on each side; the room keeps 10 ms clear
  // of each neighbour's aligned edge.
  EXPECT_EQ(plan.cuts, std::vector<PlannedCut>{protect(1.01, 1.085, 2.525, 2.59)});
  EXPECT_EQ(plan.branch, CleanUpBranch::filler);
  ASSERT_TRUE(plan.facts);
  EXPECT_EQ(plan.facts->refs, (std::vector<ViewRef>{ref_at(a.input, 1), ref_at(a.input, 0), ref_at(a.input, 3)}));
  EXPECT_EQ(plan.facts->recorded, (std::vector<RecordedToken>{{ref_at(a.input, 1), frames_at(1.4), frames_at(1.7)}}));
  EXPECT_EQ(plan.facts->neighbours, (std::vector<RecordedToken>{{ref_at(a.input, 0), frames_at(0.5), frames_at(1.0)},
                                                                {ref_at(a.input, 3), frames_at(2.6), frames_at(3.0)}}));
  EXPECT_FALSE(plan.facts->no_room);
  EXPECT_FALSE(plan.facts->hangovers_dropped);
  EXPECT_FALSE(plan.alternative);
}

TEST(AlignedPlacement, WithoutFillerGrowthTheAlignedCoverIsTheCut) {
  AlignedAudio a;
  a.input.aligned_fillers = false;
  const Table table = a.table();
  const FrameCache cache = full_cache(a.audio);
  auto plans = filler_words(a, table, cache);
  ASSERT_TRUE(plans);
  ASSERT_EQ(plans->size(), 1U);
  EXPECT_EQ(plans->front().cuts, std::vector<PlannedCut>{protect(1.01, 1.4, 1.7, 2.59)});
  EXPECT_EQ(plans->front().branch, CleanUpBranch::word);
}

TEST(AlignedPlacement, AKeptWordInTheRoomMovedByAlignmentIsRecorded) {
  const AlignedAudio a({{2, WordSpan{frames_at(1.46), frames_at(1.61)}}});
  const Table table = a.table();
  const FrameCache cache = full_cache(a.audio);
  auto plans = filler_words(a, table, cache);
  ASSERT_TRUE(plans);
  ASSERT_TRUE(plans->front().facts);
  EXPECT_EQ(plans->front().facts->recorded,
            (std::vector<RecordedToken>{{ref_at(a.input, 1), frames_at(1.4), frames_at(1.7)},
                                        {ref_at(a.input, 2), frames_at(1.46), frames_at(1.61)}}));
}

TEST(AlignedPlacement, WithNoRoomTheFillerRunIsPlannedFromItsMeasuredGaps) {
  // The word before is aligned to end after the filler's cover.
  const AlignedAudio a({{0, WordSpan{frames_at(0.5), frames_at(1.75)}}});
  const Table table = a.table();
  const FrameCache cache = full_cache(a.audio);
  auto runs = analysis::analyse(table, cache, {piece(1, at(1.4), at(1.7))}, {1});
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 1U);

  auto plan = runs::filler_plan(table, cache, runs->front(), {}, {1});
  ASSERT_TRUE(plan);
  auto measured = runs::legacy_filler_plan(table, cache, runs->front(), {}, {1});
  ASSERT_TRUE(measured);
  EXPECT_EQ(plan->cuts, measured->cuts);
  EXPECT_EQ(plan->cuts.front().rule, CutHint::asr);
  ASSERT_TRUE(plan->facts);
  EXPECT_TRUE(plan->facts->no_room);
  EXPECT_TRUE(plan->facts->recorded.empty());
  EXPECT_FALSE(plan->facts->neighbours);
  EXPECT_FALSE(plan->alternative);
}

TEST(AlignedPlacement, APartOffTheAlignedTracksIsPlacedFromItsTimestamps) {
  AlignedAudio a;
  const AlignmentIndex none;
  Table table = Table::make(a.input);
  table.alignment = &none;
  const FrameCache cache = full_cache(a.audio);
  auto plans = filler_words(a, table, cache);
  ASSERT_TRUE(plans);
  EXPECT_FALSE(plans->front().facts);
  EXPECT_EQ(plans->front().cuts.front().rule, CutHint::asr);
}

TEST(AlignedPlacement, DepartingDerivedRangesGiveTheCurrentPlacementAsTheAlternative) {
  // Five words of a whisper track; the aligner left words 1 and 2
  // unplaced, word 2 with a kept placement inside its own time.
  PlanInput input;
  input.tracks = {track_of(1)};
  for (std::uint32_t i = 0; i < 5; ++i) input.tokens.push_back(word(1, i, 100 * i, 100 * (i + 1)));
  input.length = Frames{1000};
  input.rate = SampleRate{16000};
  const auto basis = validity::basis(input.tokens);
  AlignmentPass pass{std::string(alignment::profile::plain), {}, track_of(1), transcript_id(1), 1, PassKind::whole};
  for (const Token& t : input.tokens) {
    const TokenRef::Engine* w = engine_word(t);
    std::optional<WordSpan> placed = WordSpan{t.start + Frames{10}, t.end + Frames{10}};
    if (w->index == 1 || w->index == 2) placed.reset();
    pass.words.push_back(AlignmentRow::of(basis.at(TokenRef{*w}), {placed, std::nullopt, 0}));
  }
  pass.words[2].kept = WordSpan{Frames{250}, Frames{290}};

  struct Case {
    std::string name;
    Engine engine;
    bool alternative;
  };
  const std::vector<Case> cases = {
      {"derived ranges depart", Engine::whisper, true},
      {"no derived ranges", Engine::apple, false},
  };
  const FrameCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AlignmentIndex index = AlignmentIndex::make(input.tokens, {pass}, {}, {{track_of(1), c.engine}});
    Table table = Table::make(input);
    table.alignment = &index;
    const Part part = {{2, Frames{200}, Frames{300}}};
    auto plans = runs::word_runs(table, cache, part, shape(table, part), false, {2}, Frames{0}, input.length);
    ASSERT_TRUE(plans);
    ASSERT_EQ(plans->size(), 1U);
    const RunPlan& plan = plans->front();
    ASSERT_TRUE(plan.facts);
    EXPECT_EQ(plan.cuts.front().rule, CutHint::protect);
    ASSERT_EQ(plan.alternative.has_value(), c.alternative);
    if (!c.alternative) continue;
    // The plan follows the kept placement; the alternative, placed by
    // the current edges, the word's own times.
    EXPECT_EQ(plan.cuts.front().start, Frames{250});
    EXPECT_EQ(plan.alternative->cuts.front().start, Frames{200});
    EXPECT_TRUE(plan.alternative->facts);
    EXPECT_FALSE(plan.alternative->alternative);
  }
}

}  // namespace
}  // namespace dravenil::core
