#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "dravenil-session/session/session.h"
#include "job_fixture.h"
#include "session/core.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace dravenil::session {
namespace {

const core::TrackId kHost = *core::TrackId::parse("a0000000-0000-4000-8000-000000000001");
const core::JobId kSpeakers = *core::JobId::parse("b0000000-0000-4000-8000-000000000001");
const core::JobId kAlignment = *core::JobId::parse("b0000000-0000-4000-8000-000000000002");

// An open session whose job tables the tests fill directly, as the job
// commands would.
class SnapshotJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    package = dir / "Interview.dravenil";
    testing::make_package(package);
    auto open = testing::open_state(package);
    ASSERT_TRUE(open.has_value());
    auto core = Core::make(package, true, false, testing::kSessionId, std::move(*open));
    ASSERT_TRUE(core.has_value()) << core.error().message();
    session = Session::make(std::move(*core));
  }

  void register_jobs() {
    transcript::shared::Shared& shared = session->core().shared();
    transcript::speakers::DetectionJob speakers;
    speakers.track = kHost;
    speakers.cache = testing::silent_cache(dir, kHost);
    shared.detection()->register_job(kSpeakers, std::move(speakers));
    transcript::alignment::Job alignment;
    alignment.track = kHost;
    shared.alignment()->register_job(kAlignment, std::move(alignment));
  }

  testing::TempDir dir;
  std::filesystem::path package;
  std::shared_ptr<Session> session;
};

TEST_F(SnapshotJobs, TheSnapshotShowsTheLiveJobs) {
  EXPECT_TRUE(session->snapshot()->speaker_jobs.empty());
  EXPECT_TRUE(session->snapshot()->alignment_jobs.empty());
  register_jobs();
  auto snap = session->snapshot();
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(snap->speaker_jobs, (std::vector<core::SpeakerJob>{{kSpeakers, kHost, {core::SpeakerJobState::Queued{}}}}));
  EXPECT_EQ(snap->alignment_jobs,
            (std::vector<core::AlignmentJob>{
                {kAlignment, kHost, {core::AlignmentKind::Whole{}}, {core::AlignmentJobState::Queued{}}}}));
  // A job moves on without a command: the next snapshot shows it.
  ASSERT_TRUE(session->core().shared().detection()->cancel(kSpeakers));
  EXPECT_EQ(session->snapshot()->speaker_jobs.at(0).state,
            (core::SpeakerJobState{core::SpeakerJobState::Ended{{core::SpeakerJobOutcome::Cancelled{}}}}));
}

TEST_F(SnapshotJobs, ASnapshotIsReadWhileACommandHoldsTheCoreLock) {
  register_jobs();
  auto held = session->core().command();
  auto read = std::async(std::launch::async, [&] { return session->snapshot(); });
  ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto snap = read.get();
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(snap->speaker_jobs.size(), 1u);
  EXPECT_EQ(snap->alignment_jobs.size(), 1u);
}

TEST_F(SnapshotJobs, TheListingStopFlagIsTheSharedStatesOwn) {
  session->core().listing_stopped = true;
  EXPECT_TRUE(session->core().shared().listing_stopped.load());
}

}  // namespace
}  // namespace dravenil::session
