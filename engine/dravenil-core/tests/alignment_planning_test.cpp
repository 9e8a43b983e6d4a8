// Alignment planning: which words still wait for alignment, the window each
// group gets, and how overlapping windows of a track merge.

#include "dravenil-core/transcript/alignment/alignment_planning.h"

#include "dravenil-core/transcript/alignment/alignment_index.h"
#include "dravenil-core/transcript/alignment/alignment_profile.h"
#include "dravenil-core/transcript/alignment/validity_basis.h"
#include "dravenil-core/transcript/deletion/plan_input.h"

#include "alignment_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace dravenil::core::transcript::alignment::plan {
namespace {

using testing::track_of;
using testing::transcript_id;

constexpr std::uint64_t R = 16000;  // frames per second; the start grid is 320

// `count` words of track `track`, each half a second long, one every `gap`
// frames.
std::vector<Token> spaced_words(std::uint8_t track, std::uint32_t count, std::uint64_t gap) {
  std::vector<Token> out;
  for (std::uint32_t i = 0; i < count; ++i) out.push_back(testing::word(track, i, i * gap, i * gap + R / 2));
  return out;
}

// A whole pass that placed every word of `track` but those at `left_out`.
AlignmentPass planning_pass(const std::vector<Token>& tokens, std::uint8_t track,
                            const std::vector<std::size_t>& left_out) {
  const auto basis = validity::basis(tokens);
  AlignmentPass pass{std::string(profile::plain), {}, track_of(track), transcript_id(track), 1, PassKind::whole};
  for (std::size_t p = 0; p < tokens.size(); ++p) {
    const Token& token = tokens[p];
    const TokenRef::Engine* w = engine_word(token);
    if (!w || token.track != track_of(track)) continue;
    if (std::find(left_out.begin(), left_out.end(), p) != left_out.end()) continue;
    pass.words.push_back(AlignmentRow::of(basis.at(TokenRef{*w}), {WordSpan{token.start, token.end}, std::nullopt, 0}));
  }
  return pass;
}

struct Project {
  deletion::PlanInput input;
  AlignmentIndex index;
};

// The passes of the `passed` tracks hold every word but the `pending` ones.
Project project(std::vector<Token> tokens, std::vector<std::uint8_t> passed, std::vector<std::size_t> pending,
                std::uint64_t length) {
  std::vector<AlignmentPass> passes;
  for (std::uint8_t track : passed) passes.push_back(planning_pass(tokens, track, pending));
  Project out;
  out.input.tokens = tokens;
  out.input.tracks = {track_of(1), track_of(2)};
  out.input.length = Frames{length};
  out.input.rate = SampleRate{static_cast<std::uint32_t>(R)};
  out.index = AlignmentIndex::make(tokens, std::move(passes), {}, {{track_of(1), Engine::apple}});
  return out;
}

std::vector<AlignmentWindow> background(const Project& p) {
  auto windows = pending(p.input, p.index, std::nullopt, deletion::FrameCache{});
  EXPECT_TRUE(windows);
  return windows ? *windows : std::vector<AlignmentWindow>{};
}

AlignmentWindow window(std::uint8_t track, std::uint64_t from, std::uint64_t to) {
  return {track_of(track), Frames{from}, Frames{to}};
}

TEST(AlignmentPlanning, AGroupGetsTheSmallestWindowHoldingItsContextAndMargin) {
  struct Case {
    std::string name;
    std::uint64_t gap;
    std::vector<AlignmentWindow> out;
  };
  // Word 10 waits; its context runs from word 8 to the end of word 12.
  const std::vector<Case> cases = {
      {"3.5 s of context: 6 s", R * 3 / 4, {window(1, 75840, 171840)}},
      {"4.5 s of context: 10 s", R, {window(1, 83840, 243840)}},
      {"over 28 s of context: none", R * 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(background(project(spaced_words(1, 40, c.gap), {1}, {10}, 40 * c.gap)), c.out);
  }
}

TEST(AlignmentPlanning, WindowsStayInsideTheProjectAndOnTheGrid) {
  // The first and last words wait: 6 s windows at the start and pulled back
  // to end with the project.
  EXPECT_EQ(background(project(spaced_words(1, 40, R), {1}, {0, 39}, 40 * R)),
            (std::vector<AlignmentWindow>{window(1, 0, 96000), window(1, 544000, 640000)}));
  // A project shorter than the window: it starts at 0 and runs past the end.
  EXPECT_EQ(background(project(spaced_words(1, 3, R), {1}, {1}, 3 * R)),
            (std::vector<AlignmentWindow>{window(1, 0, 96000)}));
}

TEST(AlignmentPlanning, OverlappingWindowsOfATrackMergeWhileTheyFit) {
  // Words 10 and 13 wait: two 10 s windows whose union is 13 s become one
  // 20 s window centred on it.
  EXPECT_EQ(background(project(spaced_words(1, 40, R), {1}, {10, 13}, 40 * R)),
            (std::vector<AlignmentWindow>{window(1, 27840, 347840)}));
  // Words 10 and 30: far apart, two windows.
  EXPECT_EQ(background(project(spaced_words(1, 40, R), {1}, {10, 30}, 40 * R)).size(), 2U);
}

TEST(AlignmentPlanning, OnlyTracksWithAWholePassWaitAndTracksComeInOrder) {
  std::vector<Token> tokens = spaced_words(1, 20, R);
  for (const Token& token : spaced_words(2, 20, R)) tokens.push_back(token);
  std::stable_sort(tokens.begin(), tokens.end(), [](const Token& a, const Token& b) { return a.start < b.start; });
  // Word 5 of each track waits (positions 10 and 11 after sorting).
  const auto only_first = background(project(tokens, {1}, {10, 11}, 20 * R));
  ASSERT_EQ(only_first.size(), 1U);
  EXPECT_EQ(only_first.front().track_id, track_of(1));

  Project both = project(tokens, {1, 2}, {10, 11}, 20 * R);
  both.input.tracks = {track_of(2), track_of(1)};
  const auto windows = background(both);
  ASSERT_EQ(windows.size(), 2U);
  EXPECT_EQ(windows[0].track_id, track_of(2));
  EXPECT_EQ(windows[1].track_id, track_of(1));
}

TEST(AlignmentPlanning, ASelectionInsideAWholePassNeedsNothing) {
  const Project p = project(spaced_words(1, 20, R), {1}, {}, 20 * R);
  auto windows = pending(p.input, p.index, std::vector<ViewRef>{p.input.tokens[5].ref, p.input.tokens[6].ref},
                         deletion::FrameCache{});
  ASSERT_TRUE(windows);
  EXPECT_TRUE(windows->empty());
}

}  // namespace
}  // namespace dravenil::core::transcript::alignment::plan
