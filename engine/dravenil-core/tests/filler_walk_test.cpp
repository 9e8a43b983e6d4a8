// The filler gap walk over a track drawn frame by frame: '#' is a loud
// 10 ms frame, '.' a silent one.

#include "transcript/deletion/filler_walk.h"

#include "level_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace dravenil::core {

using namespace transcript::deletion;
namespace {

using namespace dravenil::core::testing;

constexpr std::uint64_t drawn_frame_length = level_rate / 100;

Frames drawn_at(std::uint64_t frame) { return Frames{frame * drawn_frame_length}; }

std::vector<std::vector<float>> drawn(std::string_view frames) {
  std::vector<float> samples;
  for (const char c : frames) samples.insert(samples.end(), drawn_frame_length, c == '#' ? 0.2F : 0.0F);
  return {samples};
}

//                                   0         1         2         3
//                                   0123456789012345678901234567890123456789
constexpr std::string_view drawn_track = "##............###...#...###.............";

// Words end at frame 2 and start again at frame 38; the run's words span
// frames 10–27 and its voice begins at frame 14.
FillerRun run() {
  FillerRun r;
  r.silence.references = References{{0.2F}, 0.2F};
  r.start = drawn_at(10);
  r.end = drawn_at(27);
  r.from = drawn_at(14);
  r.to = drawn_at(27);
  r.gap_from = drawn_at(2);
  r.gap_to = drawn_at(38);
  r.previous_word_end = drawn_at(2);
  r.next_word_start = drawn_at(38);
  r.lower = Frames{0};
  r.upper = drawn_at(40);
  return r;
}

struct WalkCase {
  std::string name;
  std::string frames;
  FillerRun run;
  SharedSpan shared;
  FillerGaps expected;
};

TEST(FillerWalk, MeasuresTheSilenceAroundAndInsideTheSound) {
  std::string loud_before_voice(drawn_track);
  loud_before_voice[12] = '#';
  FillerRun shared_lower = run();
  FillerRun touching = run();
  touching.from = touching.start;
  touching.from_at_start = true;
  FillerRun unvoiced = run();
  unvoiced.unvoiced = true;
  unvoiced.from = unvoiced.start;
  unvoiced.from_at_start = true;
  unvoiced.to_at_end = true;
  FillerRun no_neighbours = run();
  no_neighbours.previous_word_end.reset();
  no_neighbours.next_word_start.reset();

  using S = FillerGaps::Stretch;
  const std::vector<WalkCase> cases = {
      {"silence back to the word, the voice kept, the earlier of two equal silences inside",
       std::string(drawn_track),
       run(),
       {},
       {S{drawn_at(17), drawn_at(20)}, drawn_at(14), drawn_at(27), drawn_at(12), drawn_at(11), drawn_at(6)}},
      {"a loud frame between the words' start and the voice",
       loud_before_voice,
       run(),
       {},
       {S{drawn_at(17), drawn_at(20)}, drawn_at(10), drawn_at(27), drawn_at(8), drawn_at(11), drawn_at(9)}},
      {"never below the shared lower limit",
       std::string(drawn_track),
       shared_lower,
       {drawn_at(6), std::nullopt},
       {S{drawn_at(17), drawn_at(20)}, drawn_at(14), drawn_at(27), drawn_at(8), drawn_at(11), drawn_at(6)}},
      {"voice touching the window's start without a pause keeps no gap",
       std::string(drawn_track),
       touching,
       {},
       {S{drawn_at(10), drawn_at(14)}, drawn_at(10), drawn_at(27), drawn_at(0), drawn_at(11), drawn_at(10)}},
      {"no neighbours and no pauses keep no gap",
       std::string(drawn_track),
       no_neighbours,
       {},
       {S{drawn_at(17), drawn_at(20)}, drawn_at(14), drawn_at(27), drawn_at(0), drawn_at(0), drawn_at(6)}},
      {"no voice: no gaps and nothing inside",
       std::string(drawn_track),
       unvoiced,
       {},
       {std::nullopt, drawn_at(10), drawn_at(27), drawn_at(0), drawn_at(0), drawn_at(0)}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameCache cache = full_cache(drawn(c.frames));
    auto gaps = walk::gaps(c.run, c.shared, cache);
    ASSERT_TRUE(gaps);
    EXPECT_EQ(*gaps, c.expected);
  }
}

TEST(FillerWalk, ALeadingPauseIsWalkedWhenTheVoiceTouchesTheWindow) {
  FillerRun r = run();
  r.from = r.start;
  r.from_at_start = true;
  r.leading_pause = FrameSpan{drawn_at(6), drawn_at(10)};
  const FrameCache cache = full_cache(drawn(drawn_track));
  auto gaps = walk::gaps(r, {}, cache);
  ASSERT_TRUE(gaps);
  EXPECT_EQ(gaps->lead_gap, drawn_at(8));
}

TEST(FillerWalk, WithoutLevelsTheMissingFramesAreReported) {
  const FrameCache cache = empty_cache(drawn(drawn_track));
  auto gaps = walk::gaps(run(), {}, cache);
  ASSERT_FALSE(gaps);
  EXPECT_EQ(gaps.error(), (MissingFrames{0, drawn_at(40).value}));
}

}  // namespace
}  // namespace dravenil::core
