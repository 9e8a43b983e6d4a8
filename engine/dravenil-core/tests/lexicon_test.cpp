#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dravenil-core/text.h"
#include "dravenil-core/transcript/lexicon/lexicon.h"

namespace dravenil::core {

using namespace transcript::lexicon;
namespace {

TEST(Lexicon, ForLocalePicksTheLanguageSet) {
  struct Case {
    std::string_view locale;
    bool discourse;
    std::size_t size;
    std::string_view first;  // the first entry, when there is one
  };
  const Case cases[] = {
      {"en-US", false, 12, "um"}, {"en-US", true, 20, "um"}, {"en_GB", false, 12, "um"}, {"EN", true, 20, "um"},
      {"fr-CA", true, 7, "euh"},  {"FR", false, 7, "euh"},   {"de", true, 8, "\u00e4h"}, {"De-AT", false, 8, "\u00e4h"},
      {"ja-JP", true, 0, ""},     {"eng", true, 0, ""},      {"english", false, 0, ""},  {"", true, 0, ""},
      {"pt-BR", true, 0, ""},     {"-en", true, 0, ""},
  };
  for (const Case& c : cases) {
    const Lexicon lexicon = Lexicon::for_locale(c.locale, c.discourse);
    EXPECT_EQ(lexicon.fillers.size(), c.size) << c.locale << " " << c.discourse;
    if (c.size > 0) {
      EXPECT_EQ(lexicon.fillers.front(), c.first) << c.locale;
    }
  }
}

TEST(Lexicon, DiscourseFillersKeepTheBaseOrderThenAddTheirOwn) {
  const Lexicon wide = Lexicon::for_locale("en", true);
  EXPECT_EQ(wide.fillers[11], "hm");
  EXPECT_EQ(wide.fillers[12], "like");
  EXPECT_EQ(wide.fillers[19], "okay");
  EXPECT_FALSE(Lexicon::for_locale("en", false).contains("like"));
}

TEST(Lexicon, PairsMatchOnlyTwoWordEntries) {
  struct Case {
    std::string_view locale;
    bool discourse;
    std::string_view first;
    std::string_view second;
    bool pair;
  };
  const Case cases[] = {
      {"en", true, "you", "know", true},  {"en", false, "you", "know", false},
      {"en", true, "kind", "of", true},   {"en", true, "i", "mean", true},
      {"en", true, "um", "um", false},    {"en", true, "", "know", false},
      {"en", true, "you", "", false},     {"fr", true, "you", "know", false},
      {"en", true, "You", "know", false},  // arguments are not normalised
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lexicon::for_locale(c.locale, c.discourse).is_pair(c.first, c.second), c.pair)
        << c.locale << " " << c.first << "|" << c.second;
  }
}

TEST(Lexicon, TwoWordEntryIsAPlainMember) {
  // An inserted word typed with a space is one token and matches as one.
  const Lexicon lexicon = Lexicon::for_locale("en", true);
  EXPECT_TRUE(lexicon.contains(lexical("Kind of")));
  EXPECT_TRUE(Lexicon::for_locale("de", false).contains(lexical("A\u0308H")));
}

TEST(Lexical, NormalisesCaseCompositionEdgesAndSpaces) {
  struct Case {
    std::string_view text;
    std::string_view form;
  };
  const Case cases[] = {
      {"Um,", "um"},
      {"  Kind \t\n  of   ", "kind of"},
      {"\u201cOkay.\u201d", "okay"},  // curly quotes
      {"...", ""},
      {"", ""},
      {"don't", "don't"},
      {"don\u2019t", "don\u2019t"},  // a curly apostrophe inside stays as typed
      {"e.g.", "e.g"},
      {"\u00c4H", "\u00e4h"},   // precomposed upper case
      {"a\u0308h", "\u00e4h"},  // decomposed: composed after lower-casing
      {"A\u0308H", "\u00e4h"},
      {"\u00c9T\u00c9", "\u00e9t\u00e9"},
      {"\u00bfQu\u00e9?", "qu\u00e9"},     // inverted question mark
      {"\u00abBonjour\u00bb", "bonjour"},  // guillemets
      {"\u041f\u0420\u0418\u0412\u0415\u0422!", "\u043f\u0440\u0438\u0432\u0435\u0442"},
      {"\u3010\u3053\u3093\u306b\u3061\u306f\u3002\u3011", "\u3053\u3093\u306b\u3061\u306f"},
      {"\u0645\u0631\u062d\u0628\u0627\u061f", "\u0645\u0631\u062d\u0628\u0627"},
      {"\u00a0hi\u3000there\u2029", "hi there"},  // non-ASCII white space
      {"$5", "5"},
      {"\u20ac5", "\u20ac5"},      // a currency symbol is not punctuation
      {"\uff0b\uff11", "\uff11"},  // fullwidth plus trimmed
      {"\u2605", "\u2605"},
      {"\u0130", "i\u0307"},  // root-locale lower case
      // ASCII controls: \t to \r are white space, the others are kept.
      {"\v\fA\r", "a"},
      {"a\x1f b\x7f", "a\x1f b\x7f"},
      {"\x1c", "\x1c"},
      {"x\x1c\u00e9", "x\x1c\u00e9"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexical(c.text), c.form) << c.text;
}

TEST(WordCount, CountsWordsOfTheLexicalForm) {
  struct Case {
    std::string_view text;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"state-of-the-art", 1},
      {"1,000", 1},
      {"you know", 2},
      {"\u2014 \u2014", 0},
      {"", 0},
      {"\u2605", 1},
      {"hello", 1},
      {"  hello  ", 1},
      {"a b  c", 3},
      {"...", 0},
      {"\u00bd", 1},
      {"\u2166", 1},
      {"\u65e5\u672c", 1},
      {"- so -", 1},
      {"\xff", 1},  // ill-formed: a replacement character
  };
  for (const Case& c : cases) EXPECT_EQ(word_count(c.text), c.count) << c.text;
}

TEST(Punctuation, ClassifiesCharacters) {
  struct Case {
    char32_t c;
    bool punctuation;
    bool unicode_punctuation;
  };
  const Case cases[] = {
      {U'$', true, false},
      {U'+', true, false},
      {U'~', true, false},
      {U'^', true, false},
      {U'!', true, true},
      {U'\'', true, true},
      {U'a', false, false},
      {U'0', false, false},
      {U' ', false, false},
      {0x20AC, false, false},
      {0xFF0B, true, false},
      {0xFF04, true, false},
      {0xFF1C, true, false},
      {0x2044, true, false},
      {0x2052, true, false},
      {0x2019, true, true},
      {0x201C, true, true},
      {0x3001, true, true},
      {0x00A1, true, true},
      {0x00A7, true, true},
      {0x00AB, true, true},
      {0x00B6, true, true},
      {0x00B7, true, true},
      {0x00BB, true, true},
      {0x00BF, true, true},
      {0x061F, true, true},
      {0x06D4, true, true},
      {0x2605, false, false},
      {0x1E95E, true, true},
      {0x1E95F, true, true},
      {0x00A0, false, false},
      {0x110000, false, false},
      // GARAY HYPHEN: punctuation only since Unicode 16.0, whatever ICU says.
      {0x10D6E, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_punctuation(c.c), c.punctuation) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(text::is_unicode_punctuation(c.c), c.unicode_punctuation) << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(Punctuation, OnlyPunctuationNeedsSomethingBesidesSpace) {
  struct Case {
    std::string_view text;
    bool only;
  };
  const Case cases[] = {
      {"", false},   {"  ", false},    {"\u3000", false}, {"--", true},      {"a.", false},
      {" , ", true}, {"\u2026", true}, {"\u00bf!", true}, {"\u2605", false}, {"$+", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_punctuation_only(c.text), c.only) << c.text;
}

TEST(Nfc, ComposesAndLeavesComposedTextAlone) {
  struct Case {
    std::string_view text;
    std::string_view composed;
  };
  const Case cases[] = {
      {"a\u0308", "\u00e4"},
      {"\u00e4", "\u00e4"},
      {"\u1100\u1161", "\uac00"},  // Hangul jamo
      {"\u212b", "\u00c5"},        // angstrom sign: canonical singleton
      {"\ufb01", "\ufb01"},        // a compatibility ligature stays
      {"", ""},
      {"\xff", "\ufffd"},  // ill-formed input comes out well-formed
  };
  for (const Case& c : cases) EXPECT_EQ(text::nfc(c.text), c.composed) << c.text;
}

}  // namespace
}  // namespace dravenil::core
