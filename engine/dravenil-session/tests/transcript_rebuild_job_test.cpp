#include <gtest/gtest.h>

#include <variant>

#include "build_hold.h"
#include "db/requests.h"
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

// Batch commands read the derived state the rebuild is still making: their
// pre-check answers SessionBusy until it is done, after replaying a stored
// result, which needs none of it.
TEST_F(RebuildJob, BatchCommandsAreBusyWhileTheRebuildRuns) {
  auto core = make_core(RebuildState::all_pending);
  ASSERT_NE(core, nullptr);
  const auto stored = *core::RequestId::parse("10000000-0000-4000-8000-000000000001");
  const auto fresh = *core::RequestId::parse("10000000-0000-4000-8000-000000000002");
  {
    auto locked = core->enter();
    ASSERT_TRUE(locked.has_value());
    auto tx = (*locked)->db.transaction();
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(db::requests::insert_request_json(*tx, stored, "cut_tokens", "{}").has_value());
    ASSERT_TRUE(tx->commit().has_value());
  }
  const auto check = [&](const core::RequestId& id) -> core::Result<Checkpoint> {
    auto locked = core->enter();
    if (!locked) return std::unexpected(std::move(locked.error()));
    return core->checkpoint(locked->open(), RequestKind::cut_tokens, id);
  };

  {
    testing::BuildHold hold(*core, "dravenil-transcript-rebuild");
    ASSERT_TRUE(core->schedule_transcript_rebuild().has_value());
    hold.wait_arrived();
    const auto busy = check(fresh);
    ASSERT_FALSE(busy.has_value());
    EXPECT_EQ(busy.error(), core::EngineError(core::EngineError::SessionBusy{}));
    const auto replayed = check(stored);
    ASSERT_TRUE(replayed.has_value()) << replayed.error().message();
    EXPECT_TRUE(std::holds_alternative<db::requests::RequestRow>(*replayed));
  }
  core->jobs().wait_idle();
  const auto proceeds = check(fresh);
  ASSERT_TRUE(proceeds.has_value()) << proceeds.error().message();
  EXPECT_TRUE(std::holds_alternative<Proceed>(*proceeds));
  core->jobs().cancel_all();
  core->jobs().join_all();
}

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
