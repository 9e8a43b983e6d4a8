// Deletion analysis over synthetic audio: gap limits, the analysis window
// of a part and the filler runs it is split into.

#include "transcript/deletion/deletion_window.h"
#include "transcript/deletion/filler_run.h"
#include "transcript/deletion/shape.h"

#include "deletion_fixture.h"
#include "frame_values.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace dravenil::core {

using namespace transcript::deletion;
namespace {

using namespace dravenil::core::testing;

struct GapCase {
  std::string name;
  std::vector<Cut> cuts;
  std::optional<std::uint64_t> previous;
  std::optional<std::uint64_t> next;
  std::uint64_t lower;
  std::uint64_t upper;
};

TEST(DeletionAnalysis, GapLimitsReachToTheNeighboursAndThePlacedCuts) {
  // The stretch is [2000, 3000) of a 10000-frame programme.
  const std::vector<GapCase> cases = {
      {"nothing around: the whole programme", {}, std::nullopt, std::nullopt, 0, 10000},
      {"a cut before with its fade", {cut(500, 1000, 240)}, std::nullopt, std::nullopt, 1240, 10000},
      {"the later of a word and a cut", {cut(500, 1000, 240)}, 1500, std::nullopt, 1500, 10000},
      {"a cut reaching past the word", {cut(500, 1800, 240)}, 1500, std::nullopt, 2040, 10000},
      {"a cut ending inside the stretch does not count", {cut(1000, 2500)}, std::nullopt, std::nullopt, 0, 10000},
      {"the nearest of a word and a cut after", {cut(4000, 5000, 100), cut(6000, 7000)}, 1500, 4500, 1500, 3900},
      {"a cut starting exactly at the end counts", {cut(3000, 3500, 100)}, std::nullopt, std::nullopt, 0, 2900},
      {"a fade past the programme start stops at 0", {cut(3000, 3500, 5000)}, std::nullopt, std::nullopt, 0, 0},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlanInput input = make_input({}, 10000);
    input.placed_cuts = c.cuts;
    const auto limits = analysis::gap_limits(input, frames(2000), frames(3000),
                                             c.previous ? std::optional(frames(*c.previous)) : std::nullopt,
                                             c.next ? std::optional(frames(*c.next)) : std::nullopt);
    EXPECT_EQ(limits, (FrameSpan{frames(c.lower), frames(c.upper)}));
  }
}

// A word, a pause, a filler whose token is wider than its sound, a pause and
// a word, all on track 0.
struct OneFiller {
  std::vector<std::vector<float>> audio = same_length({SyntheticAudio(level_rate)
                                                           .room_tone(0.5)
                                                           .speech(0.5)
                                                           .room_tone(0.6)
                                                           .speech(0.3)
                                                           .room_tone(0.6)
                                                           .speech(0.5)
                                                           .room_tone(0.5)});
  PlanInput input = make_input(
      {
          {W, at(0.5), at(1.0)},
          {P, at(1.0), at(1.55)},
          {F, at(1.55), at(1.95)},
          {P, at(1.95), at(2.5)},
          {W, at(2.5), at(3.0)},
      },
      at(3.5), 1);
};

TEST(DeletionAnalysis, AFillerBetweenPausesIsCutWhereItsVoiceIs) {
  OneFiller f;
  f.input.aligned_fillers = true;
  const Table table = Table::make(f.input);
  const FrameCache cache = full_cache(f.audio);
  const Part part = {piece(1, at(1.0), at(1.55)), piece(2, at(1.55), at(1.95)), piece(3, at(1.95), at(2.5))};
  const PositionSet selected = {1, 2, 3};

  auto runs = analysis::analyse(table, cache, part, selected);
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 1U);
  const FillerRun& run = runs->front();
  EXPECT_EQ(run.pieces, part);
  EXPECT_EQ(run.leading_pause, (FrameSpan{frames(at(1.0)), frames(at(1.55))}));
  EXPECT_EQ(run.trailing_pause, (FrameSpan{frames(at(1.95)), frames(at(2.5))}));
  EXPECT_EQ(run.previous_word_end, frames(at(1.0)));
  EXPECT_EQ(run.next_word_start, frames(at(2.5)));
  EXPECT_EQ(run.start, frames(at(1.55)));
  EXPECT_EQ(run.end, frames(at(1.95)));
  EXPECT_EQ(run.gap_from, frames(at(1.0)));
  EXPECT_EQ(run.gap_to, frames(at(2.5)));
  // The voice inside the token, not the token's edges.
  EXPECT_EQ(run.from, frames(at(1.6)));
  EXPECT_EQ(run.to, frames(at(1.9)));
  EXPECT_FALSE(run.from_at_start);
  EXPECT_FALSE(run.to_at_end);
  EXPECT_FALSE(run.unvoiced);
  EXPECT_EQ(run.voiced, (std::vector<FrameSpan>{{frames(at(1.6)), frames(at(1.9))}}));
  EXPECT_EQ(run.lower, frames(0));
  EXPECT_EQ(run.upper, frames(at(3.5)));
  // The part's own pauses are the edges, not inner pauses.
  EXPECT_TRUE(run.silence.quiet_spans.empty());
}

TEST(DeletionAnalysis, WithoutLevelsTheMissingFramesAreReported) {
  OneFiller f;
  const Table table = Table::make(f.input);
  const FrameCache cache = empty_cache(f.audio);
  const Part part = {piece(2, at(1.55), at(1.95))};
  auto runs = analysis::analyse(table, cache, part, {2});
  ASSERT_FALSE(runs);
  EXPECT_EQ(runs.error(), (MissingFrames{at(1.0), at(2.0)}));
}

struct SplitCase {
  std::string name;
  SyntheticAudio audio;
  // The two fillers' tokens.
  std::uint64_t second_from;
  std::size_t runs;
};

TEST(DeletionAnalysis, VoiceBetweenFillersThatNoTokenCoversSplitsTheRun) {
  // First filler 1.0–1.3 s, second from 1.8 s to 2.1 s, words far away.
  auto audio = [](double voice_from, double voice_seconds) {
    SyntheticAudio a(level_rate);
    a.room_tone(0.2).speech(0.4).room_tone(0.4).speech(0.3);
    a.room_tone(voice_from - 1.3).speech(voice_seconds);
    a.room_tone(1.8 - voice_from - voice_seconds).speech(0.3).room_tone(0.5).speech(0.4);
    return a;
  };
  const std::vector<SplitCase> cases = {
      {"80 ms of voice apart from both fillers", audio(1.5, 0.08), at(1.8), 2},
      {"50 ms of voice is too short", audio(1.5, 0.05), at(1.8), 1},
      {"voice running on from the first filler", audio(1.3, 0.3), at(1.8), 1},
      {"voice mostly inside the second filler's token", audio(1.5, 0.08), at(1.49), 1},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tracks = same_length({c.audio});
    const FrameCache cache = full_cache(tracks);
    PlanInput input = make_input(
        {
            {W, at(0.2), at(0.6)},
            {F, at(1.0), at(1.3)},
            {F, c.second_from, at(2.1)},
            {W, at(2.6), at(3.0)},
        },
        tracks.front().size(), 1);
    input.aligned_fillers = true;
    const Table table = Table::make(input);
    const Part part = {piece(1, at(1.0), at(1.3)), piece(2, c.second_from, at(2.1))};

    auto runs = analysis::analyse(table, cache, part, {1, 2});
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), c.runs);
    if (c.runs != 2) continue;
    EXPECT_EQ((*runs)[0].pieces, Part{part[0]});
    EXPECT_EQ((*runs)[1].pieces, Part{part[1]});
    EXPECT_EQ((*runs)[0].upper, frames(at(1.5)));
    EXPECT_EQ((*runs)[0].lower, frames(0));
    EXPECT_EQ((*runs)[1].lower, frames(at(1.58)));
    EXPECT_EQ((*runs)[1].upper, frames(tracks.front().size()));
  }
}

TEST(DeletionAnalysis, ANearNeighbourBoundsTheSearchAndTrimsItsSide) {
  // The word ends 40 ms before the filler; the filler's voice fills its
  // token; a breath follows it before the next word.
  const auto tracks = same_length({SyntheticAudio(level_rate)
                                       .room_tone(0.5)
                                       .speech(0.46)
                                       .room_tone(0.04)
                                       .speech(0.3)
                                       .room_tone(0.05)
                                       .breath(0.1)
                                       .room_tone(0.6)
                                       .speech(0.4)});
  const FrameCache cache = full_cache(tracks);
  PlanInput input = make_input(
      {
          {W, at(0.5), at(0.96)},
          {F, at(1.0), at(1.3)},
          {W, at(2.05), at(2.45)},
      },
      tracks.front().size(), 1);
  const Table table = Table::make(input);
  const Shape filler = shape(table, Part{piece(1, at(1.0), at(1.3))});

  auto window = analysis::Window::make(table, cache, filler, {1});
  ASSERT_TRUE(window);
  EXPECT_EQ(window->previous_word_end, frames(at(0.96)));
  EXPECT_EQ(window->gap_from, frames(at(0.96)));
  // The 40 ms of silence after the word is too short to split the voice,
  // and is trimmed because the word, not the pad, bounds the range. The
  // breath 50 ms after the filler joins its voice; the pad ends the range.
  ASSERT_EQ(window->segments.size(), 1U);
  EXPECT_EQ(window->segments[0], (Segment{at(1.0), at(1.45), false, true}));

  auto runs = analysis::analyse(table, cache, Part{piece(1, at(1.0), at(1.3))}, {1});
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 1U);
  EXPECT_EQ(runs->front().from, frames(at(1.0)));
  EXPECT_FALSE(runs->front().from_at_start);
  // The voice runs on to the end of the range: the run ends at its token.
  EXPECT_EQ(runs->front().to, frames(at(1.3)));
  EXPECT_TRUE(runs->front().to_at_end);
}

TEST(DeletionAnalysis, InnerPausesAreQuietWhateverTheirLevel) {
  // A breath fills the pause between two fillers.
  const auto tracks =
      same_length({SyntheticAudio(level_rate).room_tone(1.0).speech(0.3).breath(0.4).speech(0.3).room_tone(1.0)});
  const FrameCache cache = full_cache(tracks);
  const PlanInput input = make_input(
      {
          {F, at(1.0), at(1.3)},
          {P, at(1.3), at(1.7)},
          {F, at(1.7), at(2.0)},
      },
      tracks.front().size(), 1);
  const Table table = Table::make(input);
  const Part part = {piece(0, at(1.0), at(1.3)), piece(1, at(1.3), at(1.7)), piece(2, at(1.7), at(2.0))};

  auto window = analysis::Window::make(table, cache, shape(table, part), {0, 1, 2});
  ASSERT_TRUE(window);
  EXPECT_EQ(window->silence.quiet_spans, (std::vector<SampleSpan>{{at(1.3), at(1.7)}}));
  EXPECT_EQ(window->segments,
            (std::vector<Segment>{{at(1.0), at(1.3), false, false}, {at(1.7), at(2.0), false, false}}));
}

}  // namespace
}  // namespace dravenil::core
