#include "dravenil-core/transcript/alignment/alignment_spelling.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <algorithm>
#include <set>
#include <string>

namespace dravenil::core::transcript::alignment {
namespace {

TEST(Vocabulary, HasTheShapeTheAlignerExpects) {
  const auto rows = vocabulary::rows();
  ASSERT_EQ(rows.size(), 9807u);
  EXPECT_EQ(rows.front().code_point, U'\'');
  EXPECT_EQ(rows.back().code_point, char32_t{0x22CC2});
  std::set<std::uint16_t> ids;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto c = static_cast<std::uint32_t>(rows[i].code_point);
    if (i > 0) {
      EXPECT_LT(rows[i - 1].code_point, rows[i].code_point);
    }
    EXPECT_FALSE(u_isupper(static_cast<UChar32>(c))) << c;
    ids.insert(rows[i].id);
  }
  EXPECT_EQ(ids.size(), rows.size());
  EXPECT_EQ(*ids.begin(), 5);
  EXPECT_EQ(*ids.rbegin(), 9811);
}

TEST(Vocabulary, NamedRows) {
  const std::pair<char32_t, std::optional<std::uint16_t>> cases[] = {
      {U'a', 9499},
      {U'e', 9346},
      {U'z', 4556},
      {U'\'', 8098},
      {U'-', 7379},
      {U'0', 33},
      {U'A', std::nullopt},
      {U'\u20AC', std::nullopt},
      {U'&', std::nullopt},
      {char32_t{0x1F600}, std::nullopt},
      {char32_t{0x110000}, std::nullopt},
  };
  for (const auto& [c, id] : cases) EXPECT_EQ(vocabulary::id(c), id) << std::uint32_t{c};
}

Spelling ids_of(std::u32string_view chars) {
  Spelling out;
  for (char32_t c : chars) out.push_back(*vocabulary::id(c));
  return out;
}

TEST(Spelling, FoldsAndFiltersWords) {
  const struct {
    const char* word;
    std::optional<std::u32string> spelled_as;  // nothing: unspellable
  } cases[] = {
      {"don't", U"don't"},
      {"Don\u2019t", U"don't"},               // right single quotation mark
      {"Well-known,", U"wellknown"},          // hyphen and comma are punctuation
      {"\u201Cquoted\u201D", U"quoted"},      // curly double quotes
      {"\u00C9T\u00C9", U"\u00E9t\u00E9"},    // upper case, composed
      {"E\u0301te\u0301", U"\u00E9t\u00E9"},  // decomposed input composes first
      {"\u0671\u0644\u0640\u0643\u064E\u062A\u0627\u0628", U"\u0627\u0644\u0643\u062A\u0627\u0628"},
      {"'''", std::nullopt},  // apostrophes only
      {"...", std::nullopt},  // punctuation only
      {"", std::nullopt},
      {"R2D2", std::nullopt},    // ASCII digits have ids but never spell
      {"\u0663", std::nullopt},  // Arabic-Indic digit three
      {"mp3", std::nullopt},
      {"caf\u00E9\u20AC", std::nullopt},     // euro sign is not in the vocabulary
      {"hi\xF0\x9F\x98\x80", std::nullopt},  // emoji
      {"\xFF\xFE", std::nullopt},            // ill-formed UTF-8
  };
  for (const auto& c : cases) {
    const auto spelled = spelling::spell(c.word);
    if (c.spelled_as) {
      ASSERT_TRUE(spelled) << c.word;
      EXPECT_EQ(*spelled, ids_of(*c.spelled_as)) << c.word;
    } else {
      EXPECT_FALSE(spelled) << c.word;
    }
  }
}

TEST(Spelling, TextsSplitAtWhiteSpace) {
  const auto two = spelling::words("New\u00A0 York");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], ids_of(U"new"));
  EXPECT_EQ(two[1], ids_of(U"york"));
  EXPECT_TRUE(spelling::spellable("New York"));

  const auto mixed = spelling::words(" route 66 ");
  ASSERT_EQ(mixed.size(), 2u);
  EXPECT_TRUE(mixed[0]);
  EXPECT_FALSE(mixed[1]);
  EXPECT_FALSE(spelling::spellable(" route 66 "));

  EXPECT_TRUE(spelling::words(" \t\n").empty());
  EXPECT_FALSE(spelling::spellable(" \t\n"));
  EXPECT_FALSE(spelling::spellable(""));
}

}  // namespace
}  // namespace dravenil::core::transcript::alignment
