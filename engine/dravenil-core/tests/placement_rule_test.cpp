#include "placement_rule.h"
#include "dravenil-core/mix_window.h"
#include "fade_choice.h"

#include "frame_values.h"
#include "synthetic_audio.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace dravenil::core {
namespace {

using testing::frames;
using testing::SyntheticAudio;
using testing::window_of;

const CutId fitted_cut_id{Uuid(Uuid::Bytes{0, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 0x2a})};

bool is_candidate(const Rule& rule, Frames fade) {
  return std::find(rule.candidates.begin(), rule.candidates.end(), fade) != rule.candidates.end();
}

TEST(Rule, DurationsFollowTheRate) {
  const MixWindow none = window_of({});
  struct Case {
    std::uint32_t rate;
    std::uint64_t reach, max_half, chunk, silent, speech, c1, c2, c3;
  };
  for (Case c : {Case{48000, 7200, 1920, 480, 240, 720, 720, 1440, 2400},
                 Case{44100, 6615, 1764, 441, 222, 662, 662, 1324, 2206}, Case{50, 8, 2, 1, 0, 2, 2, 2, 4}}) {
    Rule rule = Rule::make(SampleRate{c.rate}, none, frames(1000));
    EXPECT_EQ(rule.reach, frames(c.reach)) << c.rate;
    EXPECT_EQ(rule.max_half, frames(c.max_half)) << c.rate;
    EXPECT_EQ(rule.chunk, frames(c.chunk)) << c.rate;
    EXPECT_EQ(rule.silent_fade, frames(c.silent)) << c.rate;
    EXPECT_EQ(rule.speech_fade, frames(c.speech)) << c.rate;
    EXPECT_EQ(rule.candidates, (std::array<Frames, 3>{frames(c.c1), frames(c.c2), frames(c.c3)})) << c.rate;
    EXPECT_EQ(rule.margin, frames(c.rate)) << c.rate;
    EXPECT_EQ(rule.length, frames(1000));
  }
}

// Two words of speech around a 300 ms pause, in room tone: 0.2 s room tone,
// speech 0.2-0.7 s, pause 0.7-1.0 s, speech 1.0-1.5 s, room tone to 1.8 s.
struct TwoWords : ::testing::Test {
  static constexpr std::uint32_t rate = 48000;
  SyntheticAudio audio{rate, 5};
  MixWindow window;
  TwoWords() {
    audio.room_tone(0.2).speech(0.5).room_tone(0.3).speech(0.5, 0.4F, 190.0).room_tone(0.3);
    window = window_of(audio.samples());
  }
  Rule rule() const { return Rule::make(SampleRate{rate}, window, frames(audio.size())); }
};

TEST_F(TwoWords, AsrMovesEdgesIntoSilenceAndTakesTheSilentFade) {
  // Deleting the pause as word timings give it: 20 ms late and 20 ms early,
  // so both requested edges lie in speech.
  const Rule r = rule();
  Cut cut = r.asr(frames(34560), frames(48960), frames(0), frames(audio.size()));
  EXPECT_GE(cut.start, frames(33600));  // inside the pause...
  EXPECT_LE(cut.end, frames(48000));
  EXPECT_LT(cut.start, cut.end);
  EXPECT_EQ(cut.fade, frames(240));  // ...both edges silent
}

TEST_F(TwoWords, AsrInsideSpeechChoosesAFadeByListening) {
  // Cutting out the middle of the first word: no pause within reach.
  const Rule r = rule();
  Cut cut = r.asr(frames(16800), frames(24000), frames(0), frames(audio.size()));
  EXPECT_TRUE(is_candidate(r, cut.fade)) << cut.fade.value;
  EXPECT_EQ(cut.fade.value % 2, 0U);
  // Each edge moves at most 150 ms outwards and 40 ms inwards.
  EXPECT_GE(cut.start, frames(16800 - 7200));
  EXPECT_LE(cut.start, frames(16800 + 1920));
  EXPECT_GE(cut.end, frames(24000 - 1920));
  EXPECT_LE(cut.end, frames(24000 + 7200));
}

TEST_F(TwoWords, AsrStaysWithinTheLimits) {
  const Rule r = rule();
  Cut cut = r.asr(frames(34560), frames(48960), frames(34000), frames(49000));
  EXPECT_GE(cut.start, frames(34000));
  EXPECT_LE(cut.end, frames(49000));
}

TEST(RuleAsr, ThreeFrameCutMovesEachEdgeAtMostOneFrameInwards) {
  SyntheticAudio audio(48000, 9);
  audio.speech(1.0);
  const MixWindow window = window_of(audio.samples());
  const Rule r = Rule::make(SampleRate{48000}, window, frames(audio.size()));
  Cut cut = r.asr(frames(24000), frames(24003), frames(0), frames(audio.size()));
  EXPECT_LE(cut.start, frames(24001));
  EXPECT_GE(cut.end, frames(24002));
  EXPECT_LT(cut.start, cut.end);
}

TEST(FadeChoose, EqualRatiosKeepTheFirstCandidate) {
  const std::vector<float> zeros(200000, 0.0F);
  const MixWindow window = window_of(zeros);
  const Rule r = Rule::make(SampleRate{48000}, window, frames(zeros.size()));
  EXPECT_EQ(fade::choose(window, frames(zeros.size()), Cut{frames(60000), frames(70000), frames(99)}, r.candidates,
                         r.flux, r.margin),
            frames(720));
}

TEST(FadeChoose, CutPastTheTimelineOrEmptyWindowKeepsItsOwnFade) {
  SyntheticAudio audio(48000, 3);
  audio.speech(2.0);
  const MixWindow window = window_of(audio.samples());
  const Rule r = Rule::make(SampleRate{48000}, window, frames(audio.size()));
  const Frames total{audio.size()};
  EXPECT_EQ(
      fade::choose(window, total, Cut{frames(90000), total + frames(1), frames(98)}, r.candidates, r.flux, r.margin),
      frames(98));
  EXPECT_EQ(fade::choose(window, frames(0), Cut{frames(0), frames(0), frames(98)}, r.candidates, r.flux, r.margin),
            frames(98));
  EXPECT_EQ(fade::choose(window, total, Cut{frames(50000), frames(52000), frames(98)}, {}, r.flux, r.margin),
            frames(98));
}

TEST(FadeChoose, PicksTheLeastAbruptJoinBetweenDifferentSounds) {
  // Joining the middle of one voice to the middle of another: the chosen
  // fade must be one whose seam flux is no higher than any other's.
  SyntheticAudio audio(48000, 11);
  audio.speech(1.5, 0.4F, 120.0).speech(1.5, 0.3F, 230.0);
  const MixWindow window = window_of(audio.samples());
  const Rule r = Rule::make(SampleRate{48000}, window, frames(audio.size()));
  const Frames total{audio.size()};
  const Cut cut{frames(60000), frames(84000), frames(720)};
  Frames chosen = fade::choose(window, total, cut, r.candidates, r.flux, r.margin);
  // Two voices of different pitch: the longest crossfade blends them the
  // most gently.
  EXPECT_EQ(chosen, frames(2400));
  // Offered with any other candidate, in either order, it still wins
  // (ahead of it on a tie, and strictly lower after it otherwise).
  for (Frames other : r.candidates) {
    const std::array<Frames, 2> pair{chosen, other};
    EXPECT_EQ(fade::choose(window, total, cut, pair, r.flux, r.margin), chosen);
  }
}

TEST(ProtectFit, KeepsAFittingCutAndNarrowsOneThatReachesOut) {
  const std::vector<float> zeros(5000, 0.0F);
  const MixWindow window = window_of(zeros);
  const Rule r = Rule::make(SampleRate{48000}, window, frames(zeros.size()));
  struct Case {
    const char* name;
    Cut cut;
    std::uint64_t lower, upper;
    Cut fitted;
  };
  const std::vector<Case> cases{
      {"fits", {frames(200), frames(400), frames(20)}, 100, 1000, {frames(200), frames(400), frames(20)}},
      {"fits exactly", {frames(110), frames(990), frames(20)}, 100, 1000, {frames(110), frames(990), frames(20)}},
      {"start too early", {frames(100), frames(200), frames(20)}, 100, 1000, {frames(110), frames(200), frames(20)}},
      {"end too late", {frames(500), frames(1000), frames(20)}, 100, 1000, {frames(500), frames(990), frames(20)}},
      {"odd room rounds down",
       {frames(100), frames(113), frames(20)},
       100,
       1000,
       {frames(110), frames(113), frames(2)}},
      {"no room to narrow", {frames(100), frames(103), frames(240)}, 100, 1000, {frames(100), frames(103), frames(0)}},
  };
  for (const Case& c : cases) {
    Result<Cut> fitted = protect::fit(r, c.cut, frames(c.lower), frames(c.upper), fitted_cut_id);
    ASSERT_TRUE(fitted.has_value()) << c.name;
    EXPECT_EQ(*fitted, c.fitted) << c.name;
    EXPECT_EQ(fitted->fade.value % 2, 0U) << c.name;
  }
}

TEST(ProtectFit, CutOutsideItsBoundsFails) {
  const std::vector<float> zeros(5000, 0.0F);
  const MixWindow window = window_of(zeros);
  const Rule r = Rule::make(SampleRate{48000}, window, frames(zeros.size()));
  for (Cut cut : {Cut{frames(50), frames(80), frames(0)}, Cut{frames(1100), frames(1200), frames(10)}}) {
    Result<Cut> fitted = protect::fit(r, cut, frames(100), frames(1000), fitted_cut_id);
    ASSERT_FALSE(fitted.has_value());
    EXPECT_EQ(fitted.error(), EngineError(EngineError::PlacementInvariant{fitted_cut_id}));
  }
}

TEST_F(TwoWords, ProtectFitChoosesTheSilentFadeBetweenSilentEdges) {
  // A cut over the pause whose 50 ms fade would reach past the lower bound.
  const Rule r = rule();
  Result<Cut> fitted =
      protect::fit(r, Cut{frames(36000), frames(46000), frames(2400)}, frames(35000), frames(47000), fitted_cut_id);
  ASSERT_TRUE(fitted.has_value());
  EXPECT_EQ(*fitted, (Cut{frames(36200), frames(45800), frames(240)}));
}

}  // namespace
}  // namespace dravenil::core
