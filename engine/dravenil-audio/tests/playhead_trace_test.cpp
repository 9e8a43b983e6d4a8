#include "transport/playhead_trace.h"

#include <gtest/gtest.h>

#include "kept_playlist.h"

namespace dravenil::audio {
namespace {

using testing::kept;

struct Case {
  const char* name;
  core::edl::Playlist old, now;
  std::uint64_t p, limit;
  Traced want;
};

TEST(PlayheadTrace, LandsAtTheSameSourceFrame) {
  const auto two = kept({{0, 1000}, {2000, 3000}});
  const auto cut = kept({{0, 500}, {700, 1000}, {2000, 3000}});
  const Case cases[] = {
      {"kept in both: common to the end of the new range", two, cut, 100, 1 << 20, {100, 0, 400}},
      {"inside the cut: lands after it, skips the rest of the cut", two, cut, 600, 1 << 20, {500, 100, 1300}},
      {"common ending both ranges is extended over identical ranges", two, cut, 600, 301, {500, 100, 1300}},
      {"no extension once the limit is reached", two, cut, 600, 300, {500, 100, 300}},
      {"in the last range", two, cut, 1500, 1 << 20, {1300, 0, 500}},
      {"past the old programme: the end of the new one", two, cut, 2000, 1 << 20, {1800, 0, 0}},
      {"nothing kept after the playhead", kept({{0, 1000}}), kept({{0, 400}}), 500, 1 << 20, {400, 0, 0}},
      {"empty new programme", two, kept({}), 10, 1 << 20, {0, 0, 0}},
      {"empty old programme stands at source 0", kept({}), two, 0, 1 << 20, {0, 0, 0}},
      {"extension stops after the first range of another length",
       kept({{0, 100}, {200, 300}, {400, 500}}),
       kept({{0, 100}, {200, 250}, {400, 500}}),
       50,
       1 << 20,
       {50, 0, 100}},
      {"extension stops before a range that starts elsewhere",
       kept({{0, 100}, {200, 300}}),
       kept({{0, 100}, {210, 300}}),
       50,
       1 << 20,
       {50, 0, 50}},
      {"a range restored in the new programme is not common beyond the old one's end",
       kept({{0, 100}, {200, 300}}),
       kept({{0, 300}}),
       50,
       1 << 20,
       {50, 0, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trace(c.old, c.now, c.p, c.limit), c.want) << c.name;
  }
}

}  // namespace
}  // namespace dravenil::audio
