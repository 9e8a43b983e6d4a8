// Read-ahead spans of deletion planning: the gap around each token, the span
// around a word part, and how spans are merged and cut into blocks.

#include "transcript/deletion/reads.h"

#include "deletion_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace dravenil::core::transcript::deletion {
namespace {

using namespace dravenil::core::testing;

// At 48 kHz the pad is 7200 samples and a grid frame 480.
std::vector<SampleSpan> spans(std::initializer_list<SampleSpan> list) { return list; }

TEST(ReadSpans, BlocksAreSortedMergedAndCutAtBlockBoundaries) {
  // 10-sample frames over 2000 samples: a block of 100 frames is 1000 samples.
  const FrameGrid grid = FrameGrid::make(SampleRate{1000}, 2000);
  struct Case {
    std::string name;
    std::vector<SampleSpan> in;
    std::vector<SampleSpan> out;
  };
  const std::vector<Case> cases = {
      {"overlapping spans merge", {{400, 900}, {0, 500}}, {{0, 900}}},
      {"touching spans merge", {{0, 500}, {500, 900}}, {{0, 900}}},
      {"spans touching once widened to frames merge", {{0, 505}, {515, 900}}, {{0, 900}}},
      {"a frame apart they stay apart", {{0, 500}, {510, 900}}, {{0, 500}, {510, 900}}},
      {"a block boundary splits a span", {{905, 1103}}, {{900, 1000}, {1000, 1110}}},
      {"past the end of the programme: nothing", {{2500, 3000}}, {}},
      {"an end past the programme is capped", {{1950, 3000}}, {{1950, 2000}}},
      {"empty and inverted spans read nothing", {{700, 700}, {800, 600}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(in_blocks(c.in, grid), c.out);
  }
}

TEST(ReadSpans, AGapSpanReachesTheNeighbouringKeptWordsButNotIntoAPlacedCut) {
  PlanInput input = make_input(
      {
          {F, 10000, 12000},   // 0
          {W, 50000, 60000},   // 1
          {P, 60000, 90000},   // 2
          {W, 90000, 95000},   // 3
          {F, 100000, 101000}  // 4
      },
      96000 * 2);
  // Without a kept word before it the span starts at the programme's start
  // and runs on to the next kept word; blocks end at frame 100 (48000).
  EXPECT_EQ(pool_read_spans(input, std::vector{ref_at(input, 0)}), spans({{0, 48000}, {48000, 50400}}));
  // A word before it: the whole gap back to that word, or the pad where that
  // is longer; with no word after it the span runs to the programme's end.
  EXPECT_EQ(pool_read_spans(input, std::vector{ref_at(input, 4)}),
            spans({{92640, 96000}, {96000, 144000}, {144000, 192000}}));

  // A placed cut before the token bounds the start (its end plus fade), one
  // after it the end (its start less fade).
  input.placed_cuts = {cut(2000, 4000, 100), cut(20000, 30000, 480)};
  EXPECT_EQ(pool_read_spans(input, std::vector{ref_at(input, 0)}), spans({{3840, 19680}}));
}

TEST(ReadSpans, AWordPartReadsOnePadAroundItsWordsWithinTheGap) {
  const PlanInput input = make_input(
      {
          {W, 10000, 20000},   // 0
          {W, 50000, 60000},   // 1
          {W, 100000, 110000}  // 2
      },
      200000);
  EXPECT_EQ(read_spans(input, std::vector{ref_at(input, 1)}), spans({{42720, 48000}, {48000, 67200}}));
  // At the start of the programme a word part starts one pad before its
  // word, where a gap span would start at 0.
  EXPECT_EQ(read_spans(input, std::vector{ref_at(input, 0)}), spans({{2400, 27360}}));
  // The kept word bounds the span: both words selected read as one part.
  EXPECT_EQ(read_spans(input, std::vector{ref_at(input, 0), ref_at(input, 1)}), spans({{2400, 48000}, {48000, 67200}}));
}

TEST(ReadSpans, FillerPartsReadTheirGapsOnlyWhenFillersArePlannedFromSilence) {
  PlanInput input = make_input(
      {
          {W, 10000, 20000},  // 0
          {F, 30000, 31000},  // 1
          {F, 31000, 32000},  // 2
          {W, 60000, 70000},  // 3
      },
      200000);
  const std::vector<ViewRef> fillers = {ref_at(input, 1), ref_at(input, 2)};
  // Off: one span around the lexical pieces, like a word part.
  EXPECT_EQ(read_spans(input, fillers), spans({{22560, 39360}}));
  // On: each filler's gap, from the word before to the word after.
  input.aligned_fillers = true;
  EXPECT_EQ(read_spans(input, fillers), spans({{19680, 48000}, {48000, 60000}}));
}

TEST(ReadSpans, PausesAndCutTokensReadNothing) {
  PlanInput input = make_input(
      {
          {W, 10000, 20000},  // 0
          {P, 20000, 50000},  // 1
          {S, 50000, 60000},  // 2
          {F, 60000, 61000},  // 3
      },
      200000);
  hold(input, 3, cut_id(1));
  input.placed_cuts = {cut(59000, 62000)};
  EXPECT_TRUE(read_spans(input, std::vector{ref_at(input, 1), ref_at(input, 2)}).empty());
  EXPECT_TRUE(read_spans(input, std::vector{ref_at(input, 3)}).empty());
  EXPECT_TRUE(pool_read_spans(input, std::vector{ref_at(input, 3)}).empty());
}

}  // namespace
}  // namespace dravenil::core::transcript::deletion
