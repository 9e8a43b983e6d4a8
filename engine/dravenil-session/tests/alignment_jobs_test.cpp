#include "transcript/alignment_jobs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "job_fixture.h"

namespace dravenil::session::transcript::alignment {
namespace {

using core::AlignmentJobState;
using core::AlignmentKind;
using core::AlignmentOutcome;
using core::EngineError;

const core::TrackId kHost = *core::TrackId::parse("a0000000-0000-4000-8000-000000000001");
const core::TrackId kGuest = *core::TrackId::parse("a0000000-0000-4000-8000-000000000002");
const core::JobId kWhole = *core::JobId::parse("b0000000-0000-4000-8000-000000000001");
const core::JobId kWindow = *core::JobId::parse("b0000000-0000-4000-8000-000000000002");
const core::JobId kNever = *core::JobId::parse("b0000000-0000-4000-8000-0000000000ff");

const AlignmentKind kWholeKind{AlignmentKind::Whole{}};
const AlignmentKind kWindowKind{AlignmentKind::Window{core::Frames{100}, core::Frames{900}}};
const AlignmentJobState kQueued{AlignmentJobState::Queued{}};
const AlignmentJobState kStoring{AlignmentJobState::Storing{}};
AlignmentJobState ended(AlignmentOutcome outcome) { return {AlignmentJobState::Ended{outcome}}; }
const AlignmentOutcome kStored{AlignmentOutcome::Stored{}};
const AlignmentOutcome kCancelled{AlignmentOutcome::Cancelled{}};

core::WordBasis word(std::uint32_t index, std::string text) {
  const core::transcript::alignment::BasisWord own{core::TokenRef::engine(core::TranscriptId{}, index), 1};
  return core::WordBasis{index,
                         std::move(text),
                         index * 0.5,
                         index * 0.5 + 0.4,
                         {core::transcript::alignment::Spelling{7, 8}},
                         core::transcript::alignment::ValidityBasis{own, std::nullopt, std::nullopt}};
}

class AlignmentJobsTest : public ::testing::Test {
 protected:
  Job job_of(const core::TrackId& track, AlignmentKind kind) {
    Job job;
    job.kind = kind;
    job.track = track;
    job.source.track = track;
    job.cache = testing::silent_cache(dir, track);
    return job;
  }

  testing::TempDir dir;
  AlignmentJobs table;
};

TEST_F(AlignmentJobsTest, OnlyAWholeJobMakesATrackBusy) {
  table.register_job(kWindow, job_of(kHost, kWindowKind));
  EXPECT_FALSE(table.in_progress(kHost));
  table.register_job(kWhole, job_of(kHost, kWholeKind));
  EXPECT_TRUE(table.in_progress(kHost));
  EXPECT_FALSE(table.in_progress(kGuest));
  table.end(kWhole, {AlignmentOutcome::StaleSource{}});
  EXPECT_FALSE(table.in_progress(kHost));
}

TEST_F(AlignmentJobsTest, LookupsAnswerTheEndedErrors) {
  const struct {
    std::string name;
    std::optional<AlignmentOutcome> outcome;
    std::optional<EngineError> error;
  } cases[] = {
      {"queued", std::nullopt, std::nullopt},
      {"stored", kStored, EngineError::JobEnded{kWhole}},
      {"failed", AlignmentOutcome{AlignmentOutcome::Failed{core::AlignmentFailure::lease_revoked}},
       EngineError::JobEnded{kWhole}},
      {"stale source", AlignmentOutcome{AlignmentOutcome::StaleSource{}}, EngineError::JobEnded{kWhole}},
      {"cancelled", kCancelled, EngineError::Cancelled{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    table = AlignmentJobs{};
    table.register_job(kWhole, job_of(kHost, kWholeKind));
    if (c.outcome) table.end(kWhole, *c.outcome);
    auto live = table.live(kWhole);
    if (c.error) {
      ASSERT_FALSE(live.has_value());
      EXPECT_EQ(live.error(), *c.error);
    } else {
      ASSERT_TRUE(live.has_value());
      EXPECT_EQ((*live)->track, kHost);
    }
  }
  EXPECT_EQ(table.live(kNever).error(), EngineError::UnknownJob{});
}

TEST_F(AlignmentJobsTest, CancellingTwiceSucceedsAndAnUnknownIdIsRefused) {
  table.register_job(kWhole, job_of(kHost, kWholeKind));
  EXPECT_TRUE(table.cancel(kWhole));
  EXPECT_TRUE(table.cancel(kWhole));
  EXPECT_EQ(table.shown().at(0).state, ended(kCancelled));
  EXPECT_EQ(table.cancel(kNever).error(), EngineError::UnknownJob{});
  // An ended job keeps its outcome.
  table.register_job(kWindow, job_of(kGuest, kWindowKind));
  table.end(kWindow, kStored);
  EXPECT_TRUE(table.cancel(kWindow));
  EXPECT_EQ(table.shown().at(1).state, ended(kStored));
}

TEST_F(AlignmentJobsTest, ClosingCancelsEveryJobThatHasNotEnded) {
  table.register_job(kWhole, job_of(kHost, kWholeKind));
  table.register_job(kWindow, job_of(kGuest, kWindowKind));
  table.end(kWindow, kStored);
  table.cancel_all();
  EXPECT_EQ(table.live(kWhole).error(), EngineError::Cancelled{});
  EXPECT_EQ(table.live(kWindow).error(), EngineError::JobEnded{kWindow});
}

TEST_F(AlignmentJobsTest, AnEndedJobKeepsNeitherReaderNorWords) {
  Job job = job_of(kHost, kWholeKind);
  job.words = std::vector<core::WordBasis>{word(0, "so")};
  std::weak_ptr<const audio::TrackCache> reader = job.cache;
  table.register_job(kWhole, std::move(job));
  (*table.live(kWhole))->state = {AlignmentJobState::Running{0.5F}};
  table.end(kWhole, kStored);
  EXPECT_TRUE(reader.expired());
  table.end(kNever, kStored);
  EXPECT_EQ(table.shown().size(), 1u);
}

TEST_F(AlignmentJobsTest, AnchorsComeFromTheWordsInOrder) {
  Job job = job_of(kHost, kWholeKind);
  auto none = job.anchors();
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), (EngineError::InvalidWordList{0, core::WordListCode::count_mismatch}));

  job.words = std::vector<core::WordBasis>{word(0, "well"), word(1, "then")};
  auto anchors = job.anchors();
  ASSERT_TRUE(anchors.has_value());
  const std::vector<core::Anchor> expected = {{0, "well", 0.0, 0.4, {core::transcript::alignment::Spelling{7, 8}}},
                                              {1, "then", 0.5, 0.9, {core::transcript::alignment::Spelling{7, 8}}}};
  EXPECT_EQ(*anchors, expected);
}

TEST_F(AlignmentJobsTest, TheSnapshotListsLiveJobsAndTheLatestEndedOnePerTrack) {
  table.register_job(kWhole, job_of(kHost, kWholeKind));
  table.register_job(kWindow, job_of(kHost, kWindowKind));
  (*table.live(kWindow))->state = {AlignmentJobState::Running{0.25F}};
  const std::vector<core::AlignmentJob> both = {{kWhole, kHost, kWholeKind, kQueued},
                                                {kWindow, kHost, kWindowKind, {AlignmentJobState::Running{0.25F}}}};
  EXPECT_EQ(table.shown(), both);

  table.end(kWhole, kStored);
  table.end(kWindow, kCancelled);
  const std::vector<core::AlignmentJob> latest = {{kWindow, kHost, kWindowKind, ended(kCancelled)}};
  EXPECT_EQ(table.shown(), latest);
}

TEST_F(AlignmentJobsTest, ACommittedResultIsShownStoringUntilItIsReflected) {
  table.register_job(kWhole, job_of(kHost, kWholeKind));
  (*table.live(kWhole))->state = kStoring;
  table.end_committed(kWhole, kStored);
  EXPECT_EQ(table.live(kWhole).error(), EngineError::JobEnded{kWhole});
  // Held, the job is listed as storing even once a later job is its track's latest.
  table.register_job(kWindow, job_of(kHost, kWindowKind));
  table.end(kWindow, kCancelled);
  ASSERT_EQ(table.shown().size(), 2u);
  EXPECT_EQ(table.shown().at(0).state, kStoring);
  table.published(kWhole);
  EXPECT_EQ(table.shown(), (std::vector<core::AlignmentJob>{{kWindow, kHost, kWindowKind, ended(kCancelled)}}));
}

}  // namespace
}  // namespace dravenil::session::transcript::alignment
