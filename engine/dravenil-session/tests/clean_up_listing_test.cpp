// The clean-up listing through the session: the rows of the published epoch,
// a second listing of the same epoch reading nothing ahead, the stop that
// ends every later listing, and the refusals.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "command_session_fixture.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-session/session/session.h"
#include "dravenil-session/transcript/clean_up_listing.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::Frames;
using core::ViewRef;

class CleanUpListing : public CommandSession {
 protected:
  // One track of 1000 frames at 100 Hz with words at [100, 150), [400, 450)
  // and [700, 750), speech under them and silence elsewhere: the long
  // silences between the words are candidates.
  void SetUp() override {
    CommandSession::SetUp();
    open->settings.long_pause = Frames{50};
    track = add_track("a", speech(1000, {{100, 150}, {400, 450}, {700, 750}}));
    transcript = add_words(track, {{100, 150}, {400, 450}, {700, 750}});
    start();
  }

  core::Result<transcript::CleanUpCandidates> list(std::optional<std::vector<ViewRef>> included = std::nullopt) {
    return session->clean_up_candidates(included);
  }

  core::TrackId track;
};

TEST_F(CleanUpListing, ListsTheEpochsPausesAndASecondListingReadsNothingAhead) {
  const auto first = list();
  ASSERT_TRUE(first.has_value()) << first.error().message();
  const auto snapshot = session->snapshot();
  EXPECT_EQ(first->epoch, snapshot->derivation_epoch);
  EXPECT_EQ(first->revision, snapshot->transcript_revision);
  ASSERT_GE(first->rows.size(), 2U);
  for (const auto& row : first->rows) EXPECT_TRUE(std::holds_alternative<core::PauseRef>(row.token.ref.value));
  EXPECT_FALSE(first->included.empty());
  EXPECT_GT(first->total_saved, 0U);

  const auto once = session->listing_diagnostics();
  EXPECT_EQ(once.builds, 1U);
  EXPECT_GT(once.prefetch_reads, 0U);
  EXPECT_EQ(once.reads, once.prefetch_reads + once.read_on_reads + once.placements);
  EXPECT_FALSE(once.stopped);
  EXPECT_FALSE(once.reads_at_stop.has_value());

  const auto second = list();
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_EQ(*second, *first);
  const auto twice = session->listing_diagnostics();
  EXPECT_EQ(twice.builds, 2U);
  EXPECT_EQ(twice.prefetch_reads, once.prefetch_reads);
  ASSERT_EQ(twice.recent_builds.size(), 2U);
  EXPECT_TRUE(twice.recent_builds[1].listed);
  EXPECT_EQ(twice.recent_builds[1].prefetch_reads, 0U);
  EXPECT_EQ(twice.recent_builds[1].read_on_reads, 0U);
  // Every placement of the second build repeats one the first published.
  EXPECT_EQ(twice.recent_builds[1].repeats_across_builds, twice.recent_builds[1].placements);
}

TEST_F(CleanUpListing, GivenTicksAreListedAsGiven) {
  const auto all = list();
  ASSERT_TRUE(all.has_value()) << all.error().message();
  const ViewRef only = all->rows.back().token.ref;
  const auto ticked = list(std::vector<ViewRef>{only});
  ASSERT_TRUE(ticked.has_value()) << ticked.error().message();
  EXPECT_EQ(ticked->included, std::vector<ViewRef>{only});
  EXPECT_EQ(ticked->rows.size(), all->rows.size());
  EXPECT_LE(ticked->total_saved, all->total_saved);
}

TEST_F(CleanUpListing, AStopEndsEveryLaterListingAndKeepsTheReadsCountedAtTheFirstStop) {
  ASSERT_TRUE(list().has_value());
  const std::uint64_t reads = session->listing_diagnostics().reads;
  ASSERT_GT(reads, 0U);

  session->stop_listing();
  const auto stopped = session->listing_diagnostics();
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.reads_at_stop, reads);

  EXPECT_EQ(list().error(), EngineError(EngineError::ListingStopped{}));
  session->stop_listing();
  const auto again = session->listing_diagnostics();
  EXPECT_EQ(again.reads_at_stop, reads);
  // The refused listing read nothing and built nothing.
  EXPECT_EQ(again.reads, reads);
  EXPECT_EQ(again.builds, 1U);
}

TEST_F(CleanUpListing, AClosingSessionIsUnknown) {
  core().closing.store(true);
  EXPECT_EQ(list().error(), EngineError(EngineError::UnknownSession{}));
  core().closing.store(false);
}

TEST_F(CleanUpListing, AnUnreadableCacheTakesTheTrackOffline) {
  std::filesystem::resize_file(dir / "a.f32", 0);
  EXPECT_EQ(list().error(), EngineError(EngineError::CacheUnreadable{track}));
  EXPECT_EQ(list().error(), EngineError(EngineError::TrackNotReady{track}));
  const auto failed = session->listing_diagnostics();
  ASSERT_EQ(failed.recent_builds.size(), 1U);
  EXPECT_FALSE(failed.recent_builds[0].listed);
}

}  // namespace
}  // namespace dravenil::session::testing
