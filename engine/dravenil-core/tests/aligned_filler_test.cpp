// Growing an aligned filler cut into the silence around it, and the words
// that must be aligned before a selection is cut.

#include "transcript/deletion/aligned_filler.h"
#include "transcript/deletion/needed_tokens.h"

#include "deletion_fixture.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace dravenil::core {

using namespace transcript::deletion;
namespace {

using namespace dravenil::core::testing;

// Words at 0.5–1.0 and 2.6–3.0 s around a filler at 1.4–1.7 s on track 0,
// followed on its own track by a breath of `breath` seconds; track 1 is
// quiet throughout.
struct Filler {
  std::vector<std::vector<float>> audio;
  PlanInput input;
  Filler(double breath = 0.0) {
    SyntheticAudio voice(level_rate);
    voice.room_tone(0.5).speech(0.5).room_tone(0.4).speech(0.3);
    if (breath > 0) voice.breath(breath);
    voice.room_tone(0.9 - breath).speech(0.4).room_tone(0.5);
    audio = same_length({voice, SyntheticAudio(level_rate, 3).room_tone(0.1)});
    input = make_input(
        {
            {W, at(0.5), at(1.0)},
            {F, at(1.4), at(1.7)},
            {W, at(2.6), at(3.0)},
        },
        audio.front().size(), 2);
    input.natural_gap = frames_at(0.15);
    input.aligned_fillers = true;
  }
};

aligned_filler::Grown grown(const Filler& f, std::optional<FrameSpan> previous, std::optional<FrameSpan> next) {
  const Table table = Table::make(f.input);
  const FrameCache cache = full_cache(f.audio);
  const Part part = {piece(1, at(1.4), at(1.7))};
  const Token& filler = f.input.tokens[1];
  auto out = aligned_filler::grow(table, cache, shape(table, part), filler, filler, {frames_at(1.4), frames_at(1.7)},
                                  previous, next, Frames{0}, f.input.length);
  EXPECT_TRUE(out);
  return out ? *out : aligned_filler::Grown{};
}

TEST(AlignedFiller, EdgesMoveIntoTheSilenceLeavingHalfTheNaturalGap) {
  const Filler f;
  // On the left the silence is found from the frame after the word's end
  // (the room's own edge is never entered); on the right it runs to the
  // next word.
  EXPECT_EQ(grown(f, FrameSpan{frames_at(0.5), frames_at(1.0)}, FrameSpan{frames_at(2.6), frames_at(3.0)}),
            (aligned_filler::Grown{frames_at(1.01 + 0.075), frames_at(2.6 - 0.075), frames_at(1.01), frames_at(2.6)}));
}

TEST(AlignedFiller, AFillerTrackThatStaysLoudKeepsItsEdgeUnlessTheReachEndsInSilence) {
  struct Case {
    std::string name;
    double breath;
    aligned_filler::Grown expected;
  };
  const std::vector<Case> cases = {
      {"loud past the reach", 0.5, {frames_at(1.01 + 0.075), frames_at(1.7), frames_at(1.01), frames_at(1.7)}},
      {"silent exactly at the end of the reach",
       0.3,
       {frames_at(1.01 + 0.075), frames_at(2.6 - 0.075), frames_at(1.01), frames_at(2.6)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Filler f(c.breath);
    EXPECT_EQ(grown(f, FrameSpan{frames_at(0.5), frames_at(1.0)}, FrameSpan{frames_at(2.6), frames_at(3.0)}),
              c.expected);
  }
}

TEST(AlignedFiller, ANeighbourInsideTheCoverClampsIt) {
  const Filler f;
  struct Case {
    std::string name;
    FrameSpan previous;
    aligned_filler::Grown expected;
  };
  const std::vector<Case> cases = {
      {"clamped, then grown on the right",
       {frames_at(0.5), frames_at(1.5)},
       {frames_at(1.5), frames_at(2.6 - 0.075), frames_at(1.5), frames_at(2.6)}},
      {"nothing left: the limits stay",
       {frames_at(0.5), frames_at(1.8)},
       {frames_at(1.8), frames_at(1.7), frames_at(0), f.input.length}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(grown(f, c.previous, FrameSpan{frames_at(2.6), frames_at(3.0)}), c.expected);
  }
}

TEST(AlignedFiller, ATokenOffTheListedTracksIsNeverGrown) {
  const Filler f;
  const FrameCache cache = full_cache(f.audio);
  const References references{{0.2F, 0.2F}, 0.2F};
  Token off_list = f.input.tokens[1];
  off_list.track = track_id(7);
  Token no_track = f.input.tokens[1];
  no_track.track.reset();
  for (const Token& token : {off_list, no_track}) {
    for (const bool left : {true, false}) {
      const Frames edge = left ? frames_at(1.4) : frames_at(1.7);
      auto side =
          aligned_filler::grow_side(f.input, cache, token, edge, frames_at(1.0), frames_at(2.6), references, left);
      ASSERT_TRUE(side);
      EXPECT_EQ(*side, (aligned_filler::Side{edge, edge}));
    }
  }
}

TEST(AlignedFiller, GrowingWithoutLevelsReportsTheMissingFrames) {
  const Filler f;
  const Table table = Table::make(f.input);
  const FrameCache cache = empty_cache(f.audio);
  const Part part = {piece(1, at(1.4), at(1.7))};
  const Token& filler = f.input.tokens[1];
  auto out = aligned_filler::grow(table, cache, shape(table, part), filler, filler, {frames_at(1.4), frames_at(1.7)},
                                  std::nullopt, std::nullopt, Frames{0}, f.input.length);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), (MissingFrames{at(1.0), at(2.0)}));
}

TEST(NeededTokens, ASelectionNeedsItsEdgeWordsAndTheirNeighbours) {
  const PlanInput input = make_input({
      {W, 0, 100},    // 0
      {W, 100, 200},  // 1
      {W, 200, 300},  // 2
      {P, 300, 400},  // 3
      {W, 400, 500},  // 4
      {W, 400, 500},  // 5: ends with 4
  });
  const FrameCache cache = empty_cache({std::vector<float>(1000, 0.0F)});
  struct Case {
    std::string name;
    std::vector<std::size_t> selected;
    std::vector<std::vector<std::size_t>> needed;
  };
  const std::vector<Case> cases = {
      {"a word mid-sentence", {1}, {{1, 0, 2}}},
      {"the first word", {0}, {{0, 1}}},
      {"equal ends: the later word is the last", {3, 4, 5}, {{4, 5, 2}}},
      {"pauses only", {3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ViewRef> refs;
    for (std::size_t p : c.selected) refs.push_back(ref_at(input, p));
    auto needed = needed_tokens(input, refs, cache);
    ASSERT_TRUE(needed);
    std::vector<std::vector<ViewRef>> expected;
    for (const auto& list : c.needed) {
      expected.emplace_back();
      for (std::size_t p : list) expected.back().push_back(ref_at(input, p));
    }
    EXPECT_EQ(*needed, expected);
  }
}

}  // namespace
}  // namespace dravenil::core
