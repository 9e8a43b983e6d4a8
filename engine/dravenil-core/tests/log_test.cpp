#include "dravenil-core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core::log {
namespace {

TEST(Log, DefaultSinkWritesInfoAndAboveToStandardError) {
  ::testing::internal::CaptureStderr();
  write(Level::debug, "app.dravenil.test", "unit", "not shown");
  write(Level::info, "app.dravenil.test", "unit", "shown");
  write(Level::fault, "app.dravenil.test", "unit", "broken");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "app.dravenil.test [unit] info: shown\napp.dravenil.test [unit] fault: broken\n");
}

TEST(Log, AnInstalledSinkGetsEveryLineUntilItIsReplaced) {
  struct Seen {
    Level level;
    std::string subsystem, category, text;
  };
  std::vector<Seen> seen;
  const Sink before = set_sink([&](const Line& line) {
    seen.push_back({line.level, std::string(line.subsystem), std::string(line.category), std::string(line.text)});
  });
  EXPECT_FALSE(before);  // the default

  ::testing::internal::CaptureStderr();
  write(Level::debug, "app.dravenil.media", "ffmpeg", "detail");
  write(Level::error, "app.dravenil.media", "ffmpeg", "failure");
  const Sink mine = set_sink(before);
  write(Level::debug, "app.dravenil.media", "ffmpeg", "after");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  EXPECT_TRUE(mine);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].level, Level::debug);
  EXPECT_EQ(seen[0].subsystem, "app.dravenil.media");
  EXPECT_EQ(seen[0].category, "ffmpeg");
  EXPECT_EQ(seen[0].text, "detail");
  EXPECT_EQ(seen[1].level, Level::error);
  EXPECT_EQ(seen[1].text, "failure");
}

}  // namespace
}  // namespace dravenil::core::log
