#include "dravenil-core/quality.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dravenil::core {
namespace {

TEST(Quality, ParsesOnlyTheExactStoredNames) {
  const std::string names[] = {"wav_int16", "wav_int24", "wav_float32", "flac24",       "aac_mono96",
                               "aac128",    "aac160",    "mp3_mono96",  "mp3_joint128", "mp3_joint192"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    auto quality = parse_quality(names[i]);
    ASSERT_TRUE(quality) << names[i];
    EXPECT_EQ(static_cast<std::size_t>(*quality), i);
    EXPECT_EQ(to_name(*quality), names[i]);
  }
  EXPECT_EQ(parse_quality("mp3_joint128"), Quality::mp3_joint128);
  for (const char* bad : {"MP3_JOINT128", "mp3_joint12", "", " mp3_joint128", "mp3_joint128 ", "mp3_joint128\n", "aac"})
    EXPECT_EQ(parse_quality(bad), std::nullopt) << '"' << bad << '"';
}

}  // namespace
}  // namespace dravenil::core
