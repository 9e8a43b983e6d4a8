// The guarded whisper job: it reads its guarded input, recognises it with the
// tests' tiny whisper.cpp model and sends one staged transcript, or the end of
// the job, to the caller that started it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/transcription_operations.h"
#include "dravenil-core/group_intent.h"
#include "dravenil-intelligence/engine/speech_model.h"

#include "dravenil-intelligence/job/whisper_job.h"
#include "dravenil-intelligence/models/models.h"
#include "dravenil-intelligence/slot/slot.h"
#include "dravenil-intelligence/whisper/whisper_cpp.h"
#include "guarded_session_fixture.h"
#include "jobs/staged_channel.h"
#include "tiny_whisper_model.h"
#include "transcript/staged_transcript.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using transcript::guard_input::GuardInput;
using transcript::job_table::JobState;
namespace models = intelligence::models;
namespace guard_phase = transcript::job_table::guard;

// A model that answers one fixed word and counts the samples it was given.
class OneWordModel final : public intelligence::engine::LoadedModel {
 public:
  explicit OneWordModel(std::shared_ptr<std::atomic<std::size_t>> heard) : heard_(std::move(heard)) {}
  std::expected<std::vector<core::transcript::words::EngineWord>, intelligence::engine::DecodeFailed> transcribe(
      intelligence::engine::DecodeRequest request) override {
    heard_->store(request.samples.size());
    return std::vector<core::transcript::words::EngineWord>{{"hi", 0.1, 0.3, std::nullopt}};
  }

 private:
  std::shared_ptr<std::atomic<std::size_t>> heard_;
};

class OneWordPreparer final : public intelligence::engine::Preparer {
 public:
  explicit OneWordPreparer(std::shared_ptr<std::atomic<std::size_t>> heard) : heard_(std::move(heard)) {}
  std::unique_ptr<intelligence::engine::LoadedModel> load(const std::filesystem::path&) override {
    return std::make_unique<OneWordModel>(heard_);
  }

 private:
  std::shared_ptr<std::atomic<std::size_t>> heard_;
};

class GuardedWhisperJob : public GuardedSession {
 protected:
  void SetUp() override {
    GuardedSession::SetUp();
    known = models::KnownModel{"tiny", "tiny/1", "model.bin", *core::ModelId::from_hex(std::string(64, 'a'))};
    std::filesystem::create_directories(model_file().parent_path());
  }

  std::filesystem::path model_file() const { return dir / "models" / std::string(64, 'a') / "model.bin"; }

  void open_store(bool with_model, std::shared_ptr<intelligence::engine::Preparer> preparer =
                                       std::make_shared<intelligence::whisper::WhisperCpp>()) {
    if (with_model) intelligence::testing::write_tiny_whisper_model(model_file());
    auto opened = models::Models::open_with(
        dir / "models",
        models::Dependencies{{}, std::move(preparer), std::make_shared<intelligence::slot::lease::MonotonicClock>()});
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    store = *opened;
  }

  intelligence::job::WhisperJobRequest request(const core::JobId& job) const {
    return {"en-US", job, {a, kFrames, static_cast<std::uint32_t>(kGridRate)}};
  }

  core::Result<jobs::StagedReceiver> spawn(const core::JobId& job) {
    auto input = scanned(freeze()).input(core(), job);
    if (!input) return std::unexpected(input.error());
    return session->spawn_guarded_whisper_job(request(job), store->hold(known), std::move(*input));
  }

  models::KnownModel known;
  std::shared_ptr<models::Models> store;
};

TEST_F(GuardedWhisperJob, TheTinyModelStagesTheTrackAndWritesNothing) {
  open_store(true);
  const core::JobId job = register_job(a, core::Engine::whisper);
  auto receiver = spawn(job);
  ASSERT_TRUE(receiver.has_value()) << receiver.error().message();
  auto staged = std::move(*receiver).receive();
  ASSERT_TRUE(staged.has_value()) << staged.error().message();
  EXPECT_EQ(staged->job.job(), job);
  EXPECT_EQ(staged->trimmed.transcript.track_id, a);
  EXPECT_EQ(staged->trimmed.transcript.engine, core::Engine::whisper);
  EXPECT_EQ(staged->trimmed.transcript.model, std::optional<std::string>("tiny/1"));
  for (const core::Word& word : staged->trimmed.transcript.words) EXPECT_LE(word.end, core::Frames{kFrames});
  EXPECT_EQ(core().shared().jobs()->get(job)->guard, guard_phase::staged);
  session->wait_for_jobs();
  // Handed over: the thread's end leaves the job to its group.
  EXPECT_TRUE(state_of(job).is_live());
  EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 0);
  EXPECT_EQ(store->diagnostics().loads, 1U);

  std::move(*staged).abort();
  EXPECT_TRUE(std::holds_alternative<JobState::Cancelled>(state_of(job).value));
}

TEST_F(GuardedWhisperJob, AJobThatFailsBeforeSendingEndsForTheCaller) {
  open_store(false);
  const core::JobId job = register_job(a, core::Engine::whisper);
  auto receiver = spawn(job);
  ASSERT_TRUE(receiver.has_value()) << receiver.error().message();
  auto staged = std::move(*receiver).receive();
  ASSERT_FALSE(staged.has_value());
  EXPECT_EQ(staged.error(), EngineError(EngineError::JobEnded{job}));
  const JobState state = state_of(job);
  ASSERT_TRUE(std::holds_alternative<JobState::Failed>(state.value));
  EXPECT_EQ(std::get<JobState::Failed>(state.value).failure,
            (core::TranscriptionFailure{core::TranscriptionFailureCode::model_missing, std::nullopt}));
}

// A group member's input of half a second: the first 50 frames of track a,
// carrying the group's operation.
class ShortGroupMember : public GuardedWhisperJob {
 protected:
  void SetUp() override {
    GuardedWhisperJob::SetUp();
    open_store(true, std::make_shared<OneWordPreparer>(heard));
    job = register_job(a, core::Engine::whisper);
  }

  std::shared_ptr<const GuardInput> member(const core::GroupState& state) {
    const core::GroupIntent intent{
        {core::OperationKind::run, core::Engine::whisper, *core::Locale::make("en-US"), std::nullopt, false},
        {{a, std::nullopt}, {b, std::nullopt}},
        std::nullopt};
    with_open([&](Open& open_state) {
      auto inserted = db::transcription_operations::insert(open_state.db.conn(), operation, intent, state);
      ASSERT_TRUE(inserted.has_value()) << inserted.error().message;
    });
    auto bound = scanned(freeze()).input(core(), job);
    EXPECT_TRUE(bound.has_value());
    core::transcript::guard::Recognition shortened = bound->recognition();
    shortened.foreign.clear();
    shortened.keeps.clear();
    shortened.keep(core::Frames{0}, core::Frames{50});
    shortened.total = core::Frames{50};
    return std::make_shared<const GuardInput>(std::move(shortened), bound->guard(), job, bound->source(), operation,
                                              core::Engine::whisper);
  }

  core::GroupState stored_state() {
    return with_open([&](Open& state) {
      auto row = db::transcription_operations::read_ordered(state.db.conn(), operation);
      EXPECT_TRUE(row.has_value() && row->has_value());
      return (*row)->state;
    });
  }

  std::shared_ptr<std::atomic<std::size_t>> heard = std::make_shared<std::atomic<std::size_t>>(0);
  core::Uuid operation = core::Uuid::random();
  core::JobId job;
};

TEST_F(ShortGroupMember, IsPaddedToASecondStartsItsGroupAndStagesAtTrackFrames) {
  auto input = member(core::GroupState{core::GroupState::Prepared{}});
  ASSERT_EQ(input->length(), core::Frames{50});
  auto receiver = session->spawn_guarded_whisper_job(request(job), store->hold(known), input);
  ASSERT_TRUE(receiver.has_value()) << receiver.error().message();
  auto staged = std::move(*receiver).receive();
  ASSERT_TRUE(staged.has_value()) << staged.error().message();
  EXPECT_EQ(heard->load(), intelligence::job::kGuardedMinimumSamples);
  EXPECT_EQ(stored_state(), core::GroupState{core::GroupState::Recognizing{}});
  ASSERT_EQ(staged->trimmed.transcript.words.size(), 1U);
  EXPECT_EQ(staged->trimmed.transcript.words[0].start, core::Frames{10});
}

TEST_F(ShortGroupMember, WhoseGroupEndedEndsWithoutRecognising) {
  auto input = member(core::GroupState{core::GroupState::Interrupted{}});
  auto receiver = session->spawn_guarded_whisper_job(request(job), store->hold(known), input);
  ASSERT_TRUE(receiver.has_value()) << receiver.error().message();
  auto staged = std::move(*receiver).receive();
  ASSERT_FALSE(staged.has_value());
  EXPECT_EQ(staged.error(), EngineError(EngineError::JobEnded{job}));
  EXPECT_EQ(heard->load(), 0U);
  // Not its own failure, but a job left live is ended all the same.
  const JobState state = state_of(job);
  ASSERT_TRUE(std::holds_alternative<JobState::Failed>(state.value));
  EXPECT_EQ(std::get<JobState::Failed>(state.value).failure,
            (core::TranscriptionFailure{core::TranscriptionFailureCode::engine_error, std::nullopt}));
}

TEST_F(GuardedWhisperJob, AJobThatIsNotLiveStartsNoThreadAndLeavesTheQueue) {
  open_store(true);
  const core::JobId job = register_job(a, core::Engine::whisper);
  auto input = scanned(freeze()).input(core(), job);
  ASSERT_TRUE(input.has_value());
  ASSERT_TRUE(session->cancel_job(job).has_value());
  auto refused = session->spawn_guarded_whisper_job(request(job), store->hold(known), *input);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EngineError(EngineError::Cancelled{}));
  auto unknown = session->spawn_guarded_whisper_job(request(core::JobId::make()), store->hold(known), *input);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), EngineError(EngineError::UnknownJob{}));
  // No refused job's ticket is left ahead in the slot's queue.
  auto turn = store->slot()->enqueue(intelligence::slot::Purpose::prepare()).wait([] { return true; });
  EXPECT_TRUE(turn.has_value());
}

}  // namespace
}  // namespace dravenil::session::testing
