#include "cut_boundary.h"

#include "frame_values.h"
#include "synthetic_audio.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravenil::core {

namespace {

using boundary::is_silent_at;
using boundary::place_boundary;
using boundary::Placed;
using testing::frames;
using testing::SyntheticAudio;
using testing::window_of;

// A loud alternating signal of `chunks` chunks of 10 samples, with the
// chunks listed in `quiet` scaled down to `quiet_level`.
std::vector<float> chunks(std::size_t count, std::vector<std::size_t> quiet, float quiet_level) {
  std::vector<float> out(count * 10);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = (i % 2 == 0) ? 0.5F : -0.5F;
  for (std::size_t c : quiet)
    for (std::size_t i = c * 10; i < c * 10 + 10; ++i) out[i] *= quiet_level / 0.5F;
  return out;
}

TEST(PlaceBoundary, RangeShorterThanTwoChunksIsNotSearched) {
  const MixWindow w = window_of(chunks(10, {}, 0.0F));
  struct Case {
    std::uint64_t target, lo, hi;
  };
  for (Case c : {Case{50, 40, 59}, Case{5, 40, 59}, Case{500, 40, 20}, Case{95, 95, 200}}) {
    EXPECT_EQ(place_boundary(w, frames(100), frames(c.target), frames(c.lo), frames(c.hi), frames(10)),
              (Placed{frames(c.target), false}))
        << c.target << " in [" << c.lo << ", " << c.hi << ")";
  }
}

TEST(PlaceBoundary, DigitalSilenceStaysInTheTargetChunkAndIsNotSilent) {
  const MixWindow w = window_of(std::vector<float>(400, 0.0F));
  // Target chunk 3 of [100, 200): its centre is 135; every index crosses zero.
  EXPECT_EQ(place_boundary(w, frames(400), frames(137), frames(100), frames(200), frames(10)),
            (Placed{frames(135), false}));
}

TEST(PlaceBoundary, ChoosesTheNearestQuietChunkTheEarlierOnATie) {
  struct Case {
    const char* name;
    std::vector<std::size_t> quiet;
    std::uint64_t target;
    Placed placed;
  };
  const std::vector<Case> cases{
      // Quiet (zero) chunks two before and two after the target's chunk 5.
      {"tie", {3, 7}, 55, {frames(35), true}},
      {"nearer after", {2, 6}, 55, {frames(65), true}},
      // The target's own chunk is the quietest: nothing is below 0.7 × it.
      {"target quietest", {5}, 52, {frames(55), true}},
      // Nothing quieter: the edge stays near the target chunk's centre, loud.
      {"no quiet chunk", {}, 42, {frames(45), false}},
  };
  for (const Case& c : cases) {
    const MixWindow w = window_of(chunks(10, c.quiet, 0.0F));
    EXPECT_EQ(place_boundary(w, frames(100), frames(c.target), frames(0), frames(100), frames(10)), c.placed) << c.name;
  }
}

TEST(PlaceBoundary, NeverReportsACrossingAtTheFirstFrame) {
  // Positive throughout except the first sample: the only sign change is
  // between frames 0 and 1, reported at 1.
  std::vector<float> samples(8, 0.5F);
  samples[0] = -0.5F;
  const MixWindow w = window_of(samples, 1000);
  EXPECT_EQ(place_boundary(w, frames(2000), frames(1000), frames(1000), frames(1008), frames(4)).edge, frames(1001));
  // With no crossing at all the edge is the chunk's centre.
  samples[0] = 0.5F;
  const MixWindow flat = window_of(samples, 1000);
  EXPECT_EQ(place_boundary(flat, frames(2000), frames(1000), frames(1000), frames(1008), frames(4)).edge, frames(1002));
}

TEST(PlaceBoundary, EdgeInsideAWordMovesIntoTheFollowingPause) {
  // Speech to 0.5 s, a 300 ms pause in room tone, speech again. The word
  // timing ends 20 ms early, inside the speech.
  const std::uint32_t rate = 48000;
  SyntheticAudio audio(rate);
  audio.speech(0.5).room_tone(0.3).speech(0.5);
  const MixWindow w = window_of(audio.samples());
  const Frames target{23040};  // 0.48 s
  Placed p = place_boundary(w, frames(audio.size()), target, frames(23040 - 7200), frames(23040 + 1920), frames(480));
  EXPECT_TRUE(p.silent);
  EXPECT_GE(p.edge, frames(24000));
  EXPECT_LE(p.edge, frames(23040 + 1920));
}

TEST(PlaceBoundary, ZeroCrossingIsNearestToTheChosenChunksCentre) {
  const std::uint32_t rate = 48000;
  SyntheticAudio audio(rate, 4);
  audio.speech(1.0);  // no pause: the edge stays in the target chunk
  const MixWindow w = window_of(audio.samples());
  Placed p =
      place_boundary(w, frames(audio.size()), frames(24000), frames(24000 - 7200), frames(24000 + 1920), frames(480));
  const std::vector<float>& s = audio.samples();
  const std::uint64_t e = p.edge.value;
  EXPECT_TRUE(s[e - 1] == 0.0F || ((s[e - 1] < 0.0F) != (s[e] < 0.0F)));
  EXPECT_FALSE(p.silent);
}

TEST(IsSilentAt, JudgesTheProbeAgainstTheLoudestChunkAround) {
  const std::uint32_t rate = 48000;
  SyntheticAudio audio(rate, 2);
  // 0-0.5 s speech, 0.5-0.8 s room tone, 0.8-1.0 s breath, 1.0-1.5 s speech.
  audio.speech(0.5).room_tone(0.3).breath(0.2, 0.04F).speech(0.5);
  const MixWindow w = window_of(audio.samples());
  const boundary::SilenceProbe probe{frames(7200), frames(480)};
  const Frames total{audio.size()};
  struct Case {
    double seconds;
    bool silent;
  };
  for (Case c : {Case{0.25, false}, Case{0.62, true}, Case{0.9, false}, Case{1.2, false}}) {
    EXPECT_EQ(is_silent_at(w, total, frames_from_seconds(c.seconds, SampleRate{rate}), probe), c.silent)
        << c.seconds << " s";
  }
}

TEST(IsSilentAt, EdgesOfTheAudio) {
  std::vector<float> sound = chunks(100, {}, 0.0F);  // 1000 loud samples
  const MixWindow w = window_of(sound);
  const boundary::SilenceProbe probe{frames(150), frames(10)};
  // Reference range wholly beyond the audio: nothing to compare with.
  EXPECT_FALSE(is_silent_at(w, frames(1000), frames(2000), probe));
  // Probe past the end, reference still holding sound: an empty probe is silent.
  EXPECT_TRUE(is_silent_at(w, frames(1000), frames(1005), probe));
  // Digital silence everywhere is not silent relative to anything.
  const MixWindow zeros = window_of(std::vector<float>(1000, 0.0F));
  EXPECT_FALSE(is_silent_at(zeros, frames(1000), frames(500), probe));
}

}  // namespace
}  // namespace dravenil::core
