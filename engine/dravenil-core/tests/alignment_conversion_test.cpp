#include "dravenil-core/transcript/alignment/alignment_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace dravenil::core::transcript::alignment {
namespace {

constexpr SampleRate rate{16000};
constexpr profile::Row no_shift{0.0, 0.0, 0.0, 0.0};
const ScreenLimits apple = ScreenLimits::of(Engine::apple);
const ScreenLimits whisper = ScreenLimits::of(Engine::whisper);

Anchor anchor(std::uint32_t index, double start, double end, const char* text = "word") {
  return Anchor{index, text, start, end, spelling::words(text)};
}

RawWord raw(std::uint32_t index, std::optional<double> start, std::optional<double> end, std::uint32_t pass = 0) {
  return RawWord{index, start, end, pass};
}

WordSpan at(double start, double end) { return {frames_from_seconds(start, rate), frames_from_seconds(end, rate)}; }

TEST(AlignmentProfile, TextsAndRows) {
  EXPECT_TRUE(profile::require_profile("omniasr-ctc-300m-pal4/ctc-viterbi-1"));
  EXPECT_EQ(profile::require_profile("omniasr-ctc-300m-pal4/ctc-viterbi-1+late-3s").error(),
            EngineError(EngineError::UnknownProfile{}));
  EXPECT_FALSE(profile::require_profile("OMNIASR-CTC-300M-PAL4/CTC-VITERBI-1"));
  EXPECT_EQ(whisper.profile, "omniasr-ctc-300m-pal4/ctc-viterbi-1+late-3s");
  EXPECT_EQ(whisper.trail, 3.0);
  EXPECT_EQ(apple.profile, "omniasr-ctc-300m-pal4/ctc-viterbi-1");

  EXPECT_EQ(profile::subtag("en-US"), "en");
  EXPECT_EQ(profile::subtag("pt_BR"), "pt");
  EXPECT_EQ(profile::subtag("FR"), "fr");
  EXPECT_EQ(profile::subtag(""), "");
  EXPECT_EQ(profile::row("fr"), (profile::Row{-0.05, 0.03, 0.0, 0.01}));
  EXPECT_EQ(profile::row("de"), (profile::Row{-0.03, 0.03, 0.005, 0.005}));
  EXPECT_EQ(profile::row("ar"), (profile::Row{0.0, 0.0, 0.0, 0.0}));
  EXPECT_EQ(profile::row("en"), profile::row("xx"));
  EXPECT_EQ(profile::row("en"), (profile::Row{-0.055, 0.025, 0.01, 0.01}));
}

TEST(AlignmentScreen, RefusesMalformedAnswersAtTheFirstProblem) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Anchor> anchors{anchor(0, 1, 2), anchor(1, 2, 3), anchor(2, 3, 4)};
  const struct {
    std::vector<RawWord> raw;
    WordListError error;
  } cases[] = {
      {{raw(0, 1, 2), raw(1, 2, 3)}, {WordListCode::count_mismatch, 2}},
      {{raw(0, 1, 2), raw(7, 2, 3), raw(2, 3, 4)}, {WordListCode::invalid_index, 7}},
      {{raw(0, 1, std::nullopt), raw(1, 2, 3), raw(2, 3, 4)}, {WordListCode::inverted_time, 0}},
      {{raw(0, 1, 2), raw(1, nan, 3), raw(2, 3, 4)}, {WordListCode::non_finite_time, 1}},
      {{raw(0, 1, 2), raw(1, 2, inf), raw(2, 3, 4)}, {WordListCode::non_finite_time, 1}},
      {{raw(0, 1, 2), raw(1, 2, 3), raw(2, -0.5, 4)}, {WordListCode::negative_time, 2}},
      {{raw(0, 1, 2), raw(1, 3, 2), raw(2, 3, 4)}, {WordListCode::inverted_time, 1}},
      // the first pair's problem wins over a later pair's
      {{raw(0, -1, 2), raw(9, 2, 3), raw(2, 3, 4)}, {WordListCode::negative_time, 0}},
  };
  for (const auto& c : cases) {
    const auto screened = conversion::screen(apple, anchors, c.raw);
    ASSERT_FALSE(screened);
    EXPECT_EQ(screened.error(), c.error);
    const auto converted = conversion::convert(apple, no_shift, anchors, c.raw, rate, Frames{160000}, true);
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.error(), c.error);
  }
  EXPECT_EQ(WordListError({WordListCode::count_mismatch, 2}).engine_error().message(),
            "invalid word list: word 2 is refused (count_mismatch)");
}

TEST(AlignmentScreen, AcceptsWordsNearTheirAnchors) {
  const struct {
    ScreenLimits limits;
    Anchor anchor;
    RawWord raw;
    bool accepted;
  } cases[] = {
      {apple, anchor(0, 10, 11), raw(0, 10, 11), true},
      {apple, anchor(0, 10, 11), raw(0, std::nullopt, std::nullopt), false},
      {apple, anchor(0, 10, 11), raw(0, 10, 10), true},       // zero length passes the screen
      {apple, anchor(0, 10, 11), raw(0, 10, 12.5), false},    // 2.5 s long
      {apple, anchor(0, 10, 11), raw(0, 8.8, 9.5), false},    // 1.2 s early
      {apple, anchor(0, 10, 11), raw(0, 9.0, 9.5), true},     // exactly 1 s early
      {apple, anchor(0, 10, 11), raw(0, 11.5, 12.5), false},  // ends 1.5 s late
      {whisper, anchor(0, 10, 11), raw(0, 11.5, 12.5), true},
      {apple, anchor(0, 10, 11, "R2D2"), raw(0, 10, 11), false},  // cannot be spelled
      {apple, anchor(0, 10, 11, "New York"), raw(0, 10, 11), true},
      {apple, anchor(0, 10, 11, "New 42"), raw(0, 10, 11), false},
      {apple, Anchor{0, "", 10, 11, {}}, raw(0, 10, 11), false},  // no pieces
  };
  for (const auto& c : cases) {
    const auto screened = conversion::screen(c.limits, std::span(&c.anchor, 1), std::span(&c.raw, 1));
    ASSERT_TRUE(screened);
    EXPECT_EQ((*screened)[0], c.accepted) << c.anchor.text << " " << c.raw.start_s.value_or(-1);
  }
}

TEST(AlignmentConvert, RefusesTimesPastTheTrack) {
  const std::vector<Anchor> anchors{anchor(0, 1, 2), anchor(1, 2, 3)};
  const std::vector<RawWord> answer{raw(0, 1, 2), raw(1, 2, 3.5)};
  const auto converted = conversion::convert(apple, no_shift, anchors, answer, rate, Frames{3 * 16000}, false);
  ASSERT_FALSE(converted);
  EXPECT_EQ(converted.error(), (WordListError{WordListCode::past_track_end, 1}));
  EXPECT_FALSE(conversion::convert(apple, no_shift, anchors, answer, SampleRate{0}, Frames{3 * 16000}, false));
  // The screen does not know the track.
  EXPECT_TRUE(conversion::screen(apple, anchors, answer));
}

TEST(AlignmentConvert, ShiftsAndPlaces) {
  const profile::Row english = profile::row("en");
  // Each word in a pass of its own, so that none is smoothed.
  const std::vector<Anchor> anchors{anchor(0, 10, 10.5), anchor(1, 0.0, 0.2), anchor(2, 19.6, 19.9)};
  const std::vector<RawWord> answer{raw(0, 10, 10, 0), raw(1, 0.01, 0.2, 1), raw(2, 19.6, 19.89, 2)};
  const auto converted =
      conversion::convert(apple, english, anchors, answer, rate, frames_from_seconds(19.9, rate), false);
  ASSERT_TRUE(converted);
  const std::vector<ConvertedWord> expected{
      {at(9.945, 10.025), std::nullopt, 0},  // a zero-length word heard at 10 s, 80 ms after shifts
      {at(0.0, 0.225), std::nullopt, 1},     // would start before 0
      {at(19.545, 19.9), std::nullopt, 2},   // shifted past the track's end: cut there
  };
  EXPECT_EQ(*converted, expected);

  // Without shifts the zero-length word is too short to place.
  const auto plain = conversion::convert(apple, no_shift, std::span(anchors).first(1), std::span(answer).first(1), rate,
                                         Frames{320000}, false);
  ASSERT_TRUE(plain);
  EXPECT_FALSE((*plain)[0].placed);

  // Shifts that shrink a 50 ms word below 5 ms leave it unplaced.
  const profile::Row narrowing{0.03, -0.03, 0.0, 0.0};
  const std::vector<RawWord> short_word{raw(0, 10.0, 10.05)};
  const auto shrunk =
      conversion::convert(apple, narrowing, std::span(anchors).first(1), short_word, rate, Frames{320000}, false);
  ASSERT_TRUE(shrunk);
  EXPECT_EQ((*shrunk)[0], (ConvertedWord{std::nullopt, std::nullopt, 0}));
}

TEST(AlignmentConvert, OverlappingNeighboursOfOnePassMeetHalfway) {
  const std::vector<Anchor> anchors{anchor(0, 1, 2), anchor(1, 2, 3), anchor(2, 3, 4), anchor(3, 4, 5)};
  // 0 and 1 overlap by 40 ms in one pass; 2 and 3 overlap but in two passes.
  const std::vector<RawWord> answer{raw(0, 1.0, 2.02), raw(1, 1.98, 3.0), raw(2, 3.0, 4.04, 0), raw(3, 4.0, 5.0, 1)};
  const auto converted = conversion::convert(apple, no_shift, anchors, answer, rate, Frames{160000}, false);
  ASSERT_TRUE(converted);
  EXPECT_EQ((*converted)[0].placed, at(1.0, 2.0));
  EXPECT_EQ((*converted)[1].placed, at(2.0, 3.0));
  EXPECT_EQ((*converted)[2].placed, at(3.0, 4.04));
  EXPECT_EQ((*converted)[3].placed, at(4.0, 5.0));
}

TEST(AlignmentConvert, TheLastIndexHasNoNextNeighbour) {
  // An index that would wrap to the next word's 0 must not pair them.
  constexpr std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
  const std::vector<Anchor> anchors{anchor(last, 1, 2), anchor(0, 2, 3)};
  const std::vector<RawWord> answer{raw(last, 1.0, 2.04), raw(0, 2.0, 3.0)};
  const auto converted = conversion::convert(apple, no_shift, anchors, answer, rate, Frames{160000}, false);
  ASSERT_TRUE(converted);
  EXPECT_EQ((*converted)[0].placed, at(1.0, 2.04));
  EXPECT_EQ((*converted)[1].placed, at(2.0, 3.0));
}

TEST(AlignmentConvert, KeptPlacementsOfRefusedWords) {
  const struct {
    const char* what;
    RawWord raw;
    bool with_kept;
    std::optional<WordSpan> kept;
  } cases[] = {
      {"1.2 s early", raw(1, 8.8, 9.6), true, at(8.8, 9.6)},
      {"1.2 s early, not asked", raw(1, 8.8, 9.6), false, std::nullopt},
      {"1.5 s early", raw(1, 8.5, 9.0), true, std::nullopt},
      {"2.5 s long", raw(1, 10.0, 12.5), true, std::nullopt},
      {"ends 4 s late", raw(1, 14.0, 15.0), true, at(14.0, 15.0)},
      {"ends 5.5 s late", raw(1, 15.0, 16.5), true, std::nullopt},
      {"not aligned", raw(1, std::nullopt, std::nullopt), true, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::vector<Anchor> anchors{anchor(0, 0, 1), anchor(1, 10, 11)};
    const std::vector<RawWord> answer{raw(0, 0, 1), c.raw};
    const auto converted = conversion::convert(apple, no_shift, anchors, answer, rate, Frames{320000}, c.with_kept);
    ASSERT_TRUE(converted) << c.what;
    EXPECT_FALSE((*converted)[1].placed) << c.what;
    EXPECT_EQ((*converted)[1].kept, c.kept) << c.what;
    EXPECT_FALSE((*converted)[0].kept) << c.what;  // accepted words never keep a fallback
    EXPECT_TRUE((*converted)[0].placed) << c.what;
  }
  // An unspellable word gets no fallback either.
  const std::vector<Anchor> anchors{Anchor{0, "42", 10, 11, spelling::words("42")}};
  const std::vector<RawWord> answer{raw(0, 8.8, 9.6)};
  const auto converted = conversion::convert(apple, no_shift, anchors, answer, rate, Frames{320000}, true);
  ASSERT_TRUE(converted);
  EXPECT_EQ((*converted)[0], (ConvertedWord{std::nullopt, std::nullopt, 0}));
}

TEST(AlignmentConvert, KeptPlacementsMeetTheirNeighboursHalfway) {
  // Three refused words (each over 1 s early). The middle one overlaps its
  // neighbours; with the first it shares a pass, with the last it does not.
  const std::vector<Anchor> anchors{anchor(0, 11.2, 12), anchor(1, 12.1, 13), anchor(2, 13.1, 14)};
  const std::vector<RawWord> answer{raw(0, 10.0, 11.1, 0), raw(1, 10.9, 12.1, 0), raw(2, 11.9, 12.5, 1)};
  const auto converted = conversion::convert(apple, no_shift, anchors, answer, rate, Frames{320000}, true);
  ASSERT_TRUE(converted);
  EXPECT_EQ((*converted)[0].kept, at(10.0, 11.0));
  EXPECT_EQ((*converted)[1].kept, at(11.0, 12.1));
  EXPECT_EQ((*converted)[2].kept, at(11.9, 12.5));
}

}  // namespace
}  // namespace dravenil::core::transcript::alignment
