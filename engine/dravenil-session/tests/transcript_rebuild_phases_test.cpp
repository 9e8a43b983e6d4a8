#include "transcript/epoch/rebuildable.h"

#include <gtest/gtest.h>

#include "db/statement.h"
#include "dravenil-audio/build_control.h"
#include "dravenil-core/edit_history.h"
#include "epoch_fixture.h"
#include "transcript/epoch/refresh.h"
#include "transcript/pause_state.h"
#include "transcript/shared.h"

namespace dravenil::session::transcript {
namespace {

using core::Frames;
using rebuildable::MembershipPhase;
using rebuildable::PausePhase;

class RebuildPhases : public testing::EpochFixture {
 protected:
  void SetUp() override {
    EpochFixture::SetUp();
    track = add_spoken_track();
    auto recorded = open->history.record_cut(core::RequestId::make(), core::CutId::make(),
                                             core::Cut{Frames{140}, Frames{210}, Frames{0}}, core::CutHint::exact);
    ASSERT_TRUE(recorded.has_value());
  }

  refresh::Inputs inputs() const { return *refresh::Inputs::of(*open); }

  // The refresh of an opening project: the view the rebuild reads its words from.
  void publish() {
    (void)refresh::refresh({shared, shared.epoch_slot(), nullptr}, *open,
                           open->history.project(open->tracks.session_len()), false);
  }

  // One round of a phase: true when it installed.
  template <class Phase>
  bool round(const std::function<void()>& between = {}) {
    auto capture = Phase::capture(*open, inputs());
    EXPECT_TRUE(capture.has_value());
    auto derived = Phase::derive(*capture, control);
    EXPECT_TRUE(derived.has_value());
    if (between) between();
    return !Phase::install(*open, inputs(), *capture, *derived);
  }

  bool stored() {
    auto statement = db::Statement::prepare(open->db.conn(), "SELECT count(*) FROM wordless_set");
    EXPECT_TRUE(statement.has_value() && statement->step().value_or(false));
    return statement->int64(0).value_or(0) == 1;
  }

  shared::Shared shared;
  audio::BuildControl control;
  core::TrackId track;
};

TEST_F(RebuildPhases, MembershipThenPausesBringTheStoreToCurrent) {
  open->transcripts.rebuild_state = RebuildState::all_pending;
  publish();
  EXPECT_EQ(open->transcripts.membership.cache, nullptr);
  EXPECT_TRUE(MembershipPhase::due(*open));
  EXPECT_FALSE(PausePhase::due(*open));
  ASSERT_TRUE(round<MembershipPhase>());
  EXPECT_EQ(open->transcripts.rebuild_state, RebuildState::pauses_pending);
  ASSERT_NE(open->transcripts.membership.cache, nullptr);
  EXPECT_GT(open->transcripts.membership.cache->cached_frames(), 0u);

  EXPECT_FALSE(MembershipPhase::due(*open));
  ASSERT_TRUE(PausePhase::due(*open));
  ASSERT_TRUE(round<PausePhase>());
  EXPECT_EQ(open->transcripts.rebuild_state, RebuildState::current);
  EXPECT_FALSE(open->transcripts.busy());
  EXPECT_EQ(open->transcripts.pauses.set.pauses.size(), 2u);
  EXPECT_TRUE(open->transcripts.pauses.key.has_value());
  EXPECT_TRUE(stored());
}

TEST_F(RebuildPhases, WithStoredPausesMembershipAloneFinishes) {
  open->transcripts.rebuild_state = RebuildState::membership_pending;
  ASSERT_TRUE(round<MembershipPhase>());
  EXPECT_EQ(open->transcripts.rebuild_state, RebuildState::current);
  EXPECT_FALSE(PausePhase::due(*open));
}

TEST_F(RebuildPhases, AChangeBetweenCaptureAndInstallDiscardsTheRound) {
  open->transcripts.rebuild_state = RebuildState::all_pending;
  EXPECT_FALSE(round<MembershipPhase>([&] { open->transcripts.transcripts.at(track).speech_level = 0.25F; }));
  EXPECT_EQ(open->transcripts.rebuild_state, RebuildState::all_pending);
  EXPECT_EQ(open->transcripts.membership.cache, nullptr);
  ASSERT_TRUE(round<MembershipPhase>());

  EXPECT_FALSE(round<PausePhase>([&] { open->settings.long_pause = Frames{60}; }));
  EXPECT_EQ(open->transcripts.rebuild_state, RebuildState::pauses_pending);
  EXPECT_FALSE(stored());
  // The next round derives for the new setting.
  ASSERT_TRUE(round<PausePhase>());
  EXPECT_EQ(open->transcripts.pauses.key->long_pause, Frames{60});
}

TEST_F(RebuildPhases, ACancelledRebuildReadsNothing) {
  open->transcripts.rebuild_state = RebuildState::pauses_pending;
  control.cancel();
  auto capture = PausePhase::capture(*open, inputs());
  ASSERT_TRUE(capture.has_value());
  auto derived = PausePhase::derive(*capture, control);
  ASSERT_FALSE(derived.has_value());
  EXPECT_TRUE(derived.error().is<core::EngineError::Cancelled>());
}

}  // namespace
}  // namespace dravenil::session::transcript
