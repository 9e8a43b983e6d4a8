#include "placement_rule.h"
#include "dravenil-core/mix_window.h"
#include "fade_choice.h"

#include "synthetic_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace dravenil::core {
namespace {

using testing::SyntheticAudio;

Frames f(std::uint64_t v) { return Frames{v}; }

MixWindow window_of(const std::vector<float>& samples) {
  std::vector<std::span<const float>> tracks{samples};
  return MixWindow::from_tracks(Frames{0}, samples.size(), tracks);
}

const CutId cut_id{Uuid(Uuid::Bytes{0, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 0x2a})};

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
    Rule rule = Rule::make(SampleRate{c.rate}, none, f(1000));
    EXPECT_EQ(rule.reach, f(c.reach)) << c.rate;
    EXPECT_EQ(rule.max_half, f(c.max_half)) << c.rate;
    EXPECT_EQ(rule.chunk, f(c.chunk)) << c.rate;
    EXPECT_EQ(rule.silent_fade, f(c.silent)) << c.rate;
    EXPECT_EQ(rule.speech_fade, f(c.speech)) << c.rate;
    EXPECT_EQ(rule.candidates, (std::array<Frames, 3>{f(c.c1), f(c.c2), f(c.c3)})) << c.rate;
    EXPECT_EQ(rule.margin, f(c.rate)) << c.rate;
    EXPECT_EQ(rule.length, f(1000));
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
  Rule rule() const { return Rule::make(SampleRate{rate}, window, f(audio.size())); }
};

TEST_F(TwoWords, AsrMovesEdgesIntoSilenceAndTakesTheSilentFade) {
  // Deleting the pause as word timings give it: 20 ms late and 20 ms early,
  // so both requested edges lie in speech.
  const Rule r = rule();
  Cut cut = r.asr(f(34560), f(48960), f(0), f(audio.size()));
  EXPECT_GE(cut.start, f(33600));  // inside the pause...
  EXPECT_LE(cut.end, f(48000));
  EXPECT_LT(cut.start, cut.end);
  EXPECT_EQ(cut.fade, f(240));  // ...both edges silent
}

TEST_F(TwoWords, AsrInsideSpeechChoosesAFadeByListening) {
  // Cutting out the middle of the first word: no pause within reach.
  const Rule r = rule();
  Cut cut = r.asr(f(16800), f(24000), f(0), f(audio.size()));
  EXPECT_TRUE(is_candidate(r, cut.fade)) << cut.fade.value;
  EXPECT_EQ(cut.fade.value % 2, 0U);
  // Each edge moves at most 150 ms outwards and 40 ms inwards.
  EXPECT_GE(cut.start, f(16800 - 7200));
  EXPECT_LE(cut.start, f(16800 + 1920));
  EXPECT_GE(cut.end, f(24000 - 1920));
  EXPECT_LE(cut.end, f(24000 + 7200));
}

TEST_F(TwoWords, AsrStaysWithinTheLimits) {
  const Rule r = rule();
  Cut cut = r.asr(f(34560), f(48960), f(34000), f(49000));
  EXPECT_GE(cut.start, f(34000));
  EXPECT_LE(cut.end, f(49000));
}

TEST(RuleAsr, ThreeFrameCutMovesEachEdgeAtMostOneFrameInwards) {
  SyntheticAudio audio(48000, 9);
  audio.speech(1.0);
  const MixWindow window = window_of(audio.samples());
  const Rule r = Rule::make(SampleRate{48000}, window, f(audio.size()));
  Cut cut = r.asr(f(24000), f(24003), f(0), f(audio.size()));
  EXPECT_LE(cut.start, f(24001));
  EXPECT_GE(cut.end, f(24002));
  EXPECT_LT(cut.start, cut.end);
}

TEST(FadeChoose, EqualRatiosKeepTheFirstCandidate) {
  const std::vector<float> zeros(200000, 0.0F);
  const MixWindow window = window_of(zeros);
  const Rule r = Rule::make(SampleRate{48000}, window, f(zeros.size()));
  EXPECT_EQ(fade::choose(window, f(zeros.size()), Cut{f(60000), f(70000), f(99)}, r.candidates, r.flux, r.margin),
            f(720));
}

TEST(FadeChoose, CutPastTheTimelineOrEmptyWindowKeepsItsOwnFade) {
  SyntheticAudio audio(48000, 3);
  audio.speech(2.0);
  const MixWindow window = window_of(audio.samples());
  const Rule r = Rule::make(SampleRate{48000}, window, f(audio.size()));
  const Frames total{audio.size()};
  EXPECT_EQ(fade::choose(window, total, Cut{f(90000), total + f(1), f(98)}, r.candidates, r.flux, r.margin), f(98));
  EXPECT_EQ(fade::choose(window, f(0), Cut{f(0), f(0), f(98)}, r.candidates, r.flux, r.margin), f(98));
  EXPECT_EQ(fade::choose(window, total, Cut{f(50000), f(52000), f(98)}, {}, r.flux, r.margin), f(98));
}

TEST(FadeChoose, PicksTheLeastAbruptJoinBetweenDifferentSounds) {
  // Joining the middle of one voice to the middle of another: the chosen
  // fade must be one whose seam flux is no higher than any other's.
  SyntheticAudio audio(48000, 11);
  audio.speech(1.5, 0.4F, 120.0).speech(1.5, 0.3F, 230.0);
  const MixWindow window = window_of(audio.samples());
  const Rule r = Rule::make(SampleRate{48000}, window, f(audio.size()));
  const Frames total{audio.size()};
  const Cut cut{f(60000), f(84000), f(720)};
  Frames chosen = fade::choose(window, total, cut, r.candidates, r.flux, r.margin);
  // Two voices of different pitch: the longest crossfade blends them the
  // most gently.
  EXPECT_EQ(chosen, f(2400));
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
  const Rule r = Rule::make(SampleRate{48000}, window, f(zeros.size()));
  struct Case {
    const char* name;
    Cut cut;
    std::uint64_t lower, upper;
    Cut fitted;
  };
  const std::vector<Case> cases{
      {"fits", {f(200), f(400), f(20)}, 100, 1000, {f(200), f(400), f(20)}},
      {"fits exactly", {f(110), f(990), f(20)}, 100, 1000, {f(110), f(990), f(20)}},
      {"start too early", {f(100), f(200), f(20)}, 100, 1000, {f(110), f(200), f(20)}},
      {"end too late", {f(500), f(1000), f(20)}, 100, 1000, {f(500), f(990), f(20)}},
      {"odd room rounds down", {f(100), f(113), f(20)}, 100, 1000, {f(110), f(113), f(2)}},
      {"no room to narrow", {f(100), f(103), f(240)}, 100, 1000, {f(100), f(103), f(0)}},
  };
  for (const Case& c : cases) {
    Result<Cut> fitted = protect::fit(r, c.cut, f(c.lower), f(c.upper), cut_id);
    ASSERT_TRUE(fitted.has_value()) << c.name;
    EXPECT_EQ(*fitted, c.fitted) << c.name;
    EXPECT_EQ(fitted->fade.value % 2, 0U) << c.name;
  }
}

TEST(ProtectFit, CutOutsideItsBoundsFails) {
  const std::vector<float> zeros(5000, 0.0F);
  const MixWindow window = window_of(zeros);
  const Rule r = Rule::make(SampleRate{48000}, window, f(zeros.size()));
  for (Cut cut : {Cut{f(50), f(80), f(0)}, Cut{f(1100), f(1200), f(10)}}) {
    Result<Cut> fitted = protect::fit(r, cut, f(100), f(1000), cut_id);
    ASSERT_FALSE(fitted.has_value());
    EXPECT_EQ(fitted.error(), EngineError(EngineError::PlacementInvariant{cut_id}));
  }
}

TEST_F(TwoWords, ProtectFitChoosesTheSilentFadeBetweenSilentEdges) {
  // A cut over the pause whose 50 ms fade would reach past the lower bound.
  const Rule r = rule();
  Result<Cut> fitted = protect::fit(r, Cut{f(36000), f(46000), f(2400)}, f(35000), f(47000), cut_id);
  ASSERT_TRUE(fitted.has_value());
  EXPECT_EQ(*fitted, (Cut{f(36200), f(45800), f(240)}));
}

}  // namespace
}  // namespace dravenil::core
