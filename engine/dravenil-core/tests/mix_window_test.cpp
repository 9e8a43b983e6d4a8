#include "dravenil-core/mix_window.h"
#include "dravenil-core/programme_runs.h"
#include "frame_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dravenil::core {

using namespace edl;
namespace {

using testing::join;

TEST(MixWindow, ShorterTrackAddsZerosAndTheMeanIsPerTrack) {
  std::vector<float> a(30, 0.5F);
  std::vector<float> b(20, 0.25F);
  std::vector<std::span<const float>> tracks{a, b};
  MixWindow w = MixWindow::from_tracks(Frames{1000}, 30, tracks);
  ASSERT_EQ(w.sum.size(), 30U);
  ASSERT_EQ(w.mean.size(), 30U);
  EXPECT_EQ(w.start, Frames{1000});
  EXPECT_FLOAT_EQ(w.sum[0], 0.75F);
  EXPECT_FLOAT_EQ(w.mean[0], 0.375F);
  EXPECT_FLOAT_EQ(w.sum[29], 0.5F);  // the last 10 samples average with 0.0
  EXPECT_FLOAT_EQ(w.mean[29], 0.25F);
}

TEST(MixWindow, NoTracksGiveNegativeZeros) {
  MixWindow w = MixWindow::from_tracks(Frames{0}, 3, {});
  ASSERT_EQ(w.sum.size(), 3U);
  for (float x : w.sum) EXPECT_TRUE(x == 0.0F && std::signbit(x));
  for (float x : w.mean) EXPECT_TRUE(x == 0.0F && std::signbit(x));
}

TEST(MixWindow, FramesOutsideTheWindowReadZero) {
  std::vector<float> a{1, 2, 3, 4};
  std::vector<std::span<const float>> tracks{a};
  MixWindow w = MixWindow::from_tracks(Frames{10}, 4, tracks);
  EXPECT_EQ(w.sum_between(Frames{8}, Frames{16}), (std::vector<float>{0, 0, 1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(w.mean_between(Frames{12}, Frames{13}), (std::vector<float>{3}));
  EXPECT_TRUE(w.sum_between(Frames{12}, Frames{12}).empty());
  EXPECT_TRUE(w.sum_between(Frames{13}, Frames{12}).empty());
}

TEST(Runs, ProgrammeAsPlainRunsAndCrossfades) {
  struct Case {
    const char* name;
    std::vector<Join> joins;
    std::uint64_t output;
    std::vector<ProgrammeRun> runs;
    std::vector<std::uint64_t> starts;
  };
  const std::vector<Case> cases{
      {"no joins", {}, 500, {PlainRun{Frames{0}, Frames{500}}}, {0}},
      {"empty programme", {}, 0, {}, {}},
      // Kept [0, 100), cut [100, 200) with a 20-frame crossfade, kept [200, 400).
      {"one crossfade",
       {join(90, 100, 200, 20)},
       300,
       {PlainRun{Frames{0}, Frames{90}}, CrossfadeRun{Frames{90}, Frames{190}, Frames{20}},
        PlainRun{Frames{210}, Frames{190}}},
       {0, 90, 110}},
      // A hard join: the next plain run starts exactly at the cut's end.
      {"hard join",
       {join(100, 100, 200, 0)},
       300,
       {PlainRun{Frames{0}, Frames{100}}, PlainRun{Frames{200}, Frames{200}}},
       {0, 100}},
      // A cut at the very start: the crossfade begins at the cursor.
      {"cut at start",
       {join(0, 0, 50, 0), join(0, 60, 80, 10)},
       100,
       {CrossfadeRun{Frames{55}, Frames{75}, Frames{10}}, PlainRun{Frames{85}, Frames{90}}},
       {0, 10}},
  };
  for (const Case& c : cases) {
    Playlist playlist{{}, c.joins, Frames{c.output}};
    Runs runs = Runs::make(playlist);
    EXPECT_EQ(runs.runs, c.runs) << c.name;
    std::vector<Frames> starts;
    for (std::uint64_t s : c.starts) starts.push_back(Frames{s});
    EXPECT_EQ(runs.starts, starts) << c.name;
    EXPECT_EQ(runs.length, Frames{c.output}) << c.name;
  }
}

TEST(Runs, FollowsACompiledCutList) {
  Playlist playlist =
      Edl::make({Cut{Frames{1000}, Frames{2000}, Frames{100}}, Cut{Frames{5000}, Frames{6000}, Frames{40}}},
                Frames{10000})
          .compile();
  Runs runs = Runs::make(playlist);
  ASSERT_EQ(runs.runs.size(), 5U);
  // Plain and crossfade runs tile the output with no gap or overlap.
  Frames covered{0};
  for (std::size_t i = 0; i < runs.runs.size(); ++i) {
    EXPECT_EQ(runs.starts[i], covered);
    covered += std::visit([](const auto& r) { return r.length; }, runs.runs[i]);
  }
  EXPECT_EQ(covered, playlist.output_length);
  EXPECT_EQ(runs.runs[1], (ProgrammeRun{CrossfadeRun{Frames{950}, Frames{1950}, Frames{100}}}));
}

}  // namespace
}  // namespace dravenil::core
