#include <gtest/gtest.h>

#include "dravenil-core/edl/edl.h"
#include "frame_values.h"

namespace dravenil::core {

using namespace edl;
namespace {

using testing::cut;
using testing::frames;
using testing::join;
using testing::kept_range;

TEST(CutOrder, SortsByStartAndKeepsInputOrderOnTies) {
  // Equal starts told apart by their other fields, so a tie that swaps shows.
  std::vector<Cut> cuts{cut(10, 20, 2), cut(5, 8, 0), cut(10, 30, 4), cut(0, 1, 0), cut(10, 11, 6)};
  sort_cuts_by_start(cuts);
  EXPECT_EQ(cuts, (std::vector<Cut>{cut(0, 1, 0), cut(5, 8, 0), cut(10, 20, 2), cut(10, 30, 4), cut(10, 11, 6)}));
}

struct EdlCase {
  const char* name;
  std::vector<Cut> cuts;
  std::uint64_t length;
  std::vector<Cut> expected;
};

class EdlMake : public ::testing::TestWithParam<EdlCase> {};

TEST_P(EdlMake, ClipsDropsSortsAndMerges) {
  const auto& c = GetParam();
  const Edl edl = Edl::make(c.cuts, frames(c.length));
  EXPECT_EQ(edl.cuts(), c.expected);
  EXPECT_EQ(edl.length(), frames(c.length));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdlMake,
    ::testing::Values(
        EdlCase{"empty", {}, 100, {}}, EdlCase{"clipped_to_length", {cut(50, 500, 0)}, 100, {cut(50, 100, 0)}},
        EdlCase{"wholly_beyond_dropped", {cut(150, 200, 0), cut(10, 20, 0)}, 100, {cut(10, 20, 0)}},
        EdlCase{"empty_and_inverted_dropped", {cut(30, 30, 0), cut(40, 35, 0)}, 100, {}},
        EdlCase{"out_of_order_sorted",
                {cut(60, 70, 0), cut(10, 20, 0), cut(40, 50, 0)},
                100,
                {cut(10, 20, 0), cut(40, 50, 0), cut(60, 70, 0)}},
        // 205 is before 200 + max(10, 4): merged, keeping the larger fade.
        EdlCase{"close_cuts_merge", {cut(100, 200, 10), cut(205, 300, 4)}, 1000, {cut(100, 300, 10)}},
        EdlCase{"spaced_cuts_stay", {cut(100, 200, 10), cut(210, 300, 4)}, 1000, {cut(100, 200, 10), cut(210, 300, 4)}},
        // The later cut's larger fade decides the spacing too.
        EdlCase{"later_fade_counts", {cut(100, 200, 0), cut(205, 300, 10)}, 1000, {cut(100, 300, 10)}},
        EdlCase{"contained_cut_keeps_outer_end", {cut(100, 300, 2), cut(150, 200, 0)}, 1000, {cut(100, 300, 2)}},
        // Same start: the tie keeps input order, then the two merge.
        EdlCase{"equal_starts_merge", {cut(10, 20, 0), cut(10, 40, 6)}, 100, {cut(10, 40, 6)}},
        // Widening the middle cut's fade brings it too close to the first.
        EdlCase{"merge_cascades_backwards", {cut(0, 10, 0), cut(12, 20, 0), cut(21, 30, 10)}, 100, {cut(0, 30, 10)}},
        EdlCase{"fade_sum_saturates",
                {cut(10, 20, UINT64_MAX), cut(UINT64_MAX - 1, UINT64_MAX, 0)},
                UINT64_MAX,
                {cut(10, UINT64_MAX, UINT64_MAX)}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompileCase {
  const char* name;
  std::vector<Cut> cuts;
  std::uint64_t length;
  std::vector<KeptRange> ranges;
  std::vector<Join> joins;
  std::uint64_t output_length;
};

class EdlCompile : public ::testing::TestWithParam<CompileCase> {};

TEST_P(EdlCompile, KeptRangesAndJoins) {
  const auto& c = GetParam();
  const Playlist playlist = Edl::make(c.cuts, frames(c.length)).compile();
  EXPECT_EQ(playlist.ranges, c.ranges);
  EXPECT_EQ(playlist.joins, c.joins);
  EXPECT_EQ(playlist.output_length, frames(c.output_length));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdlCompile,
    ::testing::Values(
        CompileCase{"no_cuts", {}, 100, {kept_range(0, 100)}, {}, 100},
        CompileCase{"no_cuts_no_audio", {}, 0, {kept_range(0, 0)}, {}, 0},
        CompileCase{"one_cut",
                    {cut(100, 200, 20)},
                    1000,
                    {kept_range(0, 100), kept_range(200, 1000)},
                    {join(90, 100, 200, 20)},
                    900},
        // Odd fade: half rounds down, crossfade stays even.
        CompileCase{"odd_fade",
                    {cut(100, 200, 9)},
                    1000,
                    {kept_range(0, 100), kept_range(200, 1000)},
                    {join(96, 100, 200, 8)},
                    900},
        // A 6-frame cut with a requested fade of 100 gets at most 6.
        CompileCase{"fade_longer_than_cut",
                    {cut(100, 106, 100)},
                    1000,
                    {kept_range(0, 100), kept_range(106, 1000)},
                    {join(97, 100, 106, 6)},
                    994},
        CompileCase{"fade_longer_than_audio_before",
                    {cut(3, 200, 100)},
                    1000,
                    {kept_range(0, 3), kept_range(200, 1000)},
                    {join(0, 3, 200, 6)},
                    803},
        CompileCase{"fade_longer_than_audio_after",
                    {cut(100, 996, 100)},
                    1000,
                    {kept_range(0, 100), kept_range(996, 1000)},
                    {join(96, 100, 996, 8)},
                    104},
        CompileCase{
            "cut_at_start", {cut(0, 50, 20)}, 1000, {kept_range(0, 0), kept_range(50, 1000)}, {join(0, 0, 50, 0)}, 950},
        CompileCase{"cut_at_end",
                    {cut(950, 1000, 20)},
                    1000,
                    {kept_range(0, 950), kept_range(1000, 1000)},
                    {join(950, 950, 1000, 0)},
                    950},
        CompileCase{"two_cuts",
                    {cut(100, 200, 20), cut(220, 300, 20)},
                    1000,
                    {kept_range(0, 100), kept_range(200, 220), kept_range(300, 1000)},
                    {join(90, 100, 200, 20), join(110, 220, 300, 20)},
                    820}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TruncatedJoins, KeepsLeadingJoinsBeforeTheLimitOnly) {
  // The third join begins before the limit but follows one that does not:
  // the walk has already ended.
  const std::vector<Join> joins{join(10, 0, 0, 0), join(50, 0, 0, 0), join(30, 0, 0, 0)};
  struct Case {
    std::uint64_t limit;
    std::size_t kept;
  };
  for (const Case c : {Case{0, 0}, Case{10, 0}, Case{11, 1}, Case{50, 1}, Case{51, 3}, Case{1000, 3}}) {
    EXPECT_EQ(truncated_joins(joins, frames(c.limit)).size(), c.kept) << "limit " << c.limit;
  }
}

struct TruncateCase {
  const char* name;
  std::uint64_t limit;
  std::vector<KeptRange> ranges;
  std::vector<Join> joins;
  std::uint64_t output_length;
};

class PlaylistTruncated : public ::testing::TestWithParam<TruncateCase> {};

// Output: [0,100) | join at 90 | [200,220) as output 100..120 | join at 110 | [300,1000).
const Playlist two_cut_playlist = Edl::make({cut(100, 200, 20), cut(220, 300, 20)}, frames(1000)).compile();

TEST_P(PlaylistTruncated, CutsDownToAPrefix) {
  const auto& c = GetParam();
  const Playlist cut = two_cut_playlist.truncated(frames(c.limit));
  EXPECT_EQ(cut.ranges, c.ranges);
  EXPECT_EQ(cut.joins, c.joins);
  EXPECT_EQ(cut.output_length, frames(c.output_length));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistTruncated,
    ::testing::Values(
        TruncateCase{"at_zero", 0, {kept_range(0, 0)}, {}, 0},
        TruncateCase{"inside_first_range", 60, {kept_range(0, 60)}, {}, 60},
        // A join exactly at the limit is not kept.
        TruncateCase{"at_first_join", 90, {kept_range(0, 90)}, {}, 90},
        // Inside the first crossfade: its join is kept, the range after it
        // starts but is empty because the limit is used up.
        TruncateCase{
            "inside_first_crossfade", 95, {kept_range(0, 95), kept_range(200, 200)}, {join(90, 100, 200, 20)}, 95},
        TruncateCase{"at_second_join", 110, {kept_range(0, 100), kept_range(200, 210)}, {join(90, 100, 200, 20)}, 110},
        TruncateCase{"inside_last_range",
                     500,
                     {kept_range(0, 100), kept_range(200, 220), kept_range(300, 680)},
                     {join(90, 100, 200, 20), join(110, 220, 300, 20)},
                     500},
        TruncateCase{"at_output_length",
                     820,
                     {kept_range(0, 100), kept_range(200, 220), kept_range(300, 1000)},
                     {join(90, 100, 200, 20), join(110, 220, 300, 20)},
                     820},
        TruncateCase{"beyond_output_length",
                     5000,
                     {kept_range(0, 100), kept_range(200, 220), kept_range(300, 1000)},
                     {join(90, 100, 200, 20), join(110, 220, 300, 20)},
                     820}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dravenil::core
