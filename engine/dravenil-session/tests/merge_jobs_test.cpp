#include "transcript/merge_jobs.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "job_fixture.h"
#include "transcript/job_table.h"

namespace dravenil::session::transcript::snapshot {
namespace {

using job_table::JobState;
using job_table::JobTable;
using job_table::NewJob;

const core::TrackId kHost = *core::TrackId::parse("a0000000-0000-4000-8000-000000000001");
const core::TrackId kGuest = *core::TrackId::parse("a0000000-0000-4000-8000-000000000002");
const core::JobId kJob = *core::JobId::parse("b0000000-0000-4000-8000-000000000001");
const core::TranscriptId kTranscript = *core::TranscriptId::parse("c0000000-0000-4000-8000-000000000001");
const core::TranscriptionFailure kFailure{core::TranscriptionFailureCode::assets_missing, -4};

// A projection of two tracks with an aligned transcript each and no job.
core::SessionSnapshot projected() {
  core::SessionSnapshot snapshot;
  for (const core::TrackId& track : {kHost, kGuest}) {
    core::TranscriptSnapshot row;
    row.track_id = track;
    row.transcript_id = kTranscript;
    row.state = {core::TranscriptState::Ready{}};
    row.alignment = {core::TranscriptAlignment::Ready{}};
    snapshot.transcripts.push_back(row);
  }
  return snapshot;
}

class MergeJobs : public ::testing::Test {
 protected:
  void register_host() {
    table.register_with(NewJob{"en", testing::silent_cache(dir, kHost), kJob, kHost, 16, core::Engine::apple},
                        job_table::guard::ordinary);
  }

  testing::TempDir dir;
  JobTable table;
};

TEST_F(MergeJobs, ATableWithoutJobsLeavesTheProjection) {
  auto snapshot = projected();
  merge_jobs(snapshot, table);
  EXPECT_EQ(snapshot, projected());
}

TEST_F(MergeJobs, TheLatestJobOfATrackShowsItsStateAndOnlyAReadyJobKeepsTheAlignment) {
  const struct {
    std::string name;
    std::function<void(JobTable&)> bring;
    core::TranscriptState shown;
    core::TranscriptAlignment alignment;
  } cases[] = {
      {"registered", [](JobTable&) {}, {core::TranscriptState::Registered{}}, {core::TranscriptAlignment::None{}}},
      {"running",
       [](JobTable& t) { ASSERT_TRUE(t.progress(kJob, 0.4F)); },
       {core::TranscriptState::Running{0.4F}},
       {core::TranscriptAlignment::None{}}},
      {"failed",
       [](JobTable& t) { ASSERT_TRUE(t.fail(kJob, {JobState::Failed{kFailure}}, false)); },
       {core::TranscriptState::Failed{kFailure}},
       {core::TranscriptAlignment::None{}}},
      {"cancelled",
       [](JobTable& t) { ASSERT_TRUE(t.cancel(kJob)); },
       {core::TranscriptState::Cancelled{}},
       {core::TranscriptAlignment::None{}}},
      {"ready, not yet reflected",
       [](JobTable& t) {
         ASSERT_TRUE(t.progress(kJob, 0.7F));
         t.end_ready(kJob, kTranscript);
       },
       {core::TranscriptState::Running{0.7F}},
       {core::TranscriptAlignment::None{}}},
      {"ready and reflected",
       [](JobTable& t) {
         t.end_ready(kJob, kTranscript);
         t.published_ready(kJob);
       },
       {core::TranscriptState::Ready{}},
       {core::TranscriptAlignment::Ready{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    table = JobTable{};
    register_host();
    c.bring(table);
    auto snapshot = projected();
    merge_jobs(snapshot, table);
    EXPECT_EQ(snapshot.transcripts[0].state, c.shown);
    EXPECT_EQ(snapshot.transcripts[0].alignment, c.alignment);
    EXPECT_EQ(snapshot.transcripts[0].job, kJob);
    // The track without a job is left as projected.
    EXPECT_EQ(snapshot.transcripts[1], projected().transcripts[1]);
  }
}

}  // namespace
}  // namespace dravenil::session::transcript::snapshot
