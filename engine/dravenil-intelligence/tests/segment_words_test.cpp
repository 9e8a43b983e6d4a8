#include "dravenil-intelligence/words/segment_words.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace dravenil::intelligence::words {
namespace {

using core::transcript::words::EngineWord;

TEST(SegmentWords, PiecesTileTheSpanByCharacters) {
  const std::vector<Segment> segments{{" Hello  world", 0.5f, 1.0, 1.5}};
  EXPECT_EQ(segment_words(segments), (std::vector<EngineWord>{{"Hello", 1.0, 1.25, 0.5f}, {"world", 1.25, 1.5, 0.5f}}));
}

TEST(SegmentWords, CharactersNotBytesWeighThePieces) {
  // "ää" is two characters in four bytes.
  const std::vector<Segment> segments{{"\xC3\xA4\xC3\xA4 ab", std::nullopt, 0.0, 1.0}};
  const auto words = segment_words(segments);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_DOUBLE_EQ(words[0].end, 0.5);
  EXPECT_FALSE(words[0].confidence.has_value());
}

TEST(SegmentWords, EmptyAndControlOnlySegmentsGiveNothing) {
  const std::vector<Segment> segments{{"  \t ", 0.9f, 0.0, 1.0},
                                      {"\x01\x02", 0.9f, 1.0, 2.0},
                                      {"a\x07"
                                       "b, -",
                                       0.9f, 2.0, 3.0}};
  const auto words = segment_words(segments);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "ab,");
  EXPECT_EQ(words[1].text, "-");
  EXPECT_DOUBLE_EQ(words[0].start, 2.0);
}

TEST(SegmentWords, MalformedTimesAndProbabilities) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Segment segment;
    double start, end;
    std::optional<float> confidence;
  };
  for (const Case& c : {Case{{"x", 1.3f, -0.5, 0.3}, 0.0, 0.3, 1.0f}, Case{{"x", -0.2f, 2.0, 1.0}, 2.0, 2.0, 0.0f},
                        Case{{"x", 0.5f, nan, 1.0}, 0.0, 1.0, 0.5f},
                        Case{{"x", std::nullopt, 1.0, INFINITY}, 1.0, 1.0, std::nullopt}}) {
    const auto words = segment_words(std::span<const Segment>(&c.segment, 1));
    ASSERT_EQ(words.size(), 1u);
    EXPECT_DOUBLE_EQ(words[0].start, c.start);
    EXPECT_DOUBLE_EQ(words[0].end, c.end);
    EXPECT_EQ(words[0].confidence, c.confidence);
  }
  const Segment nan_probability{"x", std::numeric_limits<float>::quiet_NaN(), 0.0, 1.0};
  EXPECT_TRUE(std::isnan(*segment_words(std::span<const Segment>(&nan_probability, 1))[0].confidence));
}

}  // namespace
}  // namespace dravenil::intelligence::words
