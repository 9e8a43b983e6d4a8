#include <gtest/gtest.h>

#include "dravenil-core/edl/edl.h"

namespace dravenil::core {

using namespace edl;
namespace {

constexpr Frames F(std::uint64_t v) { return Frames{v}; }
constexpr Cut C(std::uint64_t s, std::uint64_t e, std::uint64_t f) { return {F(s), F(e), F(f)}; }
constexpr KeptRange R(std::uint64_t s, std::uint64_t e) { return {F(s), F(e)}; }
constexpr Join J(std::uint64_t at, std::uint64_t s, std::uint64_t e, std::uint64_t len) {
  return {F(at), F(s), F(e), F(len)};
}

TEST(CutOrder, SortsByStartAndKeepsInputOrderOnTies) {
  // Equal starts told apart by their other fields, so a tie that swaps shows.
  std::vector<Cut> cuts{C(10, 20, 2), C(5, 8, 0), C(10, 30, 4), C(0, 1, 0), C(10, 11, 6)};
  sort_cuts_by_start(cuts);
  EXPECT_EQ(cuts, (std::vector<Cut>{C(0, 1, 0), C(5, 8, 0), C(10, 20, 2), C(10, 30, 4), C(10, 11, 6)}));
}

struct EdlCase {
  const char* name;
  std::vector<Cut> cuts;
  std::uint64_t length;
  std::vector<Cut> expected;
};

class EdlMake : public testing::TestWithParam<EdlCase> {};

TEST_P(EdlMake, ClipsDropsSortsAndMerges) {
  const auto& c = GetParam();
  const Edl edl = Edl::make(c.cuts, F(c.length));
  EXPECT_EQ(edl.cuts(), c.expected);
  EXPECT_EQ(edl.length(), F(c.length));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdlMake,
    testing::Values(
        EdlCase{"empty", {}, 100, {}}, EdlCase{"clipped_to_length", {C(50, 500, 0)}, 100, {C(50, 100, 0)}},
        EdlCase{"wholly_beyond_dropped", {C(150, 200, 0), C(10, 20, 0)}, 100, {C(10, 20, 0)}},
        EdlCase{"empty_and_inverted_dropped", {C(30, 30, 0), C(40, 35, 0)}, 100, {}},
        EdlCase{"out_of_order_sorted",
                {C(60, 70, 0), C(10, 20, 0), C(40, 50, 0)},
                100,
                {C(10, 20, 0), C(40, 50, 0), C(60, 70, 0)}},
        // 205 is before 200 + max(10, 4): merged, keeping the larger fade.
        EdlCase{"close_cuts_merge", {C(100, 200, 10), C(205, 300, 4)}, 1000, {C(100, 300, 10)}},
        EdlCase{"spaced_cuts_stay", {C(100, 200, 10), C(210, 300, 4)}, 1000, {C(100, 200, 10), C(210, 300, 4)}},
        // The later cut's larger fade decides the spacing too.
        EdlCase{"later_fade_counts", {C(100, 200, 0), C(205, 300, 10)}, 1000, {C(100, 300, 10)}},
        EdlCase{"contained_cut_keeps_outer_end", {C(100, 300, 2), C(150, 200, 0)}, 1000, {C(100, 300, 2)}},
        // Same start: the tie keeps input order, then the two merge.
        EdlCase{"equal_starts_merge", {C(10, 20, 0), C(10, 40, 6)}, 100, {C(10, 40, 6)}},
        // Widening the middle cut's fade brings it too close to the first.
        EdlCase{"merge_cascades_backwards", {C(0, 10, 0), C(12, 20, 0), C(21, 30, 10)}, 100, {C(0, 30, 10)}},
        EdlCase{"fade_sum_saturates",
                {C(10, 20, UINT64_MAX), C(UINT64_MAX - 1, UINT64_MAX, 0)},
                UINT64_MAX,
                {C(10, UINT64_MAX, UINT64_MAX)}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompileCase {
  const char* name;
  std::vector<Cut> cuts;
  std::uint64_t length;
  std::vector<KeptRange> ranges;
  std::vector<Join> joins;
  std::uint64_t output_length;
};

class EdlCompile : public testing::TestWithParam<CompileCase> {};

TEST_P(EdlCompile, KeptRangesAndJoins) {
  const auto& c = GetParam();
  const Playlist playlist = Edl::make(c.cuts, F(c.length)).compile();
  EXPECT_EQ(playlist.ranges, c.ranges);
  EXPECT_EQ(playlist.joins, c.joins);
  EXPECT_EQ(playlist.output_length, F(c.output_length));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdlCompile,
    testing::Values(
        CompileCase{"no_cuts", {}, 100, {R(0, 100)}, {}, 100}, CompileCase{"no_cuts_no_audio", {}, 0, {R(0, 0)}, {}, 0},
        CompileCase{"one_cut", {C(100, 200, 20)}, 1000, {R(0, 100), R(200, 1000)}, {J(90, 100, 200, 20)}, 900},
        // Odd fade: half rounds down, crossfade stays even.
        CompileCase{"odd_fade", {C(100, 200, 9)}, 1000, {R(0, 100), R(200, 1000)}, {J(96, 100, 200, 8)}, 900},
        // A 6-frame cut with a requested fade of 100 gets at most 6.
        CompileCase{
            "fade_longer_than_cut", {C(100, 106, 100)}, 1000, {R(0, 100), R(106, 1000)}, {J(97, 100, 106, 6)}, 994},
        CompileCase{
            "fade_longer_than_audio_before", {C(3, 200, 100)}, 1000, {R(0, 3), R(200, 1000)}, {J(0, 3, 200, 6)}, 803},
        CompileCase{"fade_longer_than_audio_after",
                    {C(100, 996, 100)},
                    1000,
                    {R(0, 100), R(996, 1000)},
                    {J(96, 100, 996, 8)},
                    104},
        CompileCase{"cut_at_start", {C(0, 50, 20)}, 1000, {R(0, 0), R(50, 1000)}, {J(0, 0, 50, 0)}, 950},
        CompileCase{"cut_at_end", {C(950, 1000, 20)}, 1000, {R(0, 950), R(1000, 1000)}, {J(950, 950, 1000, 0)}, 950},
        CompileCase{"two_cuts",
                    {C(100, 200, 20), C(220, 300, 20)},
                    1000,
                    {R(0, 100), R(200, 220), R(300, 1000)},
                    {J(90, 100, 200, 20), J(110, 220, 300, 20)},
                    820}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TruncatedJoins, KeepsLeadingJoinsBeforeTheLimitOnly) {
  // The third join begins before the limit but follows one that does not:
  // the walk has already ended.
  const std::vector<Join> joins{J(10, 0, 0, 0), J(50, 0, 0, 0), J(30, 0, 0, 0)};
  struct Case {
    std::uint64_t limit;
    std::size_t kept;
  };
  for (const Case c : {Case{0, 0}, Case{10, 0}, Case{11, 1}, Case{50, 1}, Case{51, 3}, Case{1000, 3}}) {
    EXPECT_EQ(truncated_joins(joins, F(c.limit)).size(), c.kept) << "limit " << c.limit;
  }
}

struct TruncateCase {
  const char* name;
  std::uint64_t limit;
  std::vector<KeptRange> ranges;
  std::vector<Join> joins;
  std::uint64_t output_length;
};

class PlaylistTruncated : public testing::TestWithParam<TruncateCase> {};

// Output: [0,100) | join at 90 | [200,220) as output 100..120 | join at 110 | [300,1000).
const Playlist two_cut_playlist = Edl::make({C(100, 200, 20), C(220, 300, 20)}, F(1000)).compile();

TEST_P(PlaylistTruncated, CutsDownToAPrefix) {
  const auto& c = GetParam();
  const Playlist cut = two_cut_playlist.truncated(F(c.limit));
  EXPECT_EQ(cut.ranges, c.ranges);
  EXPECT_EQ(cut.joins, c.joins);
  EXPECT_EQ(cut.output_length, F(c.output_length));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistTruncated,
    testing::Values(TruncateCase{"at_zero", 0, {R(0, 0)}, {}, 0},
                    TruncateCase{"inside_first_range", 60, {R(0, 60)}, {}, 60},
                    // A join exactly at the limit is not kept.
                    TruncateCase{"at_first_join", 90, {R(0, 90)}, {}, 90},
                    // Inside the first crossfade: its join is kept, the range after it
                    // starts but is empty because the limit is used up.
                    TruncateCase{"inside_first_crossfade", 95, {R(0, 95), R(200, 200)}, {J(90, 100, 200, 20)}, 95},
                    TruncateCase{"at_second_join", 110, {R(0, 100), R(200, 210)}, {J(90, 100, 200, 20)}, 110},
                    TruncateCase{"inside_last_range",
                                 500,
                                 {R(0, 100), R(200, 220), R(300, 680)},
                                 {J(90, 100, 200, 20), J(110, 220, 300, 20)},
                                 500},
                    TruncateCase{"at_output_length",
                                 820,
                                 {R(0, 100), R(200, 220), R(300, 1000)},
                                 {J(90, 100, 200, 20), J(110, 220, 300, 20)},
                                 820},
                    TruncateCase{"beyond_output_length",
                                 5000,
                                 {R(0, 100), R(200, 220), R(300, 1000)},
                                 {J(90, 100, 200, 20), J(110, 220, 300, 20)},
                                 820}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dravenil::core
