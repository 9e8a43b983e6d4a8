#include <gtest/gtest.h>

#include "epoch_fixture.h"
#include "session/core.h"
#include "transcript/pause_state.h"

namespace dravenil::session::transcript {
namespace {

using core::Frames;

class RebuildJob : public testing::EpochFixture {
 public:
  std::shared_ptr<Core> make_core(RebuildState state) {
    add_spoken_track();
    open->transcripts.rebuild_state = state;
    auto made = Core::make(package(), true, false, testing::kSessionId, std::move(*open));
    open.reset();
    EXPECT_TRUE(made.has_value());
    return made ? *made : nullptr;
  }

  // Schedules the rebuild over a project opened in `state` and waits for it.
  void rebuild_from(RebuildState state) {
    auto core = make_core(state);
    ASSERT_NE(core, nullptr);
    {
      auto lock = core->command();
      EXPECT_TRUE(core->state(lock)->transcripts.busy());
    }
    ASSERT_TRUE(core->schedule_transcript_rebuild().has_value());
    core->jobs().wait_idle();
    {
      auto lock = core->command();
      const TranscriptStore& store = core->state(lock)->transcripts;
      EXPECT_EQ(store.rebuild_state, RebuildState::current);
      EXPECT_FALSE(store.busy());
      EXPECT_NE(store.membership.cache, nullptr);
      EXPECT_TRUE(store.pauses.key.has_value() || state == RebuildState::membership_pending);
    }
    core->jobs().cancel_all();
    core->jobs().join_all();
  }
};

TEST_F(RebuildJob, RunsMembershipThenPausesAndClearsBusy) { rebuild_from(RebuildState::all_pending); }

TEST_F(RebuildJob, WithStoredPausesOnlyMembershipRuns) { rebuild_from(RebuildState::membership_pending); }

TEST_F(RebuildJob, IsRefusedOnceTheSessionShutsDown) {
  auto core = make_core(RebuildState::all_pending);
  ASSERT_NE(core, nullptr);
  core->jobs().cancel_all();
  const auto scheduled = core->schedule_transcript_rebuild();
  ASSERT_FALSE(scheduled.has_value());
  EXPECT_TRUE(scheduled.error().is<core::EngineError::Cancelled>());
  core->jobs().join_all();
}

}  // namespace
}  // namespace dravenil::session::transcript
