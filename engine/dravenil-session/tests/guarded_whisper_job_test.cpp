// The guarded whisper job: it reads its guarded input, recognises it with the
// tests' tiny whisper.cpp model and sends one staged transcript, or the end of
// the job, to the caller that started it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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
using transcript::job_table::JobState;
namespace models = intelligence::models;
namespace guard_phase = transcript::job_table::guard;

class GuardedWhisperJob : public GuardedSession {
 protected:
  void SetUp() override {
    GuardedSession::SetUp();
    known = models::KnownModel{"tiny", "tiny/1", "model.bin", *core::ModelId::from_hex(std::string(64, 'a'))};
    std::filesystem::create_directories(model_file().parent_path());
  }

  std::filesystem::path model_file() const { return dir / "models" / std::string(64, 'a') / "model.bin"; }

  void open_store(bool with_model) {
    if (with_model) intelligence::testing::write_tiny_whisper_model(model_file());
    auto opened = models::Models::open_with(
        dir / "models", models::Dependencies{{},
                                             std::make_shared<intelligence::whisper::WhisperCpp>(),
                                             std::make_shared<intelligence::slot::lease::MonotonicClock>()});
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
