// Search folding of characters and queries, and the find walk's counting,
// choosing and widening of matches.

#include "dravenil-core/transcript/find/fold.h"
#include "dravenil-core/transcript/find/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core::transcript {
namespace {

std::u32string folded(std::u32string_view text, bool ignore_case) {
  std::u32string out;
  for (char32_t c : text) fold::fold_char(c, ignore_case, out);
  return out;
}

TEST(SearchFold, CharactersFoldAsFindComparesThem) {
  struct Case {
    const char* name;
    std::u32string in;
    bool ignore_case;
    std::u32string out;
  };
  const std::vector<Case> cases = {
      {"accent dropped, case kept", U"É", false, U"E"},
      {"accent and case dropped", U"É", true, U"e"},
      {"sharp s under ignore_case", U"Straße", true, U"strasse"},
      {"nothing changes without it", U"Straße", false, U"Straße"},
      {"precomposed café", U"caf\u00e9", true, U"cafe"},
      {"decomposed café", U"cafe\u0301", false, U"cafe"},
      {"dotted capital I", U"\u0130", true, U"i"},
      {"final sigma", U"\u03a3\u03c2", true, U"\u03c3\u03c3"},
      {"й keeps its breve", U"\u0439", true, U"\u0438\u0306"},
      {"ї keeps its diaeresis", U"\u0457", true, U"\u0456\u0308"},
      {"alef with hamza above or below", U"\u0623\u0625", true, U"\u0627\u0627"},
      {"waw with hamza keeps it", U"\u0624", true, U"\u0648\u0654"},
      {"alef maksura and teh marbuta", U"\u0649\u0629", false, U"\u064a\u0647"},
      {"tatweel and zero-width non-joiner", U"\u0640a\u200c", false, U"a"},
      {"full-width A", U"\uff21", true, U"a"},
      {"right single quotation mark", U"it\u2019s", false, U"it's"},
      {"no-break and ideographic spaces", U"\u00a0\u3000\t", false, U"   "},
      {"vertical tab stays", U"\v", false, U"\v"},
      {"Hangul syllable in its jamo", U"\ud55c", false, U"\u1112\u1161\u11ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folded(c.in, c.ignore_case), c.out);
  }
}

TEST(SearchFold, QueriesLoseOuterAndRepeatedSpaces) {
  EXPECT_EQ(fold::fold_query("  Hello\tWorld ", true), U"hello world");
  EXPECT_EQ(fold::fold_query("   ", true), U"");
  EXPECT_EQ(fold::fold_query("it's", false), folded(U"it\u2019s", false));
}

// Sources of one word's folded characters: one per byte-range given.
std::vector<find::Source> sources_of(std::uint32_t word, std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges) {
  std::vector<find::Source> out;
  for (const auto& [start, end] : ranges) out.push_back({word, start, end});
  return out;
}

TEST(FindWalk, MatchesAreWidenedToWholeClusters) {
  // "e" + U+0301 + "x": a match starting on the accent widens back to the e;
  // one ending on the e widens past the accent.
  const std::vector<std::string> words = {"\U0001F600ae\u0301x"};
  find::Walk walk(words, {0, 1}, std::nullopt);
  const auto sources = sources_of(0, {{0, 4}, {4, 5}, {5, 6}, {6, 8}, {8, 9}});
  walk.add(sources, 2, 3);  // the e
  walk.add(sources, 3, 5);  // the accent and x: inside the cluster the last match ended in
  ASSERT_EQ(walk.count(), 1U);
  // The emoji before counts two UTF-16 units.
  EXPECT_EQ(walk.matches(), (std::vector<find::FoundMatch>{{1, {0, 3}, {0, 5}}}));
  EXPECT_EQ(walk.widen({0, 6, 0, 9, 7}), (find::FoundMatch{7, {0, 3}, {0, 6}}));
  EXPECT_EQ(find::cluster_end("ab", 5), 2U);
}

TEST(FindWalk, TheCursorChoosesTheNearestMatch) {
  std::vector<std::string> words(8, "abcdef");
  std::vector<find::Source> sources;
  for (std::uint32_t w = 0; w < 8; ++w)
    for (std::uint32_t i = 0; i < 6; ++i) sources.push_back({w, i, i + 1});
  const auto feed = [&](find::Walk& walk) {
    for (std::size_t w : {1, 5, 5, 7}) {
      const std::size_t at = w * 6 + (w == 5 && walk.count() == 2 ? 3 : 1);
      walk.add(sources, at, at + 1);
    }
  };
  // Matches at (1, 1), (5, 1), (5, 3), (7, 1); the cursor at (5, 3).
  find::Walk after(words, {4, 6}, find::FindCursor{5, 3, find::FindDirection::AtOrAfter});
  feed(after);
  EXPECT_EQ(after.count(), 4U);
  ASSERT_TRUE(after.nearest());
  EXPECT_EQ(after.nearest()->ordinal, 3U);
  EXPECT_EQ(after.first()->ordinal, 1U);
  EXPECT_EQ(after.last()->ordinal, 4U);
  // Only the matches in words 4 and 5 are listed.
  ASSERT_EQ(after.matches().size(), 2U);
  EXPECT_EQ(after.matches().front().ordinal, 2U);

  find::Walk before(words, {4, 6}, find::FindCursor{5, 3, find::FindDirection::Before});
  feed(before);
  ASSERT_TRUE(before.nearest());
  EXPECT_EQ(before.nearest()->ordinal, 2U);

  find::Walk none(words, {0, 0}, std::nullopt);
  feed(none);
  EXPECT_FALSE(none.nearest());
  EXPECT_TRUE(none.matches().empty());
}

}  // namespace
}  // namespace dravenil::core::transcript
