#include "transcript/detection_jobs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "job_fixture.h"

namespace dravenil::session::transcript::speakers {
namespace {

using core::EngineError;
using core::SpeakerFailureCode;
using core::SpeakerJobOutcome;
using core::SpeakerJobState;

const core::TrackId kHost = *core::TrackId::parse("a0000000-0000-4000-8000-000000000001");
const core::TrackId kGuest = *core::TrackId::parse("a0000000-0000-4000-8000-000000000002");
const core::JobId kJob = *core::JobId::parse("b0000000-0000-4000-8000-000000000001");
const core::JobId kOther = *core::JobId::parse("b0000000-0000-4000-8000-000000000002");
const core::JobId kNever = *core::JobId::parse("b0000000-0000-4000-8000-0000000000ff");
constexpr std::uint32_t kRate = 48000;

const EngineError kUnknown = EngineError::UnknownJob{};
const EngineError kCancelledError = EngineError::Cancelled{};
const EngineError kInvalid = EngineError::InvalidRange{};

const SpeakerJobState kQueued{SpeakerJobState::Queued{}};
const SpeakerJobState kPublishing{SpeakerJobState::Publishing{}};
const SpeakerJobState kPublished{SpeakerJobState::Ended{{SpeakerJobOutcome::Published{}}}};
const SpeakerJobState kCancelled{SpeakerJobState::Ended{{SpeakerJobOutcome::Cancelled{}}}};
SpeakerJobState failed(SpeakerFailureCode code) { return {SpeakerJobState::Ended{{SpeakerJobOutcome::Failed{code}}}}; }
SpeakerJobState running(float fraction) { return {SpeakerJobState::Running{fraction}}; }

class DetectionJobsTest : public ::testing::Test {
 protected:
  // A job over `cells` activity cells (10 ms each at the session rate).
  DetectionJob job_of(const core::TrackId& track, std::uint64_t cells,
                      std::optional<core::SpeakerRunId> reuse = std::nullopt) {
    DetectionJob job;
    job.key = core::transcript::speakers::SpeakerRunKey::current(core::ContentHash{}, 1, kRate, cells * kRate / 100,
                                                                 false, false);
    job.cache = testing::silent_cache(dir, track);
    job.track = track;
    job.reuse = reuse;
    return job;
  }

  const DetectionJob& job(const core::JobId& id) {
    auto live = table.live(id);
    EXPECT_TRUE(live.has_value());
    return **live;
  }

  testing::TempDir dir;
  DetectionJobs table;
};

TEST_F(DetectionJobsTest, AppendsMustContinueAtTheNextCellWithinTheCoveredCells) {
  const std::vector<std::uint8_t> one(1, 1);
  const std::vector<std::uint8_t> full(4096, 3);
  const std::vector<std::uint8_t> over(4097, 3);
  const struct {
    std::string name;
    std::uint64_t cells;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> before;  // accepted appends
    std::uint64_t first;
    std::vector<std::uint8_t> masks;
    bool accepted;
    SpeakerJobState after;
  } cases[] = {
      {"the first append must start at cell 0", 100, {}, 1, one, false, kQueued},
      {"from cell 0", 100, {}, 0, one, true, running(0.01F)},
      {"the next cell", 100, {{0, std::vector<std::uint8_t>(10, 1)}}, 10, one, true, running(0.11F)},
      {"a gap", 100, {{0, std::vector<std::uint8_t>(10, 1)}}, 11, one, false, running(0.10F)},
      {"an overlap", 100, {{0, std::vector<std::uint8_t>(10, 1)}}, 9, one, false, running(0.10F)},
      {"up to the last covered cell", 100, {{0, std::vector<std::uint8_t>(99, 1)}}, 99, one, true, running(1.0F)},
      {"one cell past the end", 100, {{0, std::vector<std::uint8_t>(100, 1)}}, 100, one, false, running(1.0F)},
      {"a start near the largest cell number", 100, {}, UINT64_MAX, one, false, kQueued},
      {"4096 cells at once", 5000, {}, 0, full, true, running(0.8192F)},
      {"4097 cells at once", 5000, {}, 0, over, false, kQueued},
      {"an empty append only sets the state", 100, {}, 0, {}, true, running(0.0F)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    table = DetectionJobs{};
    table.register_job(kJob, job_of(kHost, c.cells));
    for (const auto& [first, masks] : c.before) ASSERT_TRUE(table.append(kJob, first, masks));
    const std::size_t had = job(kJob).masks.size();
    auto answer = table.append(kJob, c.first, c.masks);
    if (c.accepted) {
      EXPECT_TRUE(answer.has_value()) << answer.error().message();
      EXPECT_EQ(job(kJob).masks.size(), had + c.masks.size());
    } else {
      ASSERT_FALSE(answer.has_value());
      EXPECT_EQ(answer.error(), kInvalid);
      EXPECT_EQ(job(kJob).masks.size(), had);
    }
    EXPECT_EQ(job(kJob).state, c.after);
  }
}

TEST_F(DetectionJobsTest, AppendedCellsAreKeptInOrder) {
  table.register_job(kJob, job_of(kHost, 100));
  ASSERT_TRUE(table.append(kJob, 0, std::vector<std::uint8_t>{1, 0, 3}));
  ASSERT_TRUE(table.append(kJob, 3, std::vector<std::uint8_t>{128}));
  EXPECT_EQ(job(kJob).masks, (std::vector<std::uint8_t>{1, 0, 3, 128}));
  EXPECT_FLOAT_EQ(*table.progress(kJob), 0.04F);
}

TEST_F(DetectionJobsTest, AReuseJobIsDoneAtOnceAndTakesNoActivity) {
  table.register_job(kJob, job_of(kHost, 100, core::SpeakerRunId::make()));
  EXPECT_EQ(*table.progress(kJob), 1.0F);
  auto answer = table.append(kJob, 0, std::vector<std::uint8_t>{1});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), kInvalid);
  EXPECT_TRUE(job(kJob).masks.empty());
  EXPECT_EQ(job(kJob).state, kQueued);
}

TEST_F(DetectionJobsTest, FailingAndCancellingFromEveryState) {
  const struct {
    std::string name;
    std::function<void(DetectionJobs&)> bring;
    std::function<core::Result<void>(DetectionJobs&)> op;
    std::optional<EngineError> error;
    std::optional<SpeakerJobState> after;
  } cases[] = {
      {"fail a queued job", [](DetectionJobs&) {},
       [](DetectionJobs& t) { return t.fail(kJob, SpeakerFailureCode::lease_revoked); }, std::nullopt,
       failed(SpeakerFailureCode::lease_revoked)},
      {"fail a publishing job", [](DetectionJobs& t) { t.set_state(kJob, kPublishing); },
       [](DetectionJobs& t) { return t.fail(kJob, SpeakerFailureCode::engine_error); }, std::nullopt,
       failed(SpeakerFailureCode::engine_error)},
      {"a late failure never overwrites a publication",
       [](DetectionJobs& t) { t.end(kJob, {SpeakerJobOutcome::Published{}}); },
       [](DetectionJobs& t) { return t.fail(kJob, SpeakerFailureCode::engine_error); }, std::nullopt, kPublished},
      {"fail a cancelled job", [](DetectionJobs& t) { ASSERT_TRUE(t.cancel(kJob)); },
       [](DetectionJobs& t) { return t.fail(kJob, SpeakerFailureCode::engine_error); }, kCancelledError, kCancelled},
      {"stale_source is the engine's to set", [](DetectionJobs&) {},
       [](DetectionJobs& t) { return t.fail(kJob, SpeakerFailureCode::stale_source); }, kInvalid, kQueued},
      {"stale_source for a job that never existed", [](DetectionJobs&) {},
       [](DetectionJobs& t) { return t.fail(kNever, SpeakerFailureCode::stale_source); }, kInvalid, kQueued},
      {"fail an unknown job", [](DetectionJobs&) {},
       [](DetectionJobs& t) { return t.fail(kNever, SpeakerFailureCode::engine_error); }, kUnknown, kQueued},
      {"cancel a running job", [](DetectionJobs& t) { ASSERT_TRUE(t.append(kJob, 0, std::vector<std::uint8_t>{1})); },
       [](DetectionJobs& t) { return t.cancel(kJob); }, std::nullopt, kCancelled},
      {"cancel twice", [](DetectionJobs& t) { ASSERT_TRUE(t.cancel(kJob)); },
       [](DetectionJobs& t) { return t.cancel(kJob); }, std::nullopt, kCancelled},
      {"cancel a failed job changes nothing",
       [](DetectionJobs& t) { ASSERT_TRUE(t.fail(kJob, SpeakerFailureCode::model_output_invalid)); },
       [](DetectionJobs& t) { return t.cancel(kJob); }, std::nullopt, failed(SpeakerFailureCode::model_output_invalid)},
      {"cancel an unknown job", [](DetectionJobs&) {}, [](DetectionJobs& t) { return t.cancel(kNever); }, kUnknown,
       kQueued},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    table = DetectionJobs{};
    table.register_job(kJob, job_of(kHost, 100));
    c.bring(table);
    auto answer = c.op(table);
    if (c.error) {
      ASSERT_FALSE(answer.has_value());
      EXPECT_EQ(answer.error(), *c.error);
    } else {
      EXPECT_TRUE(answer.has_value()) << answer.error().message();
    }
    EXPECT_EQ(table.shown().at(0).state, c.after);
  }
}

TEST_F(DetectionJobsTest, AnEndedJobReleasesItsActivityAndAnswersTheEndedErrors) {
  const struct {
    std::string name;
    SpeakerJobOutcome outcome;
    EngineError error;
  } cases[] = {
      {"published", {SpeakerJobOutcome::Published{}}, EngineError::JobEnded{kJob}},
      {"failed", {SpeakerJobOutcome::Failed{SpeakerFailureCode::stale_source}}, EngineError::JobEnded{kJob}},
      {"cancelled", {SpeakerJobOutcome::Cancelled{}}, kCancelledError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    table = DetectionJobs{};
    table.register_job(kJob, job_of(kHost, 100));
    ASSERT_TRUE(table.append(kJob, 0, std::vector<std::uint8_t>(50, 1)));
    table.end(kJob, c.outcome);
    EXPECT_EQ(table.live(kJob).error(), c.error);
    EXPECT_EQ(table.progress(kJob).error(), c.error);
    EXPECT_EQ(table.append(kJob, 50, std::vector<std::uint8_t>{1}).error(), c.error);
    EXPECT_FALSE(table.in_progress(kHost));
    // An ended job keeps no activity, and its state is final.
    table.set_state(kJob, kPublishing);
    EXPECT_EQ(table.shown().at(0).state, (SpeakerJobState{SpeakerJobState::Ended{c.outcome}}));
  }
  EXPECT_EQ(table.live(kNever).error(), kUnknown);
  EXPECT_EQ(table.progress(kNever).error(), kUnknown);
  // Ending an unknown id does nothing.
  table.end(kNever, {SpeakerJobOutcome::Cancelled{}});
  EXPECT_EQ(table.shown().size(), 1u);
}

TEST_F(DetectionJobsTest, AnEndingGivenAsAStateReleasesTheActivityToo) {
  table.register_job(kJob, job_of(kHost, 100));
  ASSERT_TRUE(table.append(kJob, 0, std::vector<std::uint8_t>(50, 1)));
  table.set_state(kJob, failed(SpeakerFailureCode::stale_source));
  EXPECT_EQ(table.shown().at(0).state, failed(SpeakerFailureCode::stale_source));
  EXPECT_EQ(table.live(kJob).error(), EngineError::JobEnded{kJob});
}

TEST_F(DetectionJobsTest, ClosingCancelsEveryJobThatHasNotEnded) {
  table.register_job(kJob, job_of(kHost, 100));
  ASSERT_TRUE(table.append(kJob, 0, std::vector<std::uint8_t>(10, 1)));
  table.register_job(kOther, job_of(kGuest, 100));
  table.end(kOther, {SpeakerJobOutcome::Published{}});
  table.cancel_all();
  EXPECT_EQ(table.live(kJob).error(), kCancelledError);
  EXPECT_EQ(table.live(kOther).error(), EngineError::JobEnded{kOther});
}

TEST_F(DetectionJobsTest, ATrackIsInProgressUntilItsJobEnds) {
  EXPECT_FALSE(table.in_progress(kHost));
  table.register_job(kJob, job_of(kHost, 100));
  EXPECT_TRUE(table.in_progress(kHost));
  EXPECT_FALSE(table.in_progress(kGuest));
  table.set_state(kJob, kPublishing);
  EXPECT_TRUE(table.in_progress(kHost));
  ASSERT_TRUE(table.cancel(kJob));
  EXPECT_FALSE(table.in_progress(kHost));
}

TEST_F(DetectionJobsTest, TheSnapshotListsTheLatestJobOfEachTrackInTrackOrder) {
  table.register_job(kOther, job_of(kGuest, 100));
  table.register_job(kJob, job_of(kHost, 100));
  ASSERT_TRUE(table.cancel(kJob));
  const core::JobId again = *core::JobId::parse("b0000000-0000-4000-8000-000000000000");
  table.register_job(again, job_of(kHost, 100));
  const std::vector<core::SpeakerJob> expected = {{again, kHost, kQueued}, {kOther, kGuest, kQueued}};
  EXPECT_EQ(table.shown(), expected);
}

TEST_F(DetectionJobsTest, APublicationIsShownPublishingUntilItIsReflected) {
  table.register_job(kJob, job_of(kHost, 100));
  table.set_state(kJob, kPublishing);
  table.end_committed(kJob, {SpeakerJobOutcome::Published{}});
  EXPECT_EQ(table.live(kJob).error(), EngineError::JobEnded{kJob});
  EXPECT_EQ(table.shown().at(0).state, kPublishing);
  table.published(kJob);
  EXPECT_EQ(table.shown().at(0).state, kPublished);
}

}  // namespace
}  // namespace dravenil::session::transcript::speakers
