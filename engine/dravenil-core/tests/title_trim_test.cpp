// The last step of cleaning a project title.

#include "dravenil-core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core::text {
namespace {

TEST(TrimEnds, DropsSpacesOutsideTheSignificantCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases{
      {" My show ", "My show"},
      {"a b", "a b"},
      // A zero-width space is not significant but is kept here.
      {"Talk \u200B ", "Talk\u200B"},
      {"\u200B Talk", "\u200BTalk"},
      {"   ", ""},
      {"\u00AD \u2060", "\u00AD\u2060"},
      {"", ""},
      {"\xFF ", "\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_ends(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace dravenil::core::text
