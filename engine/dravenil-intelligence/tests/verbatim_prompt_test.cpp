#include "dravenil-intelligence/prompt/verbatim_prompt.h"

#include <gtest/gtest.h>

namespace dravenil::intelligence::prompt {
namespace {

using core::transcript::words::EngineWord;

TEST(VerbatimPrompt, ThreeLanguagesHaveOne) {
  EXPECT_EQ(verbatim_prompt("en")->size(), 130u);
  EXPECT_EQ(verbatim_prompt("fr")->size(), 147u);
  EXPECT_EQ(verbatim_prompt("de")->size(), 150u);
  EXPECT_TRUE(verbatim_prompt("de")->ends_with("weißt du, gehen."));
  EXPECT_FALSE(verbatim_prompt("es").has_value());
  EXPECT_FALSE(verbatim_prompt("EN").has_value());
}

TEST(VerbatimPrompt, Normalize) {
  struct Case {
    std::string_view in;
    std::optional<std::string> out;
  };
  for (const Case& c :
       {Case{"I-", "i"}, Case{"\xC3\x84hm,", "\xC3\xA4hm"}, Case{"go.", "go"}, Case{"\xE2\x80\xA6", std::nullopt},
        Case{"", std::nullopt}, Case{"$5", "$5"}, Case{"A\xCC\x88", "\xC3\xA4"}, Case{"STRASSE", "strasse"}}) {
    EXPECT_EQ(normalize(c.in), c.out) << c.in;
  }
}

std::vector<EngineWord> spoken(std::initializer_list<std::string_view> texts, double step) {
  std::vector<EngineWord> words;
  double t = 0.0;
  for (std::string_view text : texts) {
    words.push_back(EngineWord{std::string(text), t, t + step, std::nullopt});
    t += step;
  }
  return words;
}

TEST(EchoWords, NoPromptOrTooFewWordsFlagNothing) {
  EXPECT_TRUE(echo_words("es", spoken({"um", "I-", "I", "think", "uh"}, 0.0)).empty());
  EXPECT_EQ(echo_words("en", spoken({"I", "think", "uh", "we"}, 0.0)), std::vector<bool>(4, false));
}

TEST(EchoWords, EightInARowAreAnEchoWheneverTheyLie) {
  const auto words = spoken({"Hello", "um", "I-", "I", "think", "uh", "we-", "we", "should", "bye"}, 0.4);
  EXPECT_EQ(echo_words("en", words), (std::vector<bool>{false, true, true, true, true, true, true, true, true, false}));
}

TEST(EchoWords, SingleWeVariantAndPunctuationInside) {
  // The second English phrase reads "we" once; the lone dash between matched
  // words normalises to nothing and is flagged with them.
  const auto words = spoken({"I", "think,", "-", "uh,", "we", "should,", "like,", "you", "know,"}, 0.3);
  EXPECT_EQ(echo_words("en", words), std::vector<bool>(9, true));
}

TEST(EchoWords, FiveInARowOnlyWhenSqueezed) {
  EXPECT_EQ(echo_words("en", spoken({"I", "think", "uh", "we", "should"}, 0.3)), std::vector<bool>(5, false));
  EXPECT_EQ(echo_words("en", spoken({"I", "think", "uh", "we", "should"}, 0.0)), std::vector<bool>(5, true));
  EXPECT_EQ(echo_words("en", spoken({"I", "think", "uh", "we", "should"}, 0.0002)), std::vector<bool>(5, true));
}

TEST(EchoWords, GermanMatchesAfterNormalising) {
  const auto words =
      spoken({"\xC3\x84hm,", "ich-", "ich", "glaube,", "\xC3\xA4h,", "wir-", "wir", "sollten,", "also,"}, 1.0);
  EXPECT_EQ(echo_words("de", words), std::vector<bool>(9, true));
}

}  // namespace
}  // namespace dravenil::intelligence::prompt
