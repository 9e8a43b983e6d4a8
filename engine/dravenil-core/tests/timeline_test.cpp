#include "dravenil-core/edl/timeline.h"
#include "frame_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace dravenil::core {

using namespace edl;
namespace {

using testing::frames;

std::optional<Frames> some(std::uint64_t n) { return frames(n); }
constexpr std::nullopt_t none = std::nullopt;

// Kept 1000-2000 and 3000-3500: the programme is 1500 frames long.
const std::vector<KeptRange> kept_ranges{{frames(1000), frames(2000)}, {frames(3000), frames(3500)}};

TEST(Timeline, MapsKeptFramesBothWays) {
  const Timeline t = Timeline::make(kept_ranges);
  EXPECT_EQ(t.output_length(), frames(1500));
  struct Case {
    std::uint64_t source;
    std::optional<Frames> output;
  };
  const Case to_output[] = {
      {0, none},                                                                // before the first kept range
      {1000, some(0)},                                                          // a segment's first frame
      {1999, some(999)}, {2000, none},                                          // the first frame of the cut
      {2999, none},      {3000, some(1000)}, {3499, some(1499)}, {3500, none},  // past the last kept range
  };
  for (const Case& c : to_output) EXPECT_EQ(t.to_output(frames(c.source)), c.output) << c.source;

  const Case to_source[] = {{0, some(1000)}, {999, some(1999)}, {1000, some(3000)}, {1499, some(3499)}, {1500, none}};
  for (const Case& c : to_source) EXPECT_EQ(t.to_source(frames(c.source)), c.output) << c.source;

  const std::vector<Frames> sources{frames(3000), frames(2500), frames(1000)};
  EXPECT_EQ(t.to_output_many(sources), (std::vector<std::optional<Frames>>{some(1000), none, some(0)}));
}

TEST(Timeline, SkipsRangesThatAreEmptyOrOutOfOrder) {
  const std::vector<KeptRange> ranges{{frames(0), frames(0)},
                                      {frames(50), frames(40)},
                                      {frames(100), frames(200)},
                                      {frames(150), frames(300)},
                                      {frames(200), frames(250)}};
  const Timeline t = Timeline::make(ranges);
  EXPECT_EQ(t.segments().size(), 2U);
  EXPECT_EQ(t.output_length(), frames(150));
  EXPECT_EQ(t.to_output(frames(220)), some(120));

  for (const std::vector<KeptRange>& nothing :
       {std::vector<KeptRange>{}, std::vector<KeptRange>{{frames(5), frames(5)}}}) {
    const Timeline empty = Timeline::make(nothing);
    EXPECT_EQ(empty.output_length(), frames(0));
    EXPECT_EQ(empty.to_output(frames(5)), none);
    EXPECT_EQ(empty.to_source(frames(0)), none);
  }
}

TEST(Timeline, FollowsACompiledPlaylist) {
  const Playlist playlist = Edl::make({Cut{frames(100), frames(200), frames(0)}}, frames(1000)).compile();
  const Timeline t = Timeline::make(playlist.ranges);
  EXPECT_EQ(t.output_length(), playlist.output_length);
  EXPECT_EQ(t.to_output(frames(200)), some(100));
}

}  // namespace
}  // namespace dravenil::core
