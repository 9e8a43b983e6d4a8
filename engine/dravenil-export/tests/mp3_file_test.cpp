#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dravenil-export/mp3/file.h"

namespace dravenil::exporting::mp3 {
namespace {

class Mp3FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("mp3-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(Mp3FileTest, AnUnfinishedFileRemovesItsTemporaryOutput) {
  const auto temporary = dir / "episode.mp3.partial";
  {
    Mp3File file((dir / "episode.mp3").string(), temporary.string());
    file.writer().emplace(temporary, std::ios::binary);
    *file.writer() << "half a frame";
    ASSERT_TRUE(std::filesystem::exists(temporary));
  }
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST_F(Mp3FileTest, ARecordWithoutATemporaryPathRemovesNothing) {
  const auto final_path = dir / "episode.mp3";
  std::ofstream(final_path) << "done";
  { Mp3File file(final_path.string(), ""); }
  {
    // Renamed into place: the temporary path was cleared.
    Mp3File file(final_path.string(), final_path.string());
    file.clear_temporary();
  }
  EXPECT_TRUE(std::filesystem::exists(final_path));
}

}  // namespace
}  // namespace dravenil::exporting::mp3
