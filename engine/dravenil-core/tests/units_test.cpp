#include "dravenil-core/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dravenil::core {
namespace {

TEST(Frames, TextFormAndSaturatingArithmetic) {
  EXPECT_EQ(fmt::format("{}", Frames{48000}), "48000 frames");
  EXPECT_EQ(fmt::format("{}", SampleRate{48000}), "48000 Hz");
  EXPECT_EQ(Frames{3}.saturating_sub(Frames{5}), Frames{0});
  EXPECT_EQ(Frames::max().saturating_add(Frames{1}), Frames::max());
  EXPECT_EQ(Frames{3}.saturating_add(Frames{5}), Frames{8});
}

TEST(Frames, SecondsRoundHalfAwayFromZeroAndNeverGoNegative) {
  struct Case {
    double seconds;
    std::uint32_t rate;
    std::uint64_t frames;
  };
  const Case cases[] = {
      {0.01, 48000, 480},
      {0.5 / 44100.0 * 3.0, 44100, 2},  // 1.5 frames rounds up
      {2.5 / 1000.0, 1000, 3},          // exactly 2.5 frames
      {-0.01, 48000, 0},
      {std::numeric_limits<double>::quiet_NaN(), 48000, 0},
      {1e30, 48000, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(frames_from_seconds(c.seconds, SampleRate{c.rate}), Frames{c.frames}) << c.seconds;
}

TEST(Fade, OddCountsAreRefusedAndCrossfadesRaisedToEven) {
  EXPECT_TRUE(Fade::make(Frames{0}));
  EXPECT_EQ(Fade::make(Frames{240})->frames(), Frames{240});
  auto odd = Fade::make(Frames{1});
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().message(), "fade of 1 frames is odd; fades must be even");

  // 0.005 s at 44100 Hz is 220.5 frames: 221, raised to 222.
  EXPECT_EQ(Fade::from_seconds(0.005, SampleRate{44100}).frames(), Frames{222});
  EXPECT_EQ(Fade::from_seconds(0.015, SampleRate{48000}).frames(), Frames{720});
  EXPECT_EQ(Fade::from_seconds(-1.0, SampleRate{48000}).frames(), Frames{0});

  EXPECT_EQ(json::to_text(*Fade::make(Frames{720})), "720");
  auto read_odd = json::from_text<Fade>("721");
  ASSERT_FALSE(read_odd);
  EXPECT_EQ(read_odd.error().message, "fade of 721 frames is odd; fades must be even");
}

TEST(Confidence, OnlyZeroToOneIsValid) {
  EXPECT_TRUE(Confidence::make(0.0F));
  EXPECT_TRUE(Confidence::make(1.0F));
  EXPECT_FALSE(Confidence::make(std::nextafter(1.0F, 2.0F)));
  EXPECT_FALSE(Confidence::make(-0.001F));
  EXPECT_FALSE(Confidence::make(std::numeric_limits<float>::quiet_NaN()));

  EXPECT_EQ(json::to_text(*Confidence::make(0.9F)), "0.9");
  EXPECT_EQ(json::to_text(*Confidence::make(1.0F)), "1.0");
  EXPECT_EQ(json::from_text<Confidence>("0.9")->value(), 0.9F);
  EXPECT_FALSE(json::from_text<Confidence>("1.5"));
  EXPECT_FALSE(json::from_text<Confidence>("-0.5"));
  EXPECT_FALSE(json::from_text<Confidence>("null"));
}

TEST(SpeakerSlot, ZeroToSeven) {
  EXPECT_EQ(SpeakerSlot::make(7)->value(), 7);
  auto eight = SpeakerSlot::make(8);
  ASSERT_FALSE(eight);
  EXPECT_EQ(eight.error().message(), "speaker slot 8 is not 0\u20267");
  EXPECT_EQ(json::to_text(*SpeakerSlot::make(3)), "3");
  auto read_nine = json::from_text<SpeakerSlot>("9");
  ASSERT_FALSE(read_nine);
  EXPECT_EQ(read_nine.error().message, "speaker slot 9 is not 0\u20267");
}

TEST(SampleRate, JsonIsAThirtyTwoBitNumber) {
  EXPECT_EQ(json::to_text(SampleRate{48000}), "48000");
  EXPECT_EQ(json::from_text<SampleRate>("4294967295"), SampleRate{4294967295U});
  EXPECT_FALSE(json::from_text<SampleRate>("4294967296"));
}

}  // namespace
}  // namespace dravenil::core
