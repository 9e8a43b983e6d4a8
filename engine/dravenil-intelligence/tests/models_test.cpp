#include "dravenil-intelligence/models/models.h"

#include "dravenil-intelligence/engine/speech_model.h"
#include "temp_folder.h"

#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace dravenil::intelligence::models {
namespace {

using core::EngineError;
using core::ModelInvalidCode;
namespace fs = std::filesystem;

class NoModel final : public engine::LoadedModel {
 public:
  std::expected<std::vector<core::transcript::words::EngineWord>, engine::DecodeFailed> transcribe(
      engine::DecodeRequest) override {
    return {};
  }
};

// Loads any file that exists and holds "good".
class FakePreparer final : public engine::Preparer {
 public:
  std::unique_ptr<engine::LoadedModel> load(const fs::path& file) override {
    ++loads;
    std::string content;
    std::ifstream(file) >> content;
    return content == "good" ? std::make_unique<NoModel>() : nullptr;
  }
  std::atomic<int> loads{0};
};

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

class ModelsTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  fs::path root_ = folder_ / "models";
  KnownModel known_{"Tiny", "tiny/1", "model.bin", core::ModelId(core::ModelId::Bytes{7})};
  std::shared_ptr<FakePreparer> preparer_ = std::make_shared<FakePreparer>();

  std::shared_ptr<Models> open() {
    auto store =
        Models::open_with(root_, Dependencies{{known_}, preparer_, std::make_shared<slot::lease::MonotonicClock>()});
    EXPECT_TRUE(store.has_value());
    return store.value_or(nullptr);
  }
  fs::path dir() const { return root_ / known_.id.to_string(); }

  ModelState::Kind state_of(Models& store) {
    auto entry = store.entry_of(known_.id);
    EXPECT_TRUE(entry && *entry);
    return entry && *entry ? (*entry)->state.kind : ModelState::Kind::importing;
  }
};

TEST_F(ModelsTest, OpenSweepsStagingEntriesOnly) {
  fs::create_directories(root_ / ".tmp-abc" / "inner");
  write_file(root_ / ".tmp-file", "x");
  fs::create_directories(root_ / "delete-123");
  fs::create_directories(root_ / ".tmpx");
  ASSERT_NE(open(), nullptr);
  EXPECT_FALSE(fs::exists(root_ / ".tmp-abc"));
  EXPECT_FALSE(fs::exists(root_ / ".tmp-file"));
  EXPECT_TRUE(fs::exists(root_ / "delete-123"));
  EXPECT_TRUE(fs::exists(root_ / ".tmpx"));
}

TEST_F(ModelsTest, MarkersAtOpen) {
  write_file(dir() / "model.bin", "good");
  write_file(dir() / ".preparing", "");
  write_file(dir() / ".prepared", "");
  auto store = open();
  EXPECT_FALSE(fs::exists(dir() / ".preparing"));
  EXPECT_EQ(state_of(*store), ModelState::Kind::ready);
  EXPECT_EQ((*store->entry_of(known_.id))->bytes, 4u);

  // Cut short during the trial load: failed, folder gone.
  fs::remove(dir() / ".prepared");
  write_file(dir() / ".preparing", "");
  store = open();
  EXPECT_FALSE(fs::exists(dir()));
  auto listed = store->list();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().state.kind, ModelState::Kind::failed);
  EXPECT_EQ(listed->front().state.code, ModelInvalidCode::compile_failed);
  EXPECT_EQ(listed->front().bytes, 0u);
}

TEST_F(ModelsTest, UnpreparedModelIsPreparedInTheBackground) {
  write_file(dir() / "model.bin", "good");
  auto store = open();
  for (int i = 0; i < 500 && !fs::exists(dir() / ".prepared"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (int i = 0; i < 500 && fs::exists(dir() / ".preparing"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(state_of(*store), ModelState::Kind::ready);
  EXPECT_EQ(store->diagnostics().loads, 1u);
}

TEST_F(ModelsTest, FailedPreparationRemovesTheFolder) {
  write_file(dir() / "model.bin", "bad");
  write_file(dir() / ".prepared", "");  // keeps the open from preparing it
  auto store = open();
  fs::remove(dir() / ".prepared");
  auto use = store->hold(known_);
  EXPECT_EQ(store->prepare(use).error(), EngineError(EngineError::ModelInvalid{ModelInvalidCode::compile_failed}));
  EXPECT_FALSE(fs::exists(dir()));
  EXPECT_EQ(state_of(*store), ModelState::Kind::failed);
}

TEST_F(ModelsTest, JobsUseOnlyReadyKnownModels) {
  auto store = open();
  const core::ModelId unknown(core::ModelId::Bytes{9});
  EXPECT_EQ(store->use_for_job(unknown).error(), EngineError(EngineError::UnknownModel{unknown}));
  const EngineError not_ready =
      EngineError::EngineUnavailable{core::Engine::whisper, core::EngineUnavailableCode::model_not_ready};
  EXPECT_EQ(store->use_for_job(known_.id).error(), not_ready);
  write_file(dir() / "model.bin", "good");
  EXPECT_EQ(store->use_for_job(known_.id).error(), not_ready);  // preparing
  write_file(dir() / ".prepared", "");
  auto use = store->use_for_job(known_.id);
  ASSERT_TRUE(use);
  EXPECT_EQ(use->model(), known_);
  EXPECT_EQ(store->model_dir(known_.id), dir());
}

TEST_F(ModelsTest, OpenForTheProcessKeepsOneRoot) {
  auto first = Models::open(root_);
  ASSERT_TRUE(first);
  auto again = Models::open(fs::path(root_.string() + "//./"));
  ASSERT_TRUE(again);
  EXPECT_EQ(*first, *again);
  auto other = Models::open(folder_ / "other");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), EngineError(EngineError::IoError{(folder_ / "other").string(),
                                                            "the models handle is already open with another root"}));
}

}  // namespace
}  // namespace dravenil::intelligence::models
