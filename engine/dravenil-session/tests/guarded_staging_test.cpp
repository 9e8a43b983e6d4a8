// Staging guarded recognition results: the system recogniser's words and a
// whisper job's words become staged transcripts at track frames, marked
// staged in the job table and written nowhere; a staged transcript that is
// aborted or let go cancels its job.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "guarded_session_fixture.h"
#include "jobs/staged_channel.h"
#include "transcript/staged_transcript.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::transcript::words::EngineWord;
using transcript::guard_input::GuardInput;
using transcript::job_table::JobState;
using transcript::store::StagedTranscript;
namespace guard_phase = transcript::job_table::guard;

class GuardedStaging : public GuardedSession {
 protected:
  // A guarded job on `track` bound to its input.
  GuardInput bound(const core::JobId& job) {
    auto input = scanned(freeze()).input(core(), job);
    EXPECT_TRUE(input.has_value()) << input.error().message();
    return std::move(*input);
  }

  std::uint8_t phase_of(const core::JobId& job) { return core().shared().jobs()->get(job)->guard; }
};

TEST_F(GuardedStaging, AppleWordsAreStagedAtTrackFramesAndWrittenNowhere) {
  const core::JobId job = register_job(a);
  const GuardInput input = bound(job);
  const std::vector<EngineWord> words{{"one", 0.5, 1.0, 0.9F}, {"two", 1.5, 2.0, std::nullopt}};

  auto staged = session->stage_guarded_apple(input, job, "system", words);
  ASSERT_TRUE(staged.has_value()) << staged.error().message();
  const auto& transcript = staged->trimmed.transcript;
  EXPECT_EQ(transcript.track_id, a);
  EXPECT_EQ(transcript.engine, core::Engine::apple);
  EXPECT_EQ(transcript.model, std::optional<std::string>("system"));
  ASSERT_EQ(transcript.words.size(), 2U);
  EXPECT_EQ(transcript.words[0].text, "one");
  EXPECT_EQ(transcript.words[1].start, core::Frames{150});
  EXPECT_EQ(staged->job.job(), job);
  EXPECT_EQ(staged->job.guard(), input.guard());
  EXPECT_EQ(phase_of(job), guard_phase::staged);
  EXPECT_TRUE(state_of(job).is_live());
  EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM words"), 0);
}

TEST_F(GuardedStaging, AppleStagingRefusesWhatItDoesNotServe) {
  const std::vector<EngineWord> words{{"one", 0.5, 1.0, std::nullopt}};
  const core::JobId apple = register_job(a);
  const core::JobId whisper = register_job(b, core::Engine::whisper);
  const GuardInput apple_input = bound(apple);
  const GuardInput whisper_input = bound(whisper);
  const core::JobId unbound = register_job(b);
  const GuardInput unbound_input(apple_input.recognition(), apple_input.guard(), unbound, 1, std::nullopt,
                                 core::Engine::apple);
  const core::JobId cancelled = register_job(b);
  const GuardInput cancelled_input(apple_input.recognition(), apple_input.guard(), cancelled, 1, std::nullopt,
                                   core::Engine::apple);
  ASSERT_TRUE(session->cancel_job(cancelled).has_value());

  struct Case {
    const char* name;
    const GuardInput* input;
    core::JobId job;
    std::vector<EngineWord> words;
    EngineError error;
  };
  const Case cases[] = {
      {"another job than the input's", &apple_input, whisper, words, EngineError::UnknownJob{}},
      {"a whisper job", &whisper_input, whisper, words, EngineError::UnknownJob{}},
      {"a job never bound to an input", &unbound_input, unbound, words, EngineError::InvalidRange{}},
      {"a cancelled job", &cancelled_input, cancelled, words, EngineError::Cancelled{}},
      {"a word past the track",
       &apple_input,
       apple,
       {{"late", 13.0, 14.0, std::nullopt}},
       EngineError::InvalidWordList{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto staged = session->stage_guarded_apple(*c.input, c.job, std::nullopt, c.words);
    ASSERT_FALSE(staged.has_value());
    EXPECT_EQ(staged.error().tag(), c.error.tag()) << staged.error().message();
  }
  // None of the refusals staged the job or ended it.
  EXPECT_EQ(phase_of(apple), guard_phase::bound);
  EXPECT_TRUE(state_of(apple).is_live());

  // A job stages once: the second result is refused while the first is held.
  auto first = session->stage_guarded_apple(apple_input, apple, std::nullopt, words);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  auto again = session->stage_guarded_apple(apple_input, apple, std::nullopt, words);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), EngineError(EngineError::InvalidRange{}));
}

TEST_F(GuardedStaging, AStagedTranscriptLetGoCancelsItsJobOnlyWhileLive) {
  const std::vector<EngineWord> words{{"one", 0.5, 1.0, std::nullopt}};
  const core::JobId aborted = register_job(a);
  const core::JobId released = register_job(b);
  const core::JobId committed = register_job(a);
  const auto guard = freeze();
  const auto scan = scanned(guard);

  auto first = session->stage_guarded_apple(*scan.input(core(), aborted), aborted, std::nullopt, words);
  auto second = session->stage_guarded_apple(*scan.input(core(), released), released, std::nullopt, words);
  auto third = session->stage_guarded_apple(*scan.input(core(), committed), committed, std::nullopt, words);
  ASSERT_TRUE(first.has_value() && second.has_value() && third.has_value());

  std::move(*first).abort();
  EXPECT_TRUE(std::holds_alternative<JobState::Cancelled>(state_of(aborted).value));
  { const StagedTranscript dropped = std::move(*second); }
  EXPECT_TRUE(std::holds_alternative<JobState::Cancelled>(state_of(released).value));
  // Its group committed it: letting it go afterwards changes nothing.
  core().shared().jobs()->end_ready(committed, third->trimmed.transcript.id);
  { const StagedTranscript dropped = std::move(*third); }
  EXPECT_TRUE(std::holds_alternative<JobState::Ready>(state_of(committed).value));
}

TEST_F(GuardedStaging, AProbeIsNeverInstalled) {
  const core::JobId job = register_job(a);
  auto staged = session->stage_guarded_apple(bound(job), job, std::nullopt, {});
  ASSERT_TRUE(staged.has_value()) << staged.error().message();
  auto installed = session->install_staged_probe(std::move(*staged));
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), EngineError(EngineError::InvalidRange{}));
  EXPECT_TRUE(std::holds_alternative<JobState::Cancelled>(state_of(job).value));
  EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 0);
}

TEST_F(GuardedStaging, WhisperWordsGoBackToTheTrackFramesTheyWereCutFrom) {
  const core::JobId job = register_job(a, core::Engine::whisper);
  const GuardInput input = bound(job);
  const auto& keeps = input.recognition().keeps;
  // The foreign turn is cut out: the second piece begins later on the track
  // than in the recogniser's input.
  ASSERT_GE(keeps.size(), 2U);
  ASSERT_LT(keeps[1].position, keeps[1].start);
  const double rate = kGridRate;
  const auto seconds = [&](core::Frames at) { return static_cast<double>(at.value) / rate; };
  const double later = seconds(keeps[1].position) + 0.05;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<EngineWord> words{
      {"first", 0.1, 0.3, std::nullopt},           {"echo", 0.4, 0.6, std::nullopt},
      {"unplaced", nan, 0.9, std::nullopt},        {"negative", -0.2, 0.9, std::nullopt},
      {"later", later, later + 0.1, std::nullopt},
  };
  const std::vector<bool> echoes{false, true};

  auto staged = core().stage_guarded(input, core::Engine::whisper, "tiny/1", words, echoes);
  ASSERT_TRUE(staged.has_value()) << staged.error().message();
  const auto& stored = staged->trimmed.transcript.words;
  ASSERT_EQ(stored.size(), 2U);
  EXPECT_EQ(stored[0].text, "first");
  EXPECT_EQ(stored[0].start, core::Frames{10});
  EXPECT_EQ(stored[1].text, "later");
  EXPECT_EQ(stored[1].start, core::Frames{keeps[1].start.value + 5});
  EXPECT_EQ(phase_of(job), guard_phase::staged);

  // Staged as whisper, the same input's job refuses the system recogniser.
  const core::JobId other = register_job(b, core::Engine::whisper);
  auto wrong = core().stage_guarded(bound(other), core::Engine::apple, std::nullopt, words, {});
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error(), EngineError(EngineError::UnknownJob{}));
}

TEST_F(GuardedStaging, TheChannelCarriesOneResultOrTheJobsEnd) {
  const core::JobId job = register_job(a);
  {
    // The sender let go without a value: the job has ended.
    auto [sender, receiver] = jobs::make_staged_channel(job);
    { const jobs::StagedSender gone = std::move(sender); }
    auto received = std::move(receiver).receive();
    ASSERT_FALSE(received.has_value());
    EXPECT_EQ(received.error(), EngineError(EngineError::JobEnded{job}));
  }
  auto staged = session->stage_guarded_apple(bound(job), job, std::nullopt, {});
  ASSERT_TRUE(staged.has_value());
  {
    auto [sender, receiver] = jobs::make_staged_channel(job);
    EXPECT_TRUE(std::move(sender).send(std::move(*staged)));
    auto received = std::move(receiver).receive();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->job.job(), job);
    EXPECT_TRUE(state_of(job).is_live());
  }
  EXPECT_TRUE(std::holds_alternative<JobState::Cancelled>(state_of(job).value));
}

TEST_F(GuardedStaging, AResultNobodyReceivesCancelsItsJob) {
  const core::JobId job = register_job(a);
  auto staged = session->stage_guarded_apple(bound(job), job, std::nullopt, {});
  ASSERT_TRUE(staged.has_value());
  auto [sender, receiver] = jobs::make_staged_channel(job);
  { const jobs::StagedReceiver gone = std::move(receiver); }
  EXPECT_FALSE(std::move(sender).send(std::move(*staged)));
  EXPECT_TRUE(std::holds_alternative<JobState::Cancelled>(state_of(job).value));
}

}  // namespace
}  // namespace dravenil::session::testing
