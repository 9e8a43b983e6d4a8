#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dravenil-core/project_title.h"

namespace dravenil::core::title {
namespace {

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ProjectTitle, CleansWhatWasTyped) {
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // man ZWJ woman ZWJ girl
  const std::string grin = "\xF0\x9F\x98\x80";
  struct Case {
    const char* name;
    std::string typed;
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {"blank runs become one space", " \tMorning\t   show\n", "Morning show"},
      {"no-break and ideographic spaces count as blanks",
       "a\xC2\xA0\xE3\x80\x80"
       "b",
       "a b"},
      {"controls and bidi overrides go", "Ep\x01isode\xE2\x80\xAE 1\xE2\x81\xA6", "Episode 1"},
      {"decomposed letters are composed", "Cafe\xCC\x81", "Caf\xC3\xA9"},
      {"invisible edges are trimmed", "\xE2\x80\x8F\xC2\xADTalk\xE2\x80\x8B\xEF\xBB\xBF", "Talk"},
      {"a leading combining mark stays",
       "\xCC\x81"
       "abc",
       "\xCC\x81"
       "abc"},
      {"130 emoji keep the first 120", repeated(grin, 130), repeated(grin, 120)},
      {"a joined family is one cluster", repeated(grin, 119) + family + "x", repeated(grin, 119) + family},
      {"only blanks and marks is refused", " \xE2\x80\x8B \xE2\x80\x8F ", std::nullopt},
      {"only combining accents is refused", "\xCC\x81\xCC\x80", std::nullopt},
      {"empty is refused", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(project_title(c.typed), c.title) << c.name;
}

TEST(ProjectTitle, ACutDoesNotLeaveADanglingJoiner) {
  const std::string grin = "\xF0\x9F\x98\x80";
  // The 120th cluster is an emoji followed by a lone joiner that ICU keeps with it.
  const auto title = project_title(repeated("a", 119) + grin + "\xE2\x80\x8D" + repeated("b", 5));
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(*title, repeated("a", 119) + grin);
}

}  // namespace
}  // namespace dravenil::core::title
