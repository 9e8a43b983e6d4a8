#include "transcript/word_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dravenil::session::transcript {
namespace {

TEST(WordText, NormalisedOrRefused) {
  struct Case {
    std::string text;
    std::optional<std::string> normalised;  // none: refused
  };
  const std::vector<Case> cases{
      {"  two \t  words  ", "two words"},
      {"line\r\nbreak\fform", "line break form"},
      {"caf\u0065\u0301", "caf\u00e9"},                            // composed
      {"no\u00a0break\u3000ideographic", "no break ideographic"},  // Unicode white space
      {"a\vb", std::nullopt},                                      // vertical tab
      {"a\u007fb", std::nullopt},                                  // DEL
      {"a\u0085b", std::nullopt},                                  // a C1 control
      {"a\u202eb", std::nullopt},                                  // right-to-left override
      {"a\u2067b", std::nullopt},                                  // directional isolate
      {" \t ", std::nullopt},                                      // nothing left
      {std::string(1000, 'x'), std::string(1000, 'x')},
      {std::string(1001, 'x'), std::nullopt},
      {std::string(500, 'x') + "  " + std::string(499, 'x'), std::string(500, 'x') + " " + std::string(499, 'x')},
  };
  for (const Case& c : cases) {
    auto out = text::normalise(c.text);
    ASSERT_EQ(out.has_value(), c.normalised.has_value()) << c.text.substr(0, 40);
    if (out) {
      EXPECT_EQ(*out, *c.normalised);
    } else {
      EXPECT_EQ(out.error(), core::EngineError(core::EngineError::InvalidCorrection{}));
    }
  }
}

}  // namespace
}  // namespace dravenil::session::transcript
