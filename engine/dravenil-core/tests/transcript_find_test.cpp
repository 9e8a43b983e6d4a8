#include "dravenil-core/transcript/find/find.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace dravenil::core::transcript::find {
namespace {

FindWord word(std::string text) { return FindWord{std::move(text), TokenKind::word, std::nullopt, false, false}; }

std::vector<FindWord> words_of(std::initializer_list<std::string_view> texts) {
  std::vector<FindWord> words;
  for (std::string_view text : texts) words.push_back(word(std::string(text)));
  return words;
}

FindResult find_all(const std::vector<FindWord>& words, std::string_view query, const FindOptions& options = {}) {
  return find(words, query, options, {0, words.size()}, std::nullopt);
}

TEST(TranscriptFind, MatchingRules) {
  struct Case {
    std::vector<std::string_view> words;
    std::string_view query;
    FindOptions options;
    std::uint32_t count;
  };
  const std::vector<Case> cases{
      {{"Hello", "hello", "HELLO"}, "HELLO", {true, false, {}}, 3},  // case ignored
      {{"Hello", "hello", "HELLO"}, "HELLO", {}, 1},                 // only exact capitals
      {{"café"}, "cafe", {}, 1},                                     // accents fold away
      {{"new", "york"}, "new york", {}, 1},                          // the space between words
      {{"new  \t york"}, "new york", {}, 1},                         // blanks inside a word count as one
      {{"well-known"}, "known", {false, true, {}}, 1},               // after a joiner
      {{"(known)"}, "known", {false, true, {}}, 1},                  // inside parentheses
      {{"unknown"}, "known", {false, true, {}}, 0},                  // the end of a longer word
      {{"known2"}, "known", {false, true, {}}, 0},                   // followed by a digit
      {{"unknown"}, "known", {}, 1},                                 // without whole words
      {{"aaaa"}, "aa", {}, 2},                                       // matches never overlap
      {{"word"}, "", {}, 0},                                         // an empty query finds nothing
  };
  for (const Case& c : cases) {
    std::vector<FindWord> words;
    for (std::string_view text : c.words) words.push_back(word(std::string(text)));
    EXPECT_EQ(find_all(words, c.query, c.options).count, c.count) << c.query << " in " << c.words.front();
  }
}

TEST(TranscriptFind, CutWordsPausesAndParagraphs) {
  auto words = words_of({"keep", "this", "out", "here"});
  words[2].cut = true;
  EXPECT_EQ(find_all(words, "this here").count, 1U);  // the cut word is skipped

  auto with_pause = words_of({"one", "", "two"});
  with_pause[1].kind = TokenKind::pause;
  EXPECT_EQ(find_all(with_pause, "one two").count, 1U);

  auto split = words_of({"end", "start"});
  split[1].paragraph_start = true;
  EXPECT_EQ(find_all(split, "end start").count, 0U);  // never across a paragraph break
}

TEST(TranscriptFind, SpeakerFilterSearchesTheSpeakersParagraphs) {
  const ParticipantId ann = ParticipantId::make();
  const ParticipantId bob = ParticipantId::make();
  auto words = words_of({"hello", "hello", "hello"});
  words[0].participant = ann;
  words[1].paragraph_start = true;
  words[1].participant = bob;
  words[2].paragraph_start = true;  // nobody attributed: skipped
  EXPECT_EQ(find_all(words, "hello", {false, false, ann}).count, 1U);
  EXPECT_EQ(find_all(words, "hello", {false, false, bob}).count, 1U);
  EXPECT_EQ(find_all(words, "hello").count, 3U);
}

TEST(TranscriptFind, MatchesCarryUtf16OffsetsAndTheNearestWraps) {
  // "😀" takes two UTF-16 units before the match.
  const auto words = words_of({"😀ab", "x", "ab"});
  const FindResult all = find_all(words, "ab");
  ASSERT_EQ(all.matches.size(), 2U);
  EXPECT_EQ(all.matches[0].first, (FindPlace{0, 2}));
  EXPECT_EQ(all.matches[0].last, (FindPlace{0, 4}));
  EXPECT_EQ(all.matches[1].first, (FindPlace{2, 0}));

  // Nothing before the first word: the nearest is the last match of all.
  const FindResult before = find(words, "ab", {}, {0, 3}, FindCursor{0, 0, FindDirection::Before});
  ASSERT_TRUE(before.nearest.has_value());
  EXPECT_EQ(before.nearest->ordinal, 2U);
  const FindResult after = find(words, "ab", {}, {0, 3}, FindCursor{1, 0, FindDirection::AtOrAfter});
  ASSERT_TRUE(after.nearest.has_value());
  EXPECT_EQ(after.nearest->ordinal, 2U);
  // The window lists only the matches in it; the count is all of them.
  const FindResult window = find(words, "ab", {}, {2, 3}, std::nullopt);
  EXPECT_EQ(window.count, 2U);
  EXPECT_EQ(window.matches.size(), 1U);
}

}  // namespace
}  // namespace dravenil::core::transcript::find
