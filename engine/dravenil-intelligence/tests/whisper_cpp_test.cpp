#include "dravenil-intelligence/whisper/whisper_cpp.h"

#include "tiny_whisper_model.h"

#include <atomic>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <fstream>
#include "temp_folder.h"

namespace dravenil::intelligence::whisper {
namespace {

std::vector<float> noise(std::size_t n) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> d(-0.3f, 0.3f);
  std::vector<float> out(n);
  for (float& v : out) v = d(random);
  return out;
}

class WhisperCppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempFolder;
    model_path_ = dir_->path() / "ggml-tiny.bin";
    testing::write_tiny_whisper_model(model_path_);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static inline testing::TempFolder* dir_ = nullptr;
  static inline std::filesystem::path model_path_;
};

TEST_F(WhisperCppTest, RecognisesTimedWordsWithProgress) {
  auto model = WhisperCpp{}.load(model_path_);
  ASSERT_NE(model, nullptr);
  const auto samples = noise(16000 * 3);
  std::vector<int> progress;
  auto words = model->transcribe(
      engine::DecodeRequest{samples, "en", [&](std::int32_t p) { progress.push_back(p); }, [] { return false; }});
  ASSERT_TRUE(words.has_value()) << words.error().code.value_or(0);
  ASSERT_FALSE(words->empty());
  double last_start = 0.0;
  for (const auto& word : *words) {
    EXPECT_FALSE(word.text.empty());
    EXPECT_LE(word.start, word.end);
    EXPECT_GE(word.start, last_start - 30.0);
    last_start = word.start;
  }
  EXPECT_FALSE(progress.empty());
}

TEST_F(WhisperCppTest, RefusalsBeforeWhisperRuns) {
  auto model = WhisperCpp{}.load(model_path_);
  ASSERT_NE(model, nullptr);
  const auto samples = noise(1600);
  EXPECT_EQ(model->transcribe(engine::DecodeRequest{{}, "en", {}, {}}).error(), engine::DecodeFailed{});
  EXPECT_EQ(model->transcribe(engine::DecodeRequest{samples, "xx", {}, {}}).error(), engine::DecodeFailed{});
}

TEST_F(WhisperCppTest, AbortStopsWithWhisperCode) {
  auto model = WhisperCpp{}.load(model_path_);
  ASSERT_NE(model, nullptr);
  const auto samples = noise(16000 * 2);
  const auto failed = model->transcribe(engine::DecodeRequest{samples, "de", {}, [] { return true; }});
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().code.has_value());
  EXPECT_NE(failed.error().code, 0);
}

TEST_F(WhisperCppTest, UnloadableFilesGiveNothing) {
  std::ofstream(dir_->path() / "junk.bin") << "not a model";
  EXPECT_EQ(WhisperCpp{}.load(dir_->path() / "junk.bin"), nullptr);
  EXPECT_EQ(WhisperCpp{}.load(dir_->path() / "missing.bin"), nullptr);
  EXPECT_EQ(WhisperCpp{}.load(dir_->path() / "bad-\xFF.bin"), nullptr);
}

}  // namespace
}  // namespace dravenil::intelligence::whisper
