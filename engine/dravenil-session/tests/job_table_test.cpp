#include "transcript/job_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "dravenil-audio/build_control.h"
#include "job_fixture.h"

namespace dravenil::session::transcript::job_table {
namespace {

using core::EngineError;

const core::TrackId kHost = *core::TrackId::parse("a0000000-0000-4000-8000-000000000001");
const core::TrackId kGuest = *core::TrackId::parse("a0000000-0000-4000-8000-000000000002");
const core::JobId kJob = *core::JobId::parse("b0000000-0000-4000-8000-000000000001");
const core::JobId kOther = *core::JobId::parse("b0000000-0000-4000-8000-000000000002");
const core::TranscriptId kTranscript = *core::TranscriptId::parse("c0000000-0000-4000-8000-000000000001");

const JobState kReadFailed{JobState::Failed{{core::TranscriptionFailureCode::read_failed, std::nullopt}}};
const JobState kEngineFailed{JobState::Failed{{core::TranscriptionFailureCode::engine_error, 7}}};

std::string describe(const core::Result<void>& result) { return result ? "ok" : result.error().message(); }

// The states a job can be found in, and an id never registered.
enum class Start { registered, running, ready, failed, cancelled, unknown };

class JobTableTest : public ::testing::Test {
 protected:
  NewJob new_job(const core::JobId& id, const core::TrackId& track, core::Engine engine = core::Engine::apple) {
    return NewJob{"en-GB", testing::silent_cache(dir, track), id, track, 16, engine};
  }

  // One job, kJob on kHost, brought into `start`.
  void bring(Start start) {
    if (start == Start::unknown) return;
    table.register_with(new_job(kJob, kHost), guard::ordinary);
    switch (start) {
      case Start::running:
        ASSERT_TRUE(table.progress(kJob, 0.3F));
        break;
      case Start::ready:
        table.end_ready(kJob, kTranscript);
        table.published_ready(kJob);
        break;
      case Start::failed:
        ASSERT_TRUE(table.fail(kJob, kReadFailed, false));
        break;
      case Start::cancelled:
        ASSERT_TRUE(table.cancel(kJob));
        break;
      default:
        break;
    }
  }

  std::optional<JobState> state() const {
    const Job* job = table.get(kJob);
    return job ? std::optional(job->state) : std::nullopt;
  }

  testing::TempDir dir;
  JobTable table;
};

// Every operation that names a job, from every state it can be found in: its
// answer and the state the job is left in.
struct Case {
  std::string name;
  Start start;
  std::function<core::Result<void>(JobTable&)> op;
  std::optional<EngineError> error;
  std::optional<JobState> after;
};

const JobState kRegistered{JobState::Registered{}};
const JobState kRunning0{JobState::Running{0.0F}};
const JobState kRunning3{JobState::Running{0.3F}};
const JobState kRunning5{JobState::Running{0.5F}};
const JobState kReady{JobState::Ready{kTranscript}};
const JobState kCancelled{JobState::Cancelled{}};

core::Result<void> live_start(JobTable& t) {
  auto live = t.live(kJob, true);
  if (!live) return std::unexpected(live.error());
  return {};
}
core::Result<void> mark_running(JobTable& t) { return t.mark_running(kJob); }
core::Result<void> progress_half(JobTable& t) { return t.progress(kJob, 0.5F); }
core::Result<void> fail_engine(JobTable& t) { return t.fail(kJob, kEngineFailed, false); }
core::Result<void> cancel(JobTable& t) { return t.cancel(kJob); }
core::Result<void> bind_guard(JobTable& t) { return t.bind_guard(kJob); }
core::Result<void> mark_staged(JobTable& t) { return t.mark_staged(kJob); }

const EngineError kEnded = EngineError::JobEnded{kJob};
const EngineError kUnknown = EngineError::UnknownJob{};
const EngineError kCancelledError = EngineError::Cancelled{};
const EngineError kInvalid = EngineError::InvalidRange{};

TEST_F(JobTableTest, EveryOperationFromEveryState) {
  const std::vector<Case> cases = {
      {"live starts a registered job", Start::registered, live_start, std::nullopt, kRunning0},
      {"live keeps a running job's progress", Start::running, live_start, std::nullopt, kRunning3},
      {"live of a ready job", Start::ready, live_start, kEnded, kReady},
      {"live of a failed job", Start::failed, live_start, kEnded, kReadFailed},
      {"live of a cancelled job", Start::cancelled, live_start, kCancelledError, kCancelled},
      {"live of an unknown job", Start::unknown, live_start, kUnknown, std::nullopt},
      {"mark_running of a registered job", Start::registered, mark_running, std::nullopt, kRunning0},
      {"mark_running keeps the progress", Start::running, mark_running, std::nullopt, kRunning3},
      {"mark_running of a ready job", Start::ready, mark_running, kEnded, kReady},
      {"mark_running of a failed job", Start::failed, mark_running, kEnded, kReadFailed},
      {"mark_running of a cancelled job", Start::cancelled, mark_running, kCancelledError, kCancelled},
      {"mark_running of an unknown job", Start::unknown, mark_running, kUnknown, std::nullopt},
      {"progress of a registered job", Start::registered, progress_half, std::nullopt, kRunning5},
      {"progress of a running job", Start::running, progress_half, std::nullopt, kRunning5},
      {"progress of a ready job", Start::ready, progress_half, kEnded, kReady},
      {"progress of a failed job", Start::failed, progress_half, kEnded, kReadFailed},
      {"progress of a cancelled job", Start::cancelled, progress_half, kCancelledError, kCancelled},
      {"progress of an unknown job", Start::unknown, progress_half, kUnknown, std::nullopt},
      {"fail of a registered job", Start::registered, fail_engine, std::nullopt, kEngineFailed},
      {"fail of a running job", Start::running, fail_engine, std::nullopt, kEngineFailed},
      {"fail of a ready job changes nothing", Start::ready, fail_engine, std::nullopt, kReady},
      {"the first failure wins", Start::failed, fail_engine, std::nullopt, kReadFailed},
      {"fail of a cancelled job", Start::cancelled, fail_engine, kCancelledError, kCancelled},
      {"fail of an unknown job", Start::unknown, fail_engine, kUnknown, std::nullopt},
      {"cancel of a registered job", Start::registered, cancel, std::nullopt, kCancelled},
      {"cancel of a running job", Start::running, cancel, std::nullopt, kCancelled},
      {"cancel of a ready job changes nothing", Start::ready, cancel, std::nullopt, kReady},
      {"cancel of a failed job changes nothing", Start::failed, cancel, std::nullopt, kReadFailed},
      {"cancel of a cancelled job", Start::cancelled, cancel, std::nullopt, kCancelled},
      {"cancel of an unknown job", Start::unknown, cancel, kUnknown, std::nullopt},
      {"bind_guard of an ordinary job", Start::registered, bind_guard, std::nullopt, kRegistered},
      {"bind_guard of a ready job", Start::ready, bind_guard, kEnded, kReady},
      {"bind_guard of a cancelled job", Start::cancelled, bind_guard, kCancelledError, kCancelled},
      {"mark_staged of an unbound job", Start::running, mark_staged, kInvalid, kRunning3},
      {"mark_staged of a failed job", Start::failed, mark_staged, kEnded, kReadFailed},
      {"mark_staged of an unknown job", Start::unknown, mark_staged, kUnknown, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table = JobTable{};
    bring(c.start);
    const auto answer = c.op(table);
    if (c.error) {
      ASSERT_FALSE(answer.has_value());
      EXPECT_EQ(answer.error(), *c.error) << answer.error().message();
    } else {
      EXPECT_TRUE(answer.has_value()) << describe(answer);
    }
    EXPECT_EQ(state(), c.after);
  }
}

TEST_F(JobTableTest, ProgressOnlyRisesWithinZeroToOne) {
  table.register_with(new_job(kJob, kHost), guard::ordinary);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float reported;
    float shown;
  } steps[] = {{-0.5F, 0.0F}, {0.4F, 0.4F}, {0.2F, 0.4F}, {nan, 0.4F}, {-inf, 0.4F}, {7.0F, 1.0F}, {nan, 1.0F}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.reported);
    ASSERT_TRUE(table.progress(kJob, step.reported));
    EXPECT_EQ(state(), (JobState{JobState::Running{step.shown}}));
  }
}

TEST_F(JobTableTest, LiveHandsOutTheJobsDataAndItsReader) {
  table.register_with(new_job(kJob, kHost, core::Engine::whisper), guard::ordinary);
  auto live = table.live(kJob, false);
  ASSERT_TRUE(live.has_value()) << live.error().message();
  EXPECT_EQ(live->locale, "en-GB");
  EXPECT_EQ(live->track, kHost);
  EXPECT_EQ(live->frames, 16u);
  EXPECT_EQ(live->engine, core::Engine::whisper);
  EXPECT_EQ(live->cache, table.get(kJob)->cache);
  // Without start the job stays registered.
  EXPECT_EQ(state(), kRegistered);
}

TEST_F(JobTableTest, ALiveJobWithoutAReaderCountsAsCancelled) {
  table.register_with(NewJob{"en", nullptr, kJob, kHost, 16, core::Engine::apple}, guard::ordinary);
  auto live = table.live(kJob, true);
  ASSERT_FALSE(live.has_value());
  EXPECT_EQ(live.error(), kCancelledError);
}

TEST_F(JobTableTest, EndingAJobReleasesItsReaderAndStopsItsWorkerUnlessReady) {
  const struct {
    std::string name;
    std::function<void(JobTable&)> end;
    bool worker_stopped;
  } cases[] = {
      {"failed", [](JobTable& t) { ASSERT_TRUE(t.fail(kJob, kEngineFailed, false)); }, true},
      {"cancelled", [](JobTable& t) { ASSERT_TRUE(t.cancel(kJob)); }, true},
      {"failed with its track", [](JobTable& t) { t.fail_track(kHost, kReadFailed); }, true},
      {"ended ready", [](JobTable& t) { t.end_ready(kJob, kTranscript); }, false},
      {"failed as ready", [](JobTable& t) { ASSERT_TRUE(t.fail(kJob, kReady, false)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    table = JobTable{};
    table.register_with(new_job(kJob, kHost), guard::ordinary);
    std::weak_ptr<const audio::TrackCache> reader = table.get(kJob)->cache;
    const auto control = table.get(kJob)->control;
    c.end(table);
    EXPECT_EQ(table.get(kJob)->cache, nullptr);
    EXPECT_TRUE(reader.expired());
    EXPECT_EQ(control->is_cancelled(), c.worker_stopped);
  }
}

TEST_F(JobTableTest, ThePlatformMayNotEndAWhisperJob) {
  table.register_with(new_job(kJob, kHost, core::Engine::whisper), guard::ordinary);
  ASSERT_TRUE(table.progress(kJob, 0.3F));
  auto platform = table.fail(kJob, kEngineFailed, true);
  ASSERT_FALSE(platform.has_value());
  EXPECT_EQ(platform.error(), kUnknown);
  EXPECT_EQ(state(), kRunning3);
  // The engine itself may.
  EXPECT_TRUE(table.fail(kJob, kEngineFailed, false));
  EXPECT_EQ(state(), kEngineFailed);
  // An apple job may be ended by the platform.
  table.register_with(new_job(kOther, kGuest), guard::ordinary);
  EXPECT_TRUE(table.fail(kOther, kEngineFailed, true));
}

TEST_F(JobTableTest, FailRefusesAStateThatIsNotFinal) {
  table.register_with(new_job(kJob, kHost), guard::ordinary);
  for (const JobState& live : {kRegistered, kRunning5}) {
    auto answer = table.fail(kJob, live, false);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), kInvalid);
  }
  EXPECT_EQ(state(), kRegistered);
  EXPECT_NE(table.get(kJob)->cache, nullptr);
}

TEST_F(JobTableTest, GuardPhasesRiseOneStepAtATime) {
  table.register_with(new_job(kJob, kHost), guard::guarded);
  const struct {
    std::string name;
    std::function<core::Result<void>(JobTable&)> op;
    std::optional<EngineError> error;
    std::uint8_t phase;
  } steps[] = {
      {"not staged before binding", [](JobTable& t) { return t.require_staged(kJob); }, kInvalid, guard::guarded},
      {"staging needs a bound input", mark_staged, kInvalid, guard::guarded},
      {"binding", bind_guard, std::nullopt, guard::bound},
      {"binding twice", bind_guard, kInvalid, guard::bound},
      {"staging", mark_staged, std::nullopt, guard::staged},
      {"staged", [](JobTable& t) { return t.require_staged(kJob); }, std::nullopt, guard::staged},
      {"staging twice", mark_staged, kInvalid, guard::staged},
      {"binding a staged job", bind_guard, kInvalid, guard::staged},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const auto answer = step.op(table);
    if (step.error) {
      ASSERT_FALSE(answer.has_value());
      EXPECT_EQ(answer.error(), *step.error);
    } else {
      EXPECT_TRUE(answer.has_value()) << describe(answer);
    }
    EXPECT_EQ(table.get(kJob)->guard, step.phase);
  }
}

TEST_F(JobTableTest, RequireOrdinaryLooksOnlyAtThePhase) {
  table.register_with(new_job(kJob, kHost), guard::ordinary);
  ASSERT_TRUE(table.fail(kJob, kReadFailed, false));
  auto ordinary = table.require_ordinary(kJob);
  ASSERT_TRUE(ordinary.has_value());
  EXPECT_EQ((*ordinary)->state, kReadFailed);

  table.register_with(new_job(kOther, kGuest), guard::guarded);
  auto guarded = table.require_ordinary(kOther);
  ASSERT_FALSE(guarded.has_value());
  EXPECT_EQ(guarded.error(), kInvalid);
  auto unknown = table.require_ordinary(*core::JobId::parse("b0000000-0000-4000-8000-0000000000ff"));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), kUnknown);
}

TEST_F(JobTableTest, ALaterJobBecomesItsTracksLatestAndTheEarlierKeepsItsState) {
  EXPECT_TRUE(table.empty());
  table.register_with(new_job(kJob, kHost), guard::ordinary);
  ASSERT_TRUE(table.fail(kJob, kReadFailed, false));
  table.register_with(new_job(kOther, kHost), guard::ordinary);
  EXPECT_FALSE(table.empty());
  EXPECT_EQ(table.latest(kHost), kOther);
  EXPECT_EQ(table.latest(kGuest), std::nullopt);
  EXPECT_EQ(state(), kReadFailed);
  EXPECT_EQ(table.get(kOther)->state, kRegistered);
}

TEST_F(JobTableTest, AJobRegisteredAgainForAnotherTrackLeavesItsFormerTrack) {
  table.register_with(new_job(kJob, kHost), guard::ordinary);
  table.end_ready(kJob, kTranscript);
  table.register_with(new_job(kJob, kGuest), guard::ordinary);
  EXPECT_EQ(table.latest(kHost), std::nullopt);
  EXPECT_EQ(table.latest(kGuest), kJob);
  // Nothing of the earlier registration waits to be reflected.
  EXPECT_EQ(table.shown(kGuest)->state, kRegistered);
}

TEST_F(JobTableTest, FailTrackEndsOnlyTheTracksLiveJobs) {
  const core::JobId old_ready = *core::JobId::parse("b0000000-0000-4000-8000-000000000003");
  table.register_with(new_job(old_ready, kHost), guard::ordinary);
  table.end_ready(old_ready, kTranscript);
  table.register_with(new_job(kJob, kHost), guard::ordinary);
  table.register_with(new_job(kOther, kGuest), guard::ordinary);
  table.fail_track(kHost, kReadFailed);
  EXPECT_EQ(table.get(old_ready)->state, kReady);
  EXPECT_EQ(state(), kReadFailed);
  EXPECT_EQ(table.get(kOther)->state, kRegistered);
}

TEST_F(JobTableTest, ClosingStopsEveryJobThatStillReads) {
  table.register_with(new_job(kJob, kHost), guard::ordinary);
  ASSERT_TRUE(table.progress(kJob, 0.2F));
  table.register_with(new_job(kOther, kGuest), guard::ordinary);
  table.end_ready(kOther, kTranscript);
  const auto control = table.get(kJob)->control;
  table.stop_all();
  EXPECT_EQ(state(), kCancelled);
  EXPECT_EQ(table.get(kJob)->cache, nullptr);
  EXPECT_TRUE(control->is_cancelled());
  EXPECT_EQ(table.get(kOther)->state, kReady);
}

TEST_F(JobTableTest, AReadyJobIsShownAsBeforeUntilItsTranscriptIsReflected) {
  table.register_with(new_job(kJob, kHost), guard::ordinary);
  ASSERT_TRUE(table.progress(kJob, 0.4F));
  table.end_ready(kJob, kTranscript);
  EXPECT_EQ(state(), kReady);
  EXPECT_EQ(table.shown(kHost)->state, (JobState{JobState::Running{0.4F}}));
  table.published_ready(kJob);
  EXPECT_EQ(table.shown(kHost)->job, kJob);
  EXPECT_EQ(table.shown(kHost)->state, kReady);
  // Unknown ids are ignored by both.
  table.end_ready(kOther, kTranscript);
  table.published_ready(kOther);
  EXPECT_EQ(table.get(kOther), nullptr);
}

}  // namespace
}  // namespace dravenil::session::transcript::job_table
