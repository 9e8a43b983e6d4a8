#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "db/database.h"
#include "db/edit_append.h"
#include "db/migrate.h"
#include "db/requests.h"
#include "db_fixture.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_payload.h"
#include "dravenil-session/bundle/project.h"
#include "dravenil-session/session/session.h"
#include "dravenil-testing/ids.h"
#include "session/bundle.h"
#include "session/core.h"
#include "session/session_lock.h"
#include "session_fixture.h"
#include "temp_dir.h"
#include "transcript/commit.h"

namespace dravenil::session {
namespace {

using core::EngineError;
using dravenil::test::request;

const core::WorkspaceToken kStudio = *core::WorkspaceToken::parse("20000000-0000-4000-8000-000000000001");
const core::WorkspaceToken kArchive = *core::WorkspaceToken::parse("20000000-0000-4000-8000-000000000002");

class WorkspaceMembership : public ::testing::Test {
 protected:
  std::optional<std::string> stored_token(const std::filesystem::path& package) {
    auto conn = db::Connection::open(Bundle::at(package).database().string(), db::OpenMode::read_only);
    EXPECT_TRUE(conn.has_value());
    if (!conn) return "unreadable";
    return testing::text_value(*conn, "SELECT workspace_token FROM session");
  }
  std::int64_t stored(const std::filesystem::path& package, std::string_view sql) {
    auto conn = db::Connection::open(Bundle::at(package).database().string(), db::OpenMode::read_only);
    EXPECT_TRUE(conn.has_value());
    return conn ? testing::scalar(*conn, sql) : -1;
  }

  // The row of one cut made under `id`, as a closed package stores it.
  static void store_cut(db::Database& database, const core::RequestId& id) {
    core::History history;
    auto recorded =
        history.record_cut(id, dravenil::test::cut_id(1),
                           core::Cut{core::Frames{100}, core::Frames{900}, core::Frames{0}}, core::CutHint::exact);
    ASSERT_TRUE(recorded.has_value() && recorded->append);
    auto tx = database.transaction();
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(db::edits::write_append(*tx, *recorded->append).has_value());
    ASSERT_TRUE(tx->commit().has_value());
  }

  testing::TempDir dir;
};

TEST_F(WorkspaceMembership, AnOpenProjectJoinsAndLeavesUnderRequestIds) {
  const auto package = dir / "Open.dravenil";
  auto made = Session::create(package, "Show", BundleFacts{});
  ASSERT_TRUE(made.has_value()) << made.error().message();
  auto& session = *made;
  EXPECT_EQ(session->workspace(), core::Result<std::optional<core::WorkspaceToken>>(std::nullopt));

  ASSERT_TRUE(session->set_workspace(request(1), kStudio).has_value());
  EXPECT_EQ(session->workspace(), core::Result<std::optional<core::WorkspaceToken>>(kStudio));
  EXPECT_EQ(stored_token(package), kStudio.to_string());
  EXPECT_EQ(stored(package, "SELECT count(*) FROM requests WHERE kind = 'workspace' AND result = '{}'"), 1);

  // The same request again is answered without writing.
  ASSERT_TRUE(session->set_workspace(request(1), kArchive).has_value());
  EXPECT_EQ(session->workspace(), core::Result<std::optional<core::WorkspaceToken>>(kStudio));
  EXPECT_EQ(stored_token(package), kStudio.to_string());

  // An id that stored another command's result, or that an edit batch holds,
  // is another command's.
  {
    auto held = session->core().command();
    Open& open = *session->core().state(held);
    auto tx = open.db.transaction();
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(db::requests::insert_request_json(*tx, request(2), "settings", "{}").has_value());
    ASSERT_TRUE(tx->commit().has_value());
    core::PendingRecording pending(open.history);
    auto recorded = open.history.record_batch(
        request(3),
        {core::NewEdit{core::EditPayload(core::ChapterAddPayload{{}, core::ChapterAnchor::head(), "Intro"})}});
    ASSERT_TRUE(recorded.has_value() && recorded->append);
    ASSERT_TRUE(transcript::commit::commit(open, std::nullopt, recorded->append).has_value());
    pending.keep();
  }
  for (int reused : {2, 3}) {
    EXPECT_EQ(session->set_workspace(request(reused), kArchive).error(),
              EngineError(EngineError::RequestIdReused{request(reused)}));
  }
  EXPECT_EQ(session->workspace(), core::Result<std::optional<core::WorkspaceToken>>(kStudio));

  // Leaving clears the column.
  ASSERT_TRUE(session->set_workspace(request(4), std::nullopt).has_value());
  EXPECT_EQ(session->workspace(), core::Result<std::optional<core::WorkspaceToken>>(std::nullopt));
  EXPECT_EQ(stored(package, "SELECT workspace_token IS NULL FROM session"), 1);

  ASSERT_TRUE(session->close().has_value());
  EXPECT_EQ(session->workspace().error(), EngineError(EngineError::UnknownSession{}));
  EXPECT_EQ(session->set_workspace(request(5), kStudio).error(), EngineError(EngineError::UnknownSession{}));
}

TEST_F(WorkspaceMembership, TheTokenIsLoadedWithTheProject) {
  const auto package = dir / "Reopened.dravenil";
  testing::make_package(package);
  ASSERT_TRUE(Session::set_closed_workspace(package, BundleFacts{}, request(1), kArchive).has_value());
  auto opened = Session::open(package, testing::local_facts());
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  EXPECT_EQ(opened->session->workspace(), core::Result<std::optional<core::WorkspaceToken>>(kArchive));
}

TEST_F(WorkspaceMembership, AClosedProjectIsWrittenUnderItsLockAndLeftClosed) {
  const auto package = dir / "Shut.dravenil";
  testing::make_package(package);
  ASSERT_TRUE(Session::set_closed_workspace(package, BundleFacts{}, request(1), kStudio).has_value());
  EXPECT_EQ(stored_token(package), kStudio.to_string());
  EXPECT_EQ(stored(package, "SELECT count(*) FROM requests WHERE request_id = '" + request(1).to_string() +
                                "' AND kind = 'workspace' AND result = '{}'"),
            1);
  // The package is closed and unlocked again.
  EXPECT_TRUE(SessionLock::acquire(Bundle::at(package).lock_file()).has_value());

  // A repeated request writes nothing; an id of an edit is refused.
  ASSERT_TRUE(Session::set_closed_workspace(package, BundleFacts{}, request(1), kArchive).has_value());
  EXPECT_EQ(stored_token(package), kStudio.to_string());
  {
    auto database = testing::open_for_writing(Bundle::at(package).database());
    ASSERT_TRUE(database.has_value());
    store_cut(*database, request(2));
    ASSERT_TRUE(db::Database::close(std::move(*database)).has_value());
  }
  auto reused = Session::set_closed_workspace(package, BundleFacts{}, request(2), kArchive);
  ASSERT_FALSE(reused.has_value());
  EXPECT_EQ(reused.error(), EngineError(EngineError::RequestIdReused{request(2)}));

  ASSERT_TRUE(Session::set_closed_workspace(package, BundleFacts{}, request(3), std::nullopt).has_value());
  EXPECT_EQ(stored(package, "SELECT workspace_token IS NULL FROM session"), 1);
}

TEST_F(WorkspaceMembership, AClosedProjectOfAnOlderSchemaIsBroughtUpToDate) {
  const auto package = dir / "Nine.dravenil";
  ASSERT_TRUE(Bundle::at(package).create().has_value());
  testing::build_at(Bundle::at(package).database(), 9);
  ASSERT_TRUE(Session::set_closed_workspace(package, BundleFacts{}, request(1), kStudio).has_value());
  EXPECT_EQ(stored(package, "PRAGMA user_version"), db::migrate::latest(db::migrate::steps()));
  EXPECT_EQ(stored_token(package), kStudio.to_string());
}

TEST_F(WorkspaceMembership, ClosedProjectRefusals) {
  const auto package = dir / "Shut.dravenil";
  testing::make_package(package);
  const auto empty = dir / "Empty.dravenil";
  std::filesystem::create_directory(empty);

  EXPECT_EQ(Session::set_closed_workspace(package, BundleFacts{.volume_is_local = false}, request(1), kStudio).error(),
            EngineError(EngineError::SessionOnNetworkVolume{package.string()}));
  EXPECT_TRUE(
      Session::set_closed_workspace(empty, BundleFacts{}, request(1), kStudio).error().is<EngineError::IoError>());
  {
    testing::ChildLock other(Bundle::at(package).lock_file());
    ASSERT_TRUE(other.held());
    EXPECT_EQ(Session::set_closed_workspace(package, BundleFacts{}, request(1), kStudio).error(),
              EngineError(EngineError::SessionLocked{}));
  }
  {
    auto opened = Session::open(package, testing::local_facts());
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    EXPECT_EQ(Session::set_closed_workspace(package, BundleFacts{}, request(1), kStudio).error(),
              EngineError(EngineError::SessionLocked{}));
  }
  EXPECT_EQ(stored_token(package), std::nullopt);
  EXPECT_EQ(stored(package, "SELECT count(*) FROM requests"), 0);
}

}  // namespace
}  // namespace dravenil::session

namespace dravenil::session {
namespace {

TEST_F(WorkspaceMembership, PeeksReadAClosedProjectWithoutChangingIt) {
  const auto package = dir / "Peek.dravenil";
  testing::make_package(package);
  using Token = std::optional<std::optional<core::WorkspaceToken>>;
  EXPECT_EQ(project::workspace_token(package), Token(std::optional<core::WorkspaceToken>()));
  EXPECT_EQ(project::take_tracks(package), std::optional(std::vector<core::TakeTrack>{}));
  ASSERT_TRUE(Session::set_closed_workspace(package, BundleFacts{}, dravenil::test::request(1), kStudio).has_value());
  EXPECT_EQ(project::workspace_token(package), Token(kStudio));

  // Unreadable: no database, or a schema these reads do not know.
  const auto old = dir / "Eight.dravenil";
  ASSERT_TRUE(Bundle::at(old).create().has_value());
  testing::build_at(Bundle::at(old).database(), 8);
  for (const auto& unreadable : {dir / "Missing.dravenil", old}) {
    EXPECT_EQ(project::workspace_token(unreadable), Token()) << unreadable;
    EXPECT_EQ(project::take_tracks(unreadable), std::nullopt) << unreadable;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "Missing.dravenil"));
  EXPECT_EQ(stored(old, "PRAGMA user_version"), 8);
}

}  // namespace
}  // namespace dravenil::session
