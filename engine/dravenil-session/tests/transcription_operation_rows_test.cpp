// The rows of transcription operations: which operations may still take
// members, which are open, and how a commit sweeps fully settled add-files
// operations along.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "db/transcription_operations.h"
#include "db_fixture.h"
#include "dravenil-core/json.h"
#include "dravenil-testing/ids.h"
#include "project_fixture.h"
#include "row_faults.h"

namespace dravenil::session::testing {
namespace {

namespace ops = db::transcription_operations;
using core::GroupState;
using dravenil::test::id_ending;
using dravenil::test::uuid_ending;

const core::Uuid kA = uuid_ending(0xa1);
const core::Uuid kB = uuid_ending(0xb1);
const core::Uuid kC = uuid_ending(0xc1);

core::TrackId track(std::uint8_t n) { return id_ending<core::TrackId>(n); }

class OperationRows : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    // Members name tracks; these tests are about the operations alone.
    exec(conn(), "PRAGMA foreign_keys = 0");
  }

  // An operation row as the workflow's insert leaves it; the intent's text is
  // not read by anything tested here.
  void add(const core::Uuid& id, bool add_files, const GroupState& state) {
    auto failed = try_run(conn(),
                          "INSERT INTO transcription_operations (id, intent, state, add_files) "
                          "VALUES (?1, '{}', ?2, CAST(?3 AS INTEGER))",
                          {id.to_string(), core::json::to_text(state), add_files ? "1" : "0"});
    ASSERT_FALSE(failed.has_value()) << *failed;
  }
  void claim(const core::Uuid& operation, std::uint8_t member) {
    auto done = ops::claim(conn(), operation, track(member));
    ASSERT_TRUE(done.has_value()) << done.error().message;
  }
  void settle(std::uint8_t member) {
    auto done = ops::settle(conn(), track(member));
    ASSERT_TRUE(done.has_value()) << done.error().message;
  }
  std::string state_of(const core::Uuid& id) {
    return text_value(conn(), "SELECT state FROM transcription_operations WHERE id = '" + id.to_string() + "'")
        .value_or("<none>");
  }
};

TEST_F(OperationRows, OnlyAnOpenAddFilesOperationTakesMembers) {
  add(kA, true, {GroupState::Adding{}});
  add(kB, false, {GroupState::Prepared{}});
  claim(kA, 1);

  auto run = ops::claim(conn(), kB, track(2));
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().code, SQLITE_NOTFOUND);
  auto unknown = ops::claim(conn(), kC, track(2));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code, SQLITE_NOTFOUND);

  // A track belongs to one operation at most, the same one included.
  auto again = ops::claim(conn(), kA, track(1));
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().primary(), SQLITE_CONSTRAINT);

  settle(1);
  ASSERT_TRUE(ops::commit(conn(), kA, {}).has_value());
  auto committed = ops::claim(conn(), kA, track(3));
  ASSERT_FALSE(committed.has_value());
  EXPECT_EQ(committed.error().code, SQLITE_NOTFOUND);
  EXPECT_EQ(scalar(conn(), "SELECT count(*) FROM transcription_add_members"), 1);
}

TEST_F(OperationRows, MembersOnlyEverSettle) {
  add(kA, true, {GroupState::Adding{}});
  add(kB, true, {GroupState::Adding{}});
  auto status = [&](const core::Uuid& id) {
    auto read = ops::add_status(conn(), id);
    EXPECT_TRUE(read.has_value()) << corrupt_detail(read);
    return read.value_or(ops::AddStatus{true, true});
  };
  EXPECT_EQ(status(kA), (ops::AddStatus{false, false}));
  claim(kA, 1);
  claim(kA, 2);
  EXPECT_EQ(status(kA), (ops::AddStatus{true, false}));
  settle(1);
  EXPECT_EQ(status(kA), (ops::AddStatus{true, true}));
  settle(2);
  settle(2);  // nothing left to settle: no error
  settle(9);  // not a member at all
  EXPECT_EQ(status(kA), (ops::AddStatus{false, true}));
  EXPECT_EQ(status(kB), (ops::AddStatus{false, false}));
}

TEST_F(OperationRows, ACommitSweepsFullySettledAddFilesOperations) {
  add(kA, false, {GroupState::Recognizing{}});
  const core::Uuid settled = uuid_ending(0x01), unsettled = uuid_ending(0x02), empty = uuid_ending(0x03),
                   run = uuid_ending(0x04);
  add(settled, true, {GroupState::Adding{}});
  add(unsettled, true, {GroupState::Prepared{}});
  add(empty, true, {GroupState::Adding{}});
  add(run, false, {GroupState::Prepared{}});
  claim(settled, 1);
  claim(settled, 2);
  claim(unsettled, 3);
  claim(unsettled, 4);
  settle(1);
  settle(2);
  settle(3);

  const std::vector<std::pair<core::TrackId, core::TranscriptId>> pairs{
      {track(1), id_ending<core::TranscriptId>(0x71)}, {track(2), id_ending<core::TranscriptId>(0x72)}};
  ASSERT_TRUE(ops::commit(conn(), kA, pairs).has_value());

  const std::string committed = core::json::to_text(GroupState{GroupState::Committed{pairs}});
  EXPECT_EQ(state_of(kA), committed);
  EXPECT_EQ(state_of(settled), committed);
  EXPECT_EQ(state_of(unsettled), R"("Prepared")");
  EXPECT_EQ(state_of(empty), R"("Adding")");
  EXPECT_EQ(state_of(run), R"("Prepared")");
}

TEST_F(OperationRows, UpdateWritesWhateverItIsGiven) {
  add(kA, false, {GroupState::Prepared{}});
  const GroupState failed{GroupState::Failed{{core::TranscriptionFailureCode::read_failed, 5}}};
  ASSERT_TRUE(ops::update(conn(), kA, failed).has_value());
  EXPECT_EQ(state_of(kA), core::json::to_text(failed));
  ASSERT_TRUE(ops::update(conn(), kA, {GroupState::Adding{}}).has_value());
  EXPECT_EQ(state_of(kA), R"("Adding")");
  ASSERT_TRUE(ops::update(conn(), kB, {GroupState::Adding{}}).has_value());  // unknown: nothing
  EXPECT_EQ(scalar(conn(), "SELECT count(*) FROM transcription_operations"), 1);
}

TEST_F(OperationRows, TheOutstandingAddIsTheNewestOpenOneWithMembers) {
  auto outstanding = [&] {
    auto read = ops::outstanding_add(conn());
    EXPECT_TRUE(read.has_value()) << corrupt_detail(read);
    return read.value_or(uuid_ending(0xff));
  };
  auto owns = [&] {
    auto read = ops::owns_transcription(conn());
    EXPECT_TRUE(read.has_value()) << corrupt_detail(read);
    return read.value_or(false);
  };
  EXPECT_EQ(outstanding(), std::nullopt);
  EXPECT_FALSE(owns());

  add(kA, true, {GroupState::Adding{}});
  add(kB, true, {GroupState::Adding{}});
  add(kC, true, {GroupState::Adding{}});
  EXPECT_TRUE(owns());
  EXPECT_EQ(outstanding(), std::nullopt);  // none has members yet
  claim(kA, 1);
  claim(kB, 2);
  EXPECT_EQ(outstanding(), kB);
  settle(2);
  ASSERT_TRUE(ops::update(conn(), kB, {GroupState::Committed{}}).has_value());
  EXPECT_EQ(outstanding(), kA);
  // A failed add-files operation is still open.
  ASSERT_TRUE(ops::update(conn(), kA, {GroupState::Refused{}}).has_value());
  EXPECT_EQ(outstanding(), kA);

  // A committed operation still owns the project's transcription.
  exec(conn(), "DELETE FROM transcription_add_members");
  exec(conn(), "DELETE FROM transcription_operations WHERE id != '" + kB.to_string() + "'");
  EXPECT_TRUE(owns());
}

TEST_F(OperationRows, AnUnreadableOperationIdIsCorrupt) {
  exec(conn(), "INSERT INTO transcription_operations VALUES ('op', '{}', '\"Adding\"', 1)");
  exec(conn(), "INSERT INTO transcription_add_members VALUES ('t', 'op', 0)");
  EXPECT_EQ(corrupt_detail(ops::outstanding_add(conn())), "transcription_operations.id is not a UUID");
}

}  // namespace
}  // namespace dravenil::session::testing
