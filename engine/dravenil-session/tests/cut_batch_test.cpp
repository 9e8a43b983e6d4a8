// Cut batches through the session: cutting selected words, answering a
// repeated request id from its stored result, skips instead of failures for
// stale and already-cut references, the clean-up checks, and starting over
// when the epoch moves between planning and commit.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "command_session_fixture.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-session/session/session.h"
#include "dravenil-session/transcript/cut_batch.h"
#include "dravenil-testing/ids.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::Frames;
using core::SkipCode;
using core::ViewRef;
using dravenil::test::request;
using transcript::cut_batch::BatchOutcome;
using transcript::cut_batch::CutTokensCommand;

class CutBatch : public CommandSession {
 protected:
  // One track of 1000 frames at 100 Hz with words at [100, 150), [400, 450)
  // and [700, 750), speech under them and silence elsewhere.
  void SetUp() override {
    CommandSession::SetUp();
    open->settings.long_pause = Frames{50};
    const core::TrackId track = add_track("a", speech(1000, {{100, 150}, {400, 450}, {700, 750}}));
    transcript = add_words(track, {{100, 150}, {400, 450}, {700, 750}});
    start();
  }

  ViewRef word(std::uint32_t index) const { return core::TokenRef::engine(transcript, index); }

  core::Revision revision() const { return session->snapshot()->transcript_revision; }
  std::uint64_t epoch() const { return session->snapshot()->derivation_epoch; }

  CutTokensCommand command(std::uint8_t id, std::vector<ViewRef> refs) const {
    return CutTokensCommand{request(id), revision(), std::move(refs)};
  }

  // A plain cut of [start, end) under its own request id.
  void plain_cut(std::uint8_t id, std::uint64_t start, std::uint64_t end) {
    auto made = session->cut({request(id), core::CutId::make(), Frames{start}, Frames{end}, core::CutHint::exact, {}});
    ASSERT_TRUE(made.has_value()) << made.error().message();
  }
};

TEST_F(CutBatch, CutsTheSelectedWordsInOneBatchAndARepeatAnswersTheStoredResult) {
  const auto first = session->cut_tokens(command(1, {word(1), word(2), word(1)}));
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ(first->batch, request(1));
  EXPECT_TRUE(first->skipped.empty());
  ASSERT_FALSE(first->runs.empty());
  std::size_t cuts = 0;
  for (const auto& run : first->runs) {
    ASSERT_FALSE(run.cuts.empty());
    EXPECT_EQ(run.run_id, run.cuts.front().cut);
    EXPECT_GT(run.saved.value, 0U);
    EXPECT_FALSE(run.texts.empty());
    cuts += run.cuts.size();
  }
  EXPECT_EQ(first->snapshot.cuts.size(), cuts);
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'cut_tokens'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM cut_sources"), static_cast<std::int64_t>(cuts));

  const auto again = session->cut_tokens(command(1, {word(0)}));
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->batch, first->batch);
  EXPECT_EQ(again->runs, first->runs);
  EXPECT_EQ(again->skipped, first->skipped);
  EXPECT_EQ(count("SELECT count(*) FROM cut_sources"), static_cast<std::int64_t>(cuts));
  EXPECT_EQ(session->clean_up(command(1, {word(0)}), epoch(), {}).error(),
            EngineError(EngineError::RequestIdReused{request(1)}));

  // Undo takes the whole batch back in one step.
  ASSERT_TRUE(session->undo().has_value());
  EXPECT_TRUE(session->snapshot()->cuts.empty());
}

TEST_F(CutBatch, WordsAlreadyCutAreSkippedAndABatchThatPlacedNothingStoresNothing) {
  const core::Revision before = revision();
  const auto cut = session->cut_tokens(command(1, {word(1)}));
  ASSERT_TRUE(cut.has_value()) << cut.error().message();
  const core::CutId holder = cut->runs.at(0).cuts.at(0).cut;

  // Read at the current revision: already cut, by that cut.
  const auto current = session->cut_tokens(command(2, {word(1)}));
  ASSERT_TRUE(current.has_value()) << current.error().message();
  EXPECT_FALSE(current->batch.has_value());
  EXPECT_TRUE(current->runs.empty());
  EXPECT_EQ(
      current->skipped,
      (std::vector<transcript::batch_result::SkippedRefs>{{{word(1)}, SkipCode{SkipCode::TokenAlreadyCut{holder}}}}));
  EXPECT_EQ(count("SELECT count(*) FROM requests"), 1);

  // Read before the cut: the word changed since, so it is stale; the same
  // request id runs again, since nothing was stored for it.
  const auto older = session->cut_tokens(CutTokensCommand{request(2), before, {word(1)}});
  ASSERT_TRUE(older.has_value()) << older.error().message();
  EXPECT_EQ(older->skipped,
            (std::vector<transcript::batch_result::SkippedRefs>{{{word(1)}, SkipCode{SkipCode::StaleToken{}}}}));

  const auto diagnostics = session->transcript_diagnostics();
  ASSERT_TRUE(diagnostics.has_value());
  EXPECT_EQ(diagnostics->skipped_runs, 2U);
}

TEST_F(CutBatch, RefusalsChangeNothing) {
  const ViewRef unknown = core::TokenRef::engine(transcript, 9);
  struct Case {
    std::string_view name;
    CutTokensCommand command;
    EngineError error;
  };
  const std::vector<Case> cases = {
      {"a reference nothing touched that does not exist", command(1, {word(0), unknown}), EngineError::UnknownToken{}},
      {"a revision newer than the transcript's",
       CutTokensCommand{request(2), core::Revision{revision().value + 1}, {word(0)}}, EngineError::InvalidRange{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = session->cut_tokens(c.command);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().code(), c.error.code());
  }
  EXPECT_EQ(count("SELECT count(*) FROM requests"), 0);
  EXPECT_TRUE(session->snapshot()->cuts.empty());
}

TEST_F(CutBatch, ACleanUpOfAnotherEpochIsStale) {
  const std::uint64_t now = epoch();
  EXPECT_EQ(session->clean_up(command(1, {word(1)}), now + 1, {}).error(), EngineError(EngineError::StaleEpoch{now}));

  // The epoch moves while it plans: stale again, at the new epoch.
  core().set_build_gate([&](std::string_view job) {
    if (job == "dravenil-cut-batch") plain_cut(0x40, 900, 950);
  });
  const auto moved = session->clean_up(command(2, {word(1)}), now, {});
  core().set_build_gate({});
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(moved.error(), EngineError(EngineError::StaleEpoch{epoch()}));
  EXPECT_NE(epoch(), now);
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'clean_up'"), 0);
}

TEST_F(CutBatch, AnEpochMovedUnderTheBatchStartsItOverAtMostThreeTimes) {
  // Each pass after placing its cuts meets another edit elsewhere, `moves`
  // times in a row.
  int left = 0;
  std::uint8_t next_id = 0x40;
  std::uint64_t at = 800;
  const auto race = [&](int moves) {
    left = moves;
    core().set_build_gate([&](std::string_view job) {
      if (job != "dravenil-cut-batch" || left <= 0) return;
      --left;
      plain_cut(next_id++, at, at + 10);
      at += 25;
    });
  };

  race(3);
  const auto committed = session->cut_tokens(command(1, {word(1)}));
  ASSERT_TRUE(committed.has_value()) << committed.error().message();
  EXPECT_EQ(committed->epoch_retries, 3);
  EXPECT_EQ(committed->batch, request(1));
  auto diagnostics = session->transcript_diagnostics();
  ASSERT_TRUE(diagnostics.has_value());
  EXPECT_EQ(diagnostics->epoch_retries, 3U);
  // The stored result keeps the retries of its first commit.
  core().set_build_gate({});
  EXPECT_EQ(session->cut_tokens(command(1, {word(1)}))->epoch_retries, 3);

  race(4);
  const auto busy = session->cut_tokens(command(2, {word(0)}));
  core().set_build_gate({});
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(busy.error(), EngineError(EngineError::SessionBusy{}));
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'cut_tokens'"), 1);
}

}  // namespace
}  // namespace dravenil::session::testing
