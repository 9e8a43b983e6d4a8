// Intake of a speech engine's words: the checks in their order, the frame
// conversion, confidences, time order and ends kept off the next word.

#include "dravenil-core/transcript/words/engine_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dravenil::core::transcript::words {
namespace {

constexpr SampleRate rate{48000};
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

EngineWord word(std::string text, double start, double end, std::optional<float> confidence = std::nullopt) {
  return EngineWord{std::move(text), start, end, confidence};
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> spans(const std::vector<Word>& words) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const Word& w : words) out.emplace_back(w.start.value, w.end.value);
  return out;
}

TEST(EngineWords, EachWordIsCheckedInOrder) {
  const Frames limit{480000};  // 10 s
  struct Case {
    const char* name;
    EngineWord in;
    std::variant<std::pair<Frames, Frames>, WordListCode> out;
  };
  const std::vector<Case> cases = {
      {"a short word lasts one frame", word("a", 1.0, 1.00001), std::pair{Frames{48000}, Frames{48001}}},
      {"ending at the track's end", word("a", 9.0, 10.0), std::pair{Frames{432000}, Frames{480000}}},
      {"starting at the track's end", word("a", 10.0, 10.0), WordListCode::past_track_end},
      {"ending past it", word("a", 9.0, 10.00002), WordListCode::past_track_end},
      {"not a number before anything else", word("", nan, -1.0), WordListCode::non_finite_time},
      {"infinite", word("a", 0.0, INFINITY), WordListCode::non_finite_time},
      {"negative before inverted", word("a", -1.0, -2.0), WordListCode::negative_time},
      {"inverted", word("a", 2.0, 1.0), WordListCode::inverted_time},
      {"times before text", word("", 20.0, 21.0), WordListCode::past_track_end},
      {"only spaces", word("   ", 1.0, 2.0), WordListCode::empty_text},
      {"a trailing tab", word("a\t", 1.0, 2.0), WordListCode::control_character},
      {"U+0085 after a letter", word("a\xC2\x85", 1.0, 2.0), WordListCode::control_character},
      {"U+007F", word("a\x7F", 1.0, 2.0), WordListCode::control_character},
      {"U+00A0 is no control character",
       word("a\xC2\xA0"
            "b",
            1.0, 2.0),
       std::pair{Frames{48000}, Frames{96000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_word(c.in, rate, limit), c.out);
  }
  EXPECT_EQ(check_text("ok"), std::nullopt);
  EXPECT_EQ(check_text(""), WordListCode::empty_text);
}

TEST(EngineWords, ConfidencesAreClampedAndNonFiniteOnesDropped) {
  EXPECT_EQ(stored_confidence(1.7F), Confidence::make(1.0F));
  EXPECT_EQ(stored_confidence(-0.2F), Confidence::make(0.0F));
  EXPECT_EQ(stored_confidence(0.25F), Confidence::make(0.25F));
  EXPECT_EQ(stored_confidence(std::numeric_limits<float>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(stored_confidence(std::numeric_limits<float>::infinity()), std::nullopt);
}

TEST(EngineWords, AListIsSortedAndNoWordRunsIntoTheNext) {
  // At 1000 Hz seconds are thousandths of frames.
  const std::vector<EngineWord> in = {word("c", 0.030, 0.040, 0.5F), word("a", 0.010, 0.020), word("b", 0.015, 0.025),
                                      word("x", 0.030, 0.035), word(" d ", 0.050, 0.060)};
  auto out = words_from_engine(in, SampleRate{1000}, Frames{100});
  ASSERT_TRUE(out);
  std::vector<std::string> texts;
  for (const Word& w : *out) texts.push_back(w.text);
  // Equal starts keep their input order; the first of them is one frame long.
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "x", " d "}));
  EXPECT_EQ(spans(*out),
            (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{10, 15}, {15, 25}, {30, 31}, {30, 35}, {50, 60}}));
  EXPECT_EQ((*out)[2].confidence, Confidence::make(0.5F));
  EXPECT_FALSE((*out)[0].confidence);
  EXPECT_FALSE((*out)[0].untrimmed);

  EXPECT_EQ(words_from_engine_retaining(in, SampleRate{1000}, Frames{100}), out);
  auto empty = words_from_engine({}, rate, Frames{0});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(EngineWords, TheFirstRefusedWordFailsTheList) {
  const std::vector<EngineWord> in = {word("a", 0.1, 0.2), word("b", 0.2, 0.3), word("", 0.3, 0.4),
                                      word("d", nan, 0.5)};
  auto out = words_from_engine(in, rate, Frames{480000});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), EngineError(EngineError::InvalidWordList{2, WordListCode::empty_text}));
  EXPECT_EQ(out.error().message(), "invalid word list: word 2 is refused (empty_text)");
}

TEST(EngineWords, DroppedWordsStillClipTheWordBeforeThem) {
  // "b" is dropped, yet "a" ends where "b" starts; "c" has no flag and is kept.
  const std::vector<EngineWord> in = {word("b", 0.015, 0.025), word("a", 0.010, 0.020), word("c", 0.030, 0.040)};
  auto out = words_from_engine_retaining(in, SampleRate{1000}, Frames{100}, {false, true});
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 2u);
  EXPECT_EQ((*out)[0].text, "a");
  EXPECT_EQ(spans(*out), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{10, 15}, {30, 40}}));
  // A dropped word is still checked: its refusal fails the list.
  const std::vector<EngineWord> refused = {word("a", 0.010, 0.020), word("a\tb", 0.030, 0.040)};
  EXPECT_EQ(words_from_engine_retaining(refused, SampleRate{1000}, Frames{100}, {true, false}).error(),
            EngineError(EngineError::InvalidWordList{1, WordListCode::control_character}));
}

TEST(EngineWords, FramedWordsKeepTheirRanges) {
  struct Case {
    std::uint64_t start, end;
    std::string text;
    std::optional<WordListCode> refused;
  };
  for (const Case& c :
       {Case{5, 9, "a", std::nullopt}, Case{5, 100, "a", std::nullopt}, Case{5, 5, "a", WordListCode::past_track_end},
        Case{9, 5, "a", WordListCode::past_track_end}, Case{5, 101, "a", WordListCode::past_track_end},
        Case{5, 9, " ", WordListCode::empty_text}, Case{5, 9, "a\tb", WordListCode::control_character}}) {
    const std::vector<FramedWord> in = {{word(c.text, 0.0, 0.0), Frames{c.start}, Frames{c.end}}};
    auto out = words_from_source_frames(in, Frames{100});
    if (c.refused) {
      EXPECT_EQ(out.error(), EngineError(EngineError::InvalidWordList{0, *c.refused})) << c.start << " " << c.end;
    } else {
      ASSERT_TRUE(out);
      EXPECT_EQ(spans(*out), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{c.start, c.end}}));
    }
  }
  const std::vector<FramedWord> two = {{word("b", 0, 0), Frames{20}, Frames{30}},
                                       {word("a", 0, 0), Frames{10}, Frames{25}}};
  auto out = words_from_source_frames(two, Frames{100}, {true, false});
  ASSERT_TRUE(out);
  EXPECT_EQ(spans(*out), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{20, 30}}));
}

}  // namespace
}  // namespace dravenil::core::transcript::words
