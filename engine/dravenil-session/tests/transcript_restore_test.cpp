#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "db/requests.h"
#include "db_fixture.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-session/session/session.h"
#include "dravenil-session/transcript/restore_command.h"
#include "dravenil-testing/ids.h"
#include "session/core.h"
#include "session_fixture.h"
#include "temp_dir.h"
#include "track_rows.h"
#include "transcript/commit.h"
#include "transcript/restore.h"

namespace dravenil::session::transcript::restore {
namespace {

using core::EngineError;
using core::Frames;

constexpr std::uint32_t kRate = 16000;

using dravenil::test::request;

core::transcript::membership::CutSource source(const core::CutId& cut, const core::CutId& run, std::string text) {
  core::transcript::membership::CutSource made;
  made.cut_id = cut;
  made.run_id = run;
  made.refs = {core::PauseRef{Frames{1}, Frames{2}}};
  made.texts = {std::move(text)};
  return made;
}

// Records `count` cuts of one second each, two seconds apart from `first`
// seconds on, as one batch; answers their ids in start order.
std::vector<core::CutId> record_cuts(core::History& history, const core::RequestId& id, int first, int count) {
  std::vector<core::NewEdit> edits;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t start = static_cast<std::uint64_t>(first + 2 * i) * kRate;
    edits.push_back(core::NewEdit{
        core::NewEdit::CutEdit{core::Cut{Frames{start}, Frames{start + kRate}, Frames{0}}, core::CutHint::exact}});
  }
  auto recorded = history.record_batch(id, std::move(edits));
  EXPECT_TRUE(recorded.has_value());
  std::vector<core::CutId> ids;
  for (const auto& row : recorded->value.rows) ids.push_back(*row.cut_id);
  return ids;
}

TEST(RunRemoves, RemovesEveryActiveCutOfTheRun) {
  core::History history;
  const auto run = record_cuts(history, request(1), 1, 3);
  const auto alone = record_cuts(history, request(2), 10, 1);
  const std::vector<core::transcript::membership::CutSource> sources{
      source(run[0], run[0], "a"), source(run[1], run[0], "b"), source(run[2], run[0], "c")};
  const auto removed = [](const std::vector<core::NewEdit>& edits) {
    std::vector<core::CutId> ids;
    for (const auto& edit : edits) ids.push_back(std::get<core::NewEdit::RemoveEdit>(edit.value).cut_id);
    return ids;
  };

  auto of_alone = run_removes(history, sources, alone[0]);
  ASSERT_TRUE(of_alone.has_value());
  EXPECT_EQ(removed(*of_alone), alone);
  auto of_middle = run_removes(history, sources, run[1]);
  ASSERT_TRUE(of_middle.has_value());
  EXPECT_EQ(removed(*of_middle), run);

  auto restored = history.record_batch(request(3), std::move(*of_middle));
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(run_removes(history, sources, run[0]), std::unexpected(EngineError(EngineError::CutNotActive{run[0]})));
  const auto never = *core::CutId::parse("20000000-0000-4000-8000-000000000099");
  EXPECT_EQ(run_removes(history, sources, never), std::unexpected(EngineError(EngineError::UnknownCut{})));
}

// An open project with one decoded track (no audio needed: restore reads none)
// and two runs of cuts: run A of three cuts with their cut sources, and a cut B
// made alone.
class RestoreCommand : public ::testing::Test {
 protected:
  template <class Body>
  auto with_open(Body&& body) {
    auto held = session->core().command();
    return body(*session->core().state(held));
  }

  void SetUp() override {
    package = dir / "p.dravenil";
    testing::make_package(package);
    auto open = testing::open_state(package);
    ASSERT_TRUE(open.has_value());
    open->tracks.push_back(Track{testing::imported_row("host", 30 * kRate), core::TrackState{}, nullptr});
    open->rate = core::SampleRate{kRate};
    auto made = Core::make(package, true, false, testing::kSessionId, std::move(*open));
    ASSERT_TRUE(made.has_value()) << made.error().message();
    session = Session::make(std::move(*made));

    with_open([&](Open& open) {
      core::History next = open.history;
      run_a = record_cuts(next, request(1), 1, 3);
      run_b = record_cuts(next, request(2), 20, 1);
      ASSERT_EQ(next.rows().size(), 4u);
      core::Append append{std::vector<core::EditRow>(next.rows().begin(), next.rows().end()), {}};
      ASSERT_TRUE(commit::overlay(open, std::move(next), append).has_value());
      open.transcripts.cut_sources = {source(run_a[0], run_a[0], "um"), source(run_a[1], run_a[0], "uh"),
                                      source(run_a[2], run_a[0], "er")};
    });
  }

  std::int64_t count(std::string_view sql) {
    return with_open([&](Open& open) { return testing::scalar(open.db.conn(), sql); });
  }
  std::vector<core::CutId> active() {
    return with_open([&](Open& open) {
      std::vector<core::CutId> ids;
      for (const auto& cut : open.history.cut_snapshots()) ids.push_back(cut.cut_id);
      return ids;
    });
  }

  testing::TempDir dir;
  std::filesystem::path package;
  std::shared_ptr<Session> session;
  std::vector<core::CutId> run_a;
  std::vector<core::CutId> run_b;
};

TEST_F(RestoreCommand, RestoresTheWholeRunInOneBatchUnderTheRequestId) {
  auto restored = session->restore(request(5), run_a[1]);
  ASSERT_TRUE(restored.has_value()) << restored.error().message();
  EXPECT_EQ(restored->batch_id, request(5));
  EXPECT_EQ(restored->edit_ids, (std::vector<core::EditId>{core::EditId{5}, core::EditId{6}, core::EditId{7}}));
  EXPECT_EQ(restored->texts, (std::vector<std::string>{"um"}));
  EXPECT_EQ(restored->refs.size(), 1u);
  ASSERT_EQ(restored->snapshot.cuts.size(), 1u);
  EXPECT_EQ(restored->snapshot.cuts[0].cut_id, run_b[0]);
  EXPECT_EQ(active(), run_b);

  EXPECT_EQ(count(fmt::format("SELECT count(*) FROM edits WHERE kind = 'remove' AND batch_id = '{}'",
                              request(5).to_string())),
            3);
  auto stored = with_open([&](Open& open) { return db::requests::find_request(open.db.conn(), request(5)); });
  ASSERT_TRUE(stored.has_value() && stored->has_value());
  EXPECT_EQ((*stored)->kind, "restore");
  EXPECT_EQ((*stored)->result, fmt::format(R"({{"batch_id":"{}","edit_ids":[5,6,7]}})", request(5).to_string()));
}

TEST_F(RestoreCommand, RepeatAnswersTheSameEditsAndWritesNothing) {
  auto first = session->restore(request(5), run_b[0]);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ(first->edit_ids, (std::vector<core::EditId>{core::EditId{5}}));
  EXPECT_TRUE(first->texts.empty());

  auto again = session->restore(request(5), run_b[0]);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->batch_id, first->batch_id);
  EXPECT_EQ(again->edit_ids, first->edit_ids);
  EXPECT_EQ(again->snapshot.cuts, first->snapshot.cuts);
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 5);
  EXPECT_EQ(count("SELECT count(*) FROM requests"), 1);
}

TEST_F(RestoreCommand, Refusals) {
  ASSERT_TRUE(session->restore(request(5), run_b[0]).has_value());
  // A settings result under the id.
  with_open([&](Open& open) {
    auto tx = open.db.transaction();
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(db::requests::insert_request_json(*tx, request(6), "settings", "{}").has_value());
    ASSERT_TRUE(tx->commit().has_value());
  });
  struct Case {
    const char* what;
    core::RequestId id;
    core::CutId cut;
    EngineError error;
  };
  const auto never = *core::CutId::parse("20000000-0000-4000-8000-000000000099");
  const Case cases[] = {
      {"cut already restored", request(7), run_b[0], EngineError::CutNotActive{run_b[0]}},
      {"cut never made", request(7), never, EngineError::UnknownCut{}},
      {"id of the cuts' own batch", request(1), run_a[0], EngineError::RequestIdReused{request(1)}},
      {"id stored by settings", request(6), run_a[0], EngineError::RequestIdReused{request(6)}},
  };
  for (const auto& c : cases) {
    auto refused = session->restore(c.id, c.cut);
    ASSERT_FALSE(refused.has_value()) << c.what;
    EXPECT_EQ(refused.error(), c.error) << c.what;
  }
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 5);
  EXPECT_EQ(active(), run_a);
}

TEST_F(RestoreCommand, FullDiskLeavesHistoryAndDatabaseAsTheyWere) {
  with_open([&](Open& open) {
    testing::exec(open.db.conn(),
                  "CREATE TRIGGER bloat AFTER INSERT ON edits BEGIN "
                  "INSERT INTO requests (request_id, kind, result) "
                  "VALUES ('bloat', 'x', printf('%.*c', 200000, 'x')); END;");
    const auto pages = testing::scalar(open.db.conn(), "PRAGMA page_count");
    testing::exec(open.db.conn(), fmt::format("PRAGMA max_page_count = {}", pages));
  });
  auto full = session->restore(request(5), run_a[0]);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error(), EngineError(EngineError::InsufficientDiskSpace{4096, 0}));
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 4);
  EXPECT_EQ(count("SELECT count(*) FROM requests"), 0);
  EXPECT_EQ(active().size(), 4u);
  with_open([&](Open& open) { EXPECT_EQ(open.history.rows().size(), 4u); });
}

TEST_F(RestoreCommand, ClosedSessionIsUnknown) {
  ASSERT_TRUE(session->close().has_value());
  auto refused = session->restore(request(5), run_a[0]);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EngineError(EngineError::UnknownSession{}));
}

}  // namespace
}  // namespace dravenil::session::transcript::restore
