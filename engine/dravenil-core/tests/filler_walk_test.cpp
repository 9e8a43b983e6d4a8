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

constexpr std::uint64_t f = level_rate / 100;

Frames Fk(std::uint64_t frame) { return Frames{frame * f}; }

std::vector<std::vector<float>> drawn(std::string_view frames) {
  std::vector<float> samples;
  for (const char c : frames) samples.insert(samples.end(), f, c == '#' ? 0.2F : 0.0F);
  return {samples};
}

//                                   0         1         2         3
//                                   0123456789012345678901234567890123456789
constexpr std::string_view track = "##............###...#...###.............";

// Words end at frame 2 and start again at frame 38; the run's words span
// frames 10–27 and its voice begins at frame 14.
FillerRun run() {
  FillerRun r;
  r.silence.references = References{{0.2F}, 0.2F};
  r.start = Fk(10);
  r.end = Fk(27);
  r.from = Fk(14);
  r.to = Fk(27);
  r.gap_from = Fk(2);
  r.gap_to = Fk(38);
  r.previous_word_end = Fk(2);
  r.next_word_start = Fk(38);
  r.lower = Frames{0};
  r.upper = Fk(40);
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
  std::string loud_before_voice(track);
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
       std::string(track),
       run(),
       {},
       {S{Fk(17), Fk(20)}, Fk(14), Fk(27), Fk(12), Fk(11), Fk(6)}},
      {"a loud frame between the words' start and the voice",
       loud_before_voice,
       run(),
       {},
       {S{Fk(17), Fk(20)}, Fk(10), Fk(27), Fk(8), Fk(11), Fk(9)}},
      {"never below the shared lower limit",
       std::string(track),
       shared_lower,
       {Fk(6), std::nullopt},
       {S{Fk(17), Fk(20)}, Fk(14), Fk(27), Fk(8), Fk(11), Fk(6)}},
      {"voice touching the window's start without a pause keeps no gap",
       std::string(track),
       touching,
       {},
       {S{Fk(10), Fk(14)}, Fk(10), Fk(27), Fk(0), Fk(11), Fk(10)}},
      {"no neighbours and no pauses keep no gap",
       std::string(track),
       no_neighbours,
       {},
       {S{Fk(17), Fk(20)}, Fk(14), Fk(27), Fk(0), Fk(0), Fk(6)}},
      {"no voice: no gaps and nothing inside",
       std::string(track),
       unvoiced,
       {},
       {std::nullopt, Fk(10), Fk(27), Fk(0), Fk(0), Fk(0)}},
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
  r.leading_pause = FrameSpan{Fk(6), Fk(10)};
  const FrameCache cache = full_cache(drawn(track));
  auto gaps = walk::gaps(r, {}, cache);
  ASSERT_TRUE(gaps);
  EXPECT_EQ(gaps->lead_gap, Fk(8));
}

TEST(FillerWalk, WithoutLevelsTheMissingFramesAreReported) {
  const FrameCache cache = empty_cache(drawn(track));
  auto gaps = walk::gaps(run(), {}, cache);
  ASSERT_FALSE(gaps);
  EXPECT_EQ(gaps.error(), (MissingFrames{0, Fk(40).value}));
}

}  // namespace
}  // namespace dravenil::core
