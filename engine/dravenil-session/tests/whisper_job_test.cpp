// Whisper jobs run through the session: begun with a model, queued on the
// model slot, reading the track through their scope, and storing their words
// as the track's transcript. A scripted model shows what the job does with
// the words and the hooks; the tests' tiny whisper.cpp model runs once end to
// end.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "command_session_fixture.h"
#include "db_fixture.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-intelligence/engine/speech_model.h"
#include "dravenil-intelligence/job/whisper_job.h"
#include "dravenil-intelligence/models/models.h"
#include "dravenil-intelligence/slot/slot.h"
#include "dravenil-intelligence/whisper/whisper_cpp.h"
#include "dravenil-testing/ids.h"
#include "tiny_whisper_model.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::TranscriptState;
using core::transcript::words::EngineWord;
using dravenil::test::request;
namespace models = intelligence::models;
namespace engine = intelligence::engine;

// A model that reports 40 %, optionally waits to be let go, and answers
// fixed words; it records how many samples it was given.
struct Script {
  std::mutex mutex;
  std::condition_variable changed;
  bool hold = false;
  bool holding = false;
  std::size_t samples = 0;
  std::vector<EngineWord> words;
};

class ScriptedModel final : public engine::LoadedModel {
 public:
  explicit ScriptedModel(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  std::expected<std::vector<EngineWord>, engine::DecodeFailed> transcribe(engine::DecodeRequest request) override {
    request.progress(40);
    std::unique_lock lock(script_->mutex);
    script_->samples = request.samples.size();
    script_->holding = true;
    script_->changed.notify_all();
    script_->changed.wait(lock, [&] { return !script_->hold || request.abort(); });
    script_->holding = false;
    if (request.abort()) return std::unexpected(engine::DecodeFailed{-6});
    return script_->words;
  }

 private:
  std::shared_ptr<Script> script_;
};

class ScriptedPreparer final : public engine::Preparer {
 public:
  explicit ScriptedPreparer(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  std::unique_ptr<engine::LoadedModel> load(const std::filesystem::path& file) override {
    if (!std::filesystem::exists(file)) return nullptr;
    return std::make_unique<ScriptedModel>(script_);
  }

 private:
  std::shared_ptr<Script> script_;
};

class WhisperJob : public CommandSession {
 protected:
  // Track "a": 300 frames (3 s) at 100 Hz.
  void SetUp() override {
    CommandSession::SetUp();
    track = add_spoken_track();
    other = add_track("b", speech(300, {{0, 300}}));
    start();
    known = models::KnownModel{"tiny", "tiny/1", "model.bin", *core::ModelId::from_hex(std::string(64, 'a'))};
    std::filesystem::create_directories(dir / "models" / std::string(64, 'a'));
  }

  void open_store(std::shared_ptr<engine::Preparer> preparer) {
    auto opened = models::Models::open_with(
        dir / "models",
        models::Dependencies{{}, std::move(preparer), std::make_shared<intelligence::slot::lease::MonotonicClock>()});
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    store = *opened;
  }

  void scripted() {
    std::ofstream(store_file()) << "scripted";
    open_store(std::make_shared<ScriptedPreparer>(script));
  }

  std::filesystem::path store_file() const { return dir / "models" / std::string(64, 'a') / "model.bin"; }

  transcript::BeginCommand command(std::uint8_t n, std::string locale = "en-US") const {
    return {std::move(locale), request(n), track, core::Engine::whisper, true, true};
  }

  core::Result<transcript::BeginOutcome> begin(std::uint8_t n, std::string locale = "en-US") {
    return session->begin_whisper(command(n, std::move(locale)), store->hold(known));
  }

  core::TranscriptSnapshot row() {
    auto snapshot = session->snapshot();
    EXPECT_TRUE(snapshot.has_value());
    for (const auto& entry : snapshot->transcripts) {
      if (entry.track_id == track) return entry;
    }
    return {};
  }

  void wait_until_recognising() {
    std::unique_lock lock(script->mutex);
    script->changed.wait(lock, [&] { return script->holding; });
  }

  void let_go() {
    std::lock_guard lock(script->mutex);
    script->hold = false;
    script->changed.notify_all();
  }

  core::TrackId track;
  core::TrackId other;
  models::KnownModel known;
  std::shared_ptr<models::Models> store;
  std::shared_ptr<Script> script = std::make_shared<Script>();
};

TEST_F(WhisperJob, StoresTheWordsOnTheTrackWithProgressOnTheWay) {
  script->hold = true;
  // Past the track's 3 s: dropped. Running on past it: cut at 3 s.
  script->words = {{"Hello", 0.1, 0.5, 0.9F}, {"there", 2.5, 9.0, std::nullopt}, {"late", 3.0, 3.5, std::nullopt}};
  scripted();
  auto begun = begin(1);
  ASSERT_TRUE(begun.has_value()) << begun.error().message();
  wait_until_recognising();
  const auto running = row();
  ASSERT_TRUE(std::holds_alternative<TranscriptState::Running>(running.state.value));
  EXPECT_FLOAT_EQ(std::get<TranscriptState::Running>(running.state.value).fraction, 0.4F);
  EXPECT_EQ(running.job, begun->job);
  let_go();
  session->wait_for_jobs();

  EXPECT_EQ(script->samples, 48000U);  // 3 s at 16 kHz
  const auto ready = row();
  EXPECT_TRUE(std::holds_alternative<TranscriptState::Ready>(ready.state.value));
  EXPECT_EQ(ready.job, begun->job);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts WHERE engine = 'whisper' AND model = 'tiny/1'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM words"), 2);
  EXPECT_EQ(count("SELECT MAX(\"end\") FROM words"), 300);
  EXPECT_EQ(store->diagnostics().loads, 1U);
  // The turn was handed on, and with nobody waiting the model was unloaded.
  EXPECT_FALSE(store->slot()->busy());
  EXPECT_FALSE(store->slot()->has_resident());
}

TEST_F(WhisperJob, AJobQueuedBehindAnotherOnTheSameModelLoadsNothing) {
  script->hold = true;
  scripted();
  auto first = begin(1);
  ASSERT_TRUE(first.has_value());
  wait_until_recognising();
  auto command = this->command(2);
  command.track = other;
  auto second = session->begin_whisper(command, store->hold(known));
  ASSERT_TRUE(second.has_value()) << second.error().message();
  let_go();
  session->wait_for_jobs();
  EXPECT_EQ(store->diagnostics().loads, 1U);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts WHERE engine = 'whisper'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stored_jobs"), 2);
}

TEST_F(WhisperJob, ARepeatedBeginStartsNoSecondJob) {
  scripted();
  auto first = begin(1);
  ASSERT_TRUE(first.has_value());
  session->wait_for_jobs();
  auto again = begin(1);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_TRUE(again->repeated);
  EXPECT_EQ(again->job, first->job);
  session->wait_for_jobs();
  EXPECT_EQ(store->diagnostics().loads, 1U);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stored_jobs"), 1);
}

TEST_F(WhisperJob, CancelledWhileWaitingForTheSlotItEndsWithoutLoading) {
  scripted();
  std::optional<intelligence::slot::Turn> held(store->slot()->acquire(intelligence::slot::Purpose::prepare()));
  auto begun = begin(1);
  ASSERT_TRUE(begun.has_value());
  ASSERT_TRUE(session->cancel_job(begun->job).has_value());
  session->wait_for_jobs();
  held.reset();
  EXPECT_TRUE(std::holds_alternative<TranscriptState::Cancelled>(row().state.value));
  EXPECT_EQ(store->diagnostics().loads, 0U);
}

TEST_F(WhisperJob, CancelledWhileRecognisingItStoresNothing) {
  script->hold = true;
  scripted();
  auto begun = begin(1);
  ASSERT_TRUE(begun.has_value());
  wait_until_recognising();
  ASSERT_TRUE(session->cancel_job(begun->job).has_value());
  {
    // The abort hook sees the cancelled flag on the next poll.
    std::lock_guard lock(script->mutex);
    script->changed.notify_all();
  }
  session->wait_for_jobs();
  EXPECT_TRUE(std::holds_alternative<TranscriptState::Cancelled>(row().state.value));
  EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 0);
  EXPECT_FALSE(store->slot()->busy());
}

TEST_F(WhisperJob, FailuresAreRecordedWithTheirCode) {
  struct Case {
    const char* name;
    std::string locale;
    bool model_file;
    core::TranscriptionFailureCode code;
  };
  const Case cases[] = {
      {"a language whisper does not know", "xx-XX", true, core::TranscriptionFailureCode::engine_error},
      {"a model file that is missing", "en-US", false, core::TranscriptionFailureCode::model_missing},
  };
  std::uint8_t n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.reset();
    std::filesystem::remove(store_file());
    if (c.model_file) std::ofstream(store_file()) << "scripted";
    open_store(std::make_shared<ScriptedPreparer>(script));
    auto begun = begin(n++, c.locale);
    ASSERT_TRUE(begun.has_value()) << begun.error().message();
    session->wait_for_jobs();
    const auto shown = row();
    ASSERT_TRUE(std::holds_alternative<TranscriptState::Failed>(shown.state.value));
    EXPECT_EQ(std::get<TranscriptState::Failed>(shown.state.value).failure,
              (core::TranscriptionFailure{c.code, std::nullopt}));
  }
}

TEST_F(WhisperJob, AJobThatIsNotLiveStartsNoThreadAndLeavesTheQueue) {
  scripted();
  const intelligence::job::TrackFacts facts{track, 300, 100};
  EXPECT_EQ(session->spawn_whisper_job({"en-US", core::JobId::make(), facts}, store->hold(known)).error(),
            EngineError(EngineError::UnknownJob{}));
  transcript::BeginCommand plain = command(1);
  auto begun = session->begin(plain);
  ASSERT_TRUE(begun.has_value()) << begun.error().message();
  ASSERT_TRUE(session->cancel_job(begun->job).has_value());
  EXPECT_EQ(session->spawn_whisper_job({"en-US", begun->job, facts}, store->hold(known)).error(),
            EngineError(EngineError::Cancelled{}));
  ASSERT_TRUE(session->close().has_value());
  EXPECT_EQ(session->spawn_whisper_job({"en-US", begun->job, facts}, store->hold(known)).error(),
            EngineError(EngineError::UnknownSession{}));
  // No refused job's ticket is left ahead in the slot's queue.
  auto turn = store->slot()->enqueue(intelligence::slot::Purpose::prepare()).wait([] { return true; });
  EXPECT_TRUE(turn.has_value());
}

TEST_F(WhisperJob, TheTinyWhisperModelTranscribesTheTrackEndToEnd) {
  intelligence::testing::write_tiny_whisper_model(store_file());
  open_store(std::make_shared<intelligence::whisper::WhisperCpp>());
  auto begun = begin(1);
  ASSERT_TRUE(begun.has_value()) << begun.error().message();
  session->wait_for_jobs();
  const auto shown = row();
  ASSERT_TRUE(std::holds_alternative<TranscriptState::Ready>(shown.state.value))
      << (std::holds_alternative<TranscriptState::Failed>(shown.state.value) ? "failed" : "not ready");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts WHERE engine = 'whisper' AND model = 'tiny/1'"), 1);
  EXPECT_EQ(store->diagnostics().loads, 1U);
}

}  // namespace
}  // namespace dravenil::session::testing
