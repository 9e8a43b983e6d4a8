#include "dravenil-core/edl/timeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace dravenil::core {

using namespace edl;
namespace {

Frames F(std::uint64_t n) { return Frames{n}; }
std::optional<Frames> at(std::uint64_t n) { return F(n); }
constexpr std::nullopt_t none = std::nullopt;

// Kept 1000-2000 and 3000-3500: the programme is 1500 frames long.
const std::vector<KeptRange> kept{{F(1000), F(2000)}, {F(3000), F(3500)}};

TEST(Timeline, MapsKeptFramesBothWays) {
  const Timeline t = Timeline::make(kept);
  EXPECT_EQ(t.output_length(), F(1500));
  struct Case {
    std::uint64_t source;
    std::optional<Frames> output;
  };
  const Case to_output[] = {
      {0, none},                                                          // before the first kept range
      {1000, at(0)},                                                      // a segment's first frame
      {1999, at(999)}, {2000, none},                                      // the first frame of the cut
      {2999, none},    {3000, at(1000)}, {3499, at(1499)}, {3500, none},  // past the last kept range
  };
  for (const Case& c : to_output) EXPECT_EQ(t.to_output(F(c.source)), c.output) << c.source;

  const Case to_source[] = {{0, at(1000)}, {999, at(1999)}, {1000, at(3000)}, {1499, at(3499)}, {1500, none}};
  for (const Case& c : to_source) EXPECT_EQ(t.to_source(F(c.source)), c.output) << c.source;

  const std::vector<Frames> frames{F(3000), F(2500), F(1000)};
  EXPECT_EQ(t.to_output_many(frames), (std::vector<std::optional<Frames>>{at(1000), none, at(0)}));
}

TEST(Timeline, SkipsRangesThatAreEmptyOrOutOfOrder) {
  const std::vector<KeptRange> ranges{
      {F(0), F(0)}, {F(50), F(40)}, {F(100), F(200)}, {F(150), F(300)}, {F(200), F(250)}};
  const Timeline t = Timeline::make(ranges);
  EXPECT_EQ(t.segments().size(), 2U);
  EXPECT_EQ(t.output_length(), F(150));
  EXPECT_EQ(t.to_output(F(220)), at(120));

  for (const std::vector<KeptRange>& nothing : {std::vector<KeptRange>{}, std::vector<KeptRange>{{F(5), F(5)}}}) {
    const Timeline empty = Timeline::make(nothing);
    EXPECT_EQ(empty.output_length(), F(0));
    EXPECT_EQ(empty.to_output(F(5)), none);
    EXPECT_EQ(empty.to_source(F(0)), none);
  }
}

TEST(Timeline, FollowsACompiledPlaylist) {
  const Playlist playlist = Edl::make({Cut{F(100), F(200), F(0)}}, F(1000)).compile();
  const Timeline t = Timeline::make(playlist.ranges);
  EXPECT_EQ(t.output_length(), playlist.output_length);
  EXPECT_EQ(t.to_output(F(200)), at(100));
}

}  // namespace
}  // namespace dravenil::core
