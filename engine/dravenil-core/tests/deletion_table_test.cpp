// The deletion table's searches: kept words before and after a position,
// passing over the positions being cut, and the tracks heard in a span.

#include "transcript/deletion/table.h"

#include "deletion_fixture.h"
#include "frame_values.h"

#include <gtest/gtest.h>

#include <string>

namespace dravenil::core {

using namespace transcript::deletion;
namespace {

using namespace dravenil::core::testing;

// Words at 100–200 (0), a pause (1), 300–400 (2), a filler 300–400 on the
// other track (3), a word held by an active cut (4), 600–700 (5).
PlanInput searched_input() {
  PlanInput input = make_input({
      {W, 100, 200, 0},
      {P, 200, 300},
      {W, 300, 400, 0},
      {F, 300, 400, 1},
      {W, 500, 550, 0},
      {W, 600, 700, 0},
  });
  hold(input, 4, cut_id(1));
  return input;
}

struct SearchCase {
  std::string name;
  std::uint64_t at;
  PositionSet cut;
  std::optional<std::size_t> previous;
  std::optional<std::size_t> next;
};

TEST(DeletionTable, WordSearchesPassOverCutPositions) {
  const PlanInput input = searched_input();
  const Table table = Table::make(input);
  const std::vector<SearchCase> cases = {
      {"before every word", 50, {}, std::nullopt, 0},
      {"exactly at a word's start and end", 200, {}, 0, 2},
      {"exactly at the start of a word", 100, {}, std::nullopt, 0},
      {"later position among equal starts", 300, {}, 0, 2},
      {"equal ends: the later position", 460, {}, 3, 5},
      {"a word held by an active cut is never found", 560, {}, 3, 5},
      {"cut positions are passed over", 460, {3, 2}, 0, 5},
      {"after every word", 800, {}, 5, std::nullopt},
      {"every kept word cut", 400, {0, 2, 3, 5}, std::nullopt, std::nullopt},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table.previous_word(frames(c.at), c.cut), c.previous);
    EXPECT_EQ(table.next_word(frames(c.at), c.cut), c.next);
    const auto end = c.previous ? std::optional(input.tokens[*c.previous].end) : std::nullopt;
    const auto start = c.next ? std::optional(input.tokens[*c.next].start) : std::nullopt;
    EXPECT_EQ(table.previous_word_end(frames(c.at), c.cut), end);
    EXPECT_EQ(table.next_word_start(frames(c.at), c.cut), start);
  }
}

struct SpeakingCase {
  std::string name;
  std::uint64_t start;
  std::uint64_t end;
  std::vector<bool> flags;
};

TEST(DeletionTable, SpeakingFlagsTheTracksOfOverlappingRecordedTokens) {
  PlanInput input = make_input(
      {
          {W, 0, 1000, 0},     // 0: long, starts long before later spans
          {W, 1000, 1100, 1},  // 1
          {W, 1200, 1300, 1},  // 2: typed in
          {W, 1400, 1500, 2},  // 3: track 2 is not in the list
          {W, 1600, 1700, 1},  // 4: held by an active cut
          {F, 1800, 1900, std::nullopt},
      },
      100000, 2);
  input.tokens[2].inserted = true;
  hold(input, 4, cut_id(2));
  const Table table = Table::make(input);
  const std::vector<SpeakingCase> cases = {
      {"a long token found from far back", 900, 950, {true, false}},
      {"touching at either end is not overlapping", 1000, 1000, {false, false}},
      {"touching the end of one and the start of another", 1100, 1200, {false, false}},
      {"one sample of overlap", 1099, 1101, {false, true}},
      {"a typed-in word has no audio", 1150, 1350, {false, false}},
      {"a track missing from the list", 1400, 1500, {false, false}},
      {"a word held by an active cut still counts", 1650, 1660, {false, true}},
      {"a token without a track", 1800, 1900, {false, false}},
      {"both tracks", 500, 1050, {true, true}},
  };
  for (const SpeakingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table.speaking(frames(c.start), frames(c.end)), c.flags);
  }
}

TEST(DeletionTable, EmptyTranscriptFindsNothing) {
  const PlanInput input = make_input({}, 1000, 3);
  const Table table = Table::make(input);
  EXPECT_EQ(table.speaking(frames(0), frames(1000)), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(table.previous_word(frames(500), {}), std::nullopt);
  EXPECT_EQ(table.next_word(frames(0), {}), std::nullopt);
}

}  // namespace
}  // namespace dravenil::core
