#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "child_process.h"
#include "db/database.h"
#include "db/migrate.h"
#include "db_fixture.h"
#include "dravenil-session/session/session.h"
#include "session/bundle.h"
#include "session/core.h"
#include "session/registry.h"
#include "session/session_lock.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace dravenil::session {
namespace {

using core::EngineError;
using testing::local_facts;

const EngineError kBadTitle = EngineError::InvalidSetting{core::SettingName::project_title};

class ProjectLife : public ::testing::Test {
 protected:
  // The stored value of `sql` in the package's database, read without a lock.
  std::optional<std::string> stored_text(const std::filesystem::path& package, std::string_view sql) {
    auto conn = db::Connection::open(Bundle::at(package).database().string(), db::OpenMode::read_only);
    EXPECT_TRUE(conn.has_value());
    return conn ? testing::text_value(*conn, sql) : std::nullopt;
  }
  std::int64_t stored_int(const std::filesystem::path& package, std::string_view sql) {
    auto conn = db::Connection::open(Bundle::at(package).database().string(), db::OpenMode::read_only);
    EXPECT_TRUE(conn.has_value());
    return conn ? testing::scalar(*conn, sql) : -1;
  }

  // Whether a second process can take the package's lock and read its project
  // at once: 0 when it can.
  static int opened_by_another_process(const std::filesystem::path& package) {
    return testing::in_child([&] {
      auto lock = SessionLock::acquire(Bundle::at(package).lock_file());
      if (!lock) return 1;
      auto reader = db::Database::read_only(Bundle::at(package).database());
      return reader ? 0 : 2;
    });
  }

  // SQLite removes the log at the last close; a log left behind is empty.
  static bool log_empty(const std::filesystem::path& package) {
    const auto log = Bundle::at(package).database().string() + "-wal";
    return !std::filesystem::exists(log) || std::filesystem::file_size(log) == 0;
  }

  testing::TempDir dir;
};

TEST_F(ProjectLife, CreateLaysOutANewProjectAndOpensIt) {
  const auto package = dir / "New.dravenil";
  auto made = Session::create(package, "  Morning \t show ", BundleFacts{});
  ASSERT_TRUE(made.has_value()) << made.error().message();
  auto& session = *made;
  const Bundle bundle = Bundle::at(package);
  EXPECT_TRUE(std::filesystem::is_regular_file(bundle.lock_file()));
  EXPECT_TRUE(std::filesystem::is_regular_file(bundle.database()));
  EXPECT_TRUE(std::filesystem::is_directory(bundle.media_dir()));
  EXPECT_TRUE(std::filesystem::is_directory(bundle.cache_dir()));

  EXPECT_EQ(stored_int(package, "PRAGMA user_version"), db::migrate::latest(db::migrate::steps()));
  EXPECT_EQ(stored_text(package, "SELECT title FROM session"), "Morning show");
  EXPECT_EQ(stored_text(package, "SELECT id FROM session"), session->core().session_id().to_string());
  EXPECT_EQ(stored_int(package, "SELECT cursor FROM session"), 0);

  // The package lock is held, and the registry hands this instance to an open.
  EXPECT_EQ(SessionLock::acquire(bundle.lock_file()).error(), EngineError(EngineError::SessionLocked{}));
  EXPECT_EQ(opened_by_another_process(package), 1);
  auto again = Session::open(package, local_facts());
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->session, session);

  auto snapshot = session->snapshot();
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->title, "Morning show");
  EXPECT_TRUE(snapshot->tracks.empty());
  EXPECT_FALSE(snapshot->cursor.undoable);
  EXPECT_EQ(session->undo().error(), EngineError(EngineError::NothingToUndo{}));
  ASSERT_TRUE(session->close().has_value());
}

TEST_F(ProjectLife, RefusedCreatesLeaveNothingBehind) {
  const auto taken = dir / "Taken.dravenil";
  std::filesystem::create_directory(taken);
  std::ofstream(taken / "keep.txt") << "mine";
  struct Case {
    const char* name;
    std::filesystem::path package;
    std::string title;
    BundleFacts facts;
    bool is_io_error;
    std::optional<EngineError> expected;
  };
  const Case cases[] = {
      {"network volume", dir / "Net.dravenil", "Show", BundleFacts{.volume_is_local = false}, false,
       EngineError::SessionOnNetworkVolume{(dir / "Net.dravenil").string()}},
      {"blank title", dir / "Blank.dravenil", " \t\n ", BundleFacts{}, false, kBadTitle},
      {"path taken", taken, "Show", BundleFacts{}, true, std::nullopt},
      {"no parent", dir / "missing" / "New.dravenil", "Show", BundleFacts{}, true, std::nullopt},
  };
  for (const auto& c : cases) {
    auto refused = Session::create(c.package, c.title, c.facts);
    ASSERT_FALSE(refused.has_value()) << c.name;
    if (c.expected) {
      EXPECT_EQ(refused.error(), *c.expected) << c.name;
    }
    EXPECT_EQ(refused.error().is<EngineError::IoError>(), c.is_io_error) << c.name;
    EXPECT_TRUE(std::holds_alternative<registry::Absent>(registry::find(c.package))) << c.name;
  }
  for (const char* gone : {"Net.dravenil", "Blank.dravenil", "missing"}) {
    EXPECT_FALSE(std::filesystem::exists(dir / gone)) << gone;
  }
  // What was at the taken path is untouched.
  EXPECT_FALSE(std::filesystem::exists(taken / "session.sqlite"));
  std::ifstream kept(taken / "keep.txt");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "mine");
}

TEST_F(ProjectLife, CreateWithStudioChecksTheIdentityFirst) {
  const auto refused_at = dir / "Refused.dravenil";
  auto refused = Session::create_with_studio(refused_at, "Show", BundleFacts{}, "voice-isolation", 1000);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EngineError(EngineError::EngineUnavailable{
                                 core::Engine::apple, core::EngineUnavailableCode::unsupported_on_this_mac}));
  EXPECT_FALSE(std::filesystem::exists(refused_at));

  auto made =
      Session::create_with_studio(dir / "Studio.dravenil", "Show", BundleFacts{}, "maker/voice-isolation", 123456);
  ASSERT_TRUE(made.has_value()) << made.error().message();
  auto held = (*made)->core().command();
  const auto& store = (*made)->core().state(held)->studio_store;
  EXPECT_EQ(store.engine_identity, "maker/voice-isolation");
  EXPECT_EQ(store.available_capacity, 123456u);
}

TEST_F(ProjectLife, CloseLeavesThePackageFreeForTheNextOpen) {
  const auto package = dir / "Closed.dravenil";
  auto made = Session::create(package, "Show", BundleFacts{});
  ASSERT_TRUE(made.has_value()) << made.error().message();
  auto session = std::move(*made);
  ASSERT_TRUE(session->rename("Renamed").has_value());

  auto closed = session->close();
  ASSERT_TRUE(closed.has_value()) << closed.error().message();
  EXPECT_EQ(*closed, (CloseReport{.wal_kept = false, .already_closed = false}));
  EXPECT_EQ(session->close(), core::Result<CloseReport>(CloseReport{.wal_kept = false, .already_closed = true}));
  EXPECT_FALSE(session->is_open());
  EXPECT_EQ(session->snapshot().error(), EngineError(EngineError::UnknownSession{}));
  EXPECT_EQ(session->rename("Again").error(), EngineError(EngineError::UnknownSession{}));
  EXPECT_EQ(session->undo().error(), EngineError(EngineError::UnknownSession{}));
  EXPECT_TRUE(std::holds_alternative<registry::Absent>(registry::find(package)));

  // The write-ahead log was emptied into the database, and another process
  // takes the package at once.
  EXPECT_TRUE(log_empty(package));
  EXPECT_EQ(opened_by_another_process(package), 0);
  auto reopened = Session::open(package, local_facts());
  ASSERT_TRUE(reopened.has_value()) << reopened.error().message();
  EXPECT_NE(reopened->session, session);
  EXPECT_EQ(reopened->snapshot.title, "Renamed");
}

TEST_F(ProjectLife, DroppingTheLastHandleClosesTheProject) {
  const auto package = dir / "Dropped.dravenil";
  {
    auto made = Session::create(package, "Show", BundleFacts{});
    ASSERT_TRUE(made.has_value()) << made.error().message();
    EXPECT_EQ(opened_by_another_process(package), 1);
  }
  EXPECT_EQ(opened_by_another_process(package), 0);
  EXPECT_TRUE(std::holds_alternative<registry::Absent>(registry::find(package)));
}

TEST_F(ProjectLife, ABusyDatabaseKeepsItsWriteAheadLogAtClose) {
  const auto package = dir / "Busy.dravenil";
  auto made = Session::create(package, "Show", BundleFacts{});
  ASSERT_TRUE(made.has_value()) << made.error().message();
  ASSERT_TRUE((*made)->rename("Busy show").has_value());
  // A reader in the middle of a read transaction blocks the truncating
  // checkpoint.
  auto reader = db::Database::snapshot(Bundle::at(package).database());
  ASSERT_TRUE(reader.has_value()) << reader.error().message();
  auto closed = (*made)->close();
  ASSERT_TRUE(closed.has_value()) << closed.error().message();
  EXPECT_TRUE(closed->wal_kept);
  EXPECT_FALSE(closed->already_closed);
  ASSERT_TRUE(db::Database::close(std::move(*reader)).has_value());
  EXPECT_EQ(stored_text(package, "SELECT title FROM session"), "Busy show");
}

TEST_F(ProjectLife, RenameStoresTheNormalisedTitleOnly) {
  const auto package = dir / "Rename.dravenil";
  auto made = Session::create(package, "Show", BundleFacts{});
  ASSERT_TRUE(made.has_value()) << made.error().message();
  auto& session = *made;

  EXPECT_EQ(session->rename("  \t ").error(), kBadTitle);
  EXPECT_EQ(stored_text(package, "SELECT title FROM session"), "Show");

  auto renamed = session->rename(" Episode\n 12 ");
  ASSERT_TRUE(renamed.has_value()) << renamed.error().message();
  EXPECT_EQ(renamed->title, "Episode 12");
  EXPECT_EQ(session->snapshot()->title, "Episode 12");
  EXPECT_EQ(stored_text(package, "SELECT title FROM session"), "Episode 12");
  // Nothing enters the edit history, and the folder keeps its name.
  EXPECT_EQ(stored_int(package, "SELECT count(*) FROM edits"), 0);
  EXPECT_FALSE(renamed->cursor.undoable);
  EXPECT_TRUE(std::filesystem::is_directory(package));
}

TEST_F(ProjectLife, RenameClosedWritesUnderThePackageLock) {
  const auto package = dir / "Shut.dravenil";
  testing::make_package(package, "Old title");

  auto renamed = Session::rename_closed(package, BundleFacts{}, "  New   title ");
  ASSERT_TRUE(renamed.has_value()) << renamed.error().message();
  EXPECT_EQ(*renamed, "New title");
  EXPECT_EQ(stored_text(package, "SELECT title FROM session"), "New title");
  // The lock is free again and the write-ahead log checkpointed.
  EXPECT_EQ(opened_by_another_process(package), 0);
  EXPECT_TRUE(log_empty(package));
}

TEST_F(ProjectLife, RenameClosedRefusals) {
  const auto shut = dir / "Shut.dravenil";
  testing::make_package(shut, "Old title");
  const auto empty = dir / "Empty.dravenil";
  std::filesystem::create_directory(empty);

  EXPECT_EQ(Session::rename_closed(shut, BundleFacts{.volume_is_local = false}, "New").error(),
            EngineError(EngineError::SessionOnNetworkVolume{shut.string()}));
  EXPECT_EQ(Session::rename_closed(shut, BundleFacts{}, "\n").error(), kBadTitle);
  EXPECT_TRUE(Session::rename_closed(empty, BundleFacts{}, "New").error().is<EngineError::IoError>());
  {
    testing::ChildLock other(Bundle::at(shut).lock_file());
    ASSERT_TRUE(other.held());
    EXPECT_EQ(Session::rename_closed(shut, BundleFacts{}, "New").error(), EngineError(EngineError::SessionLocked{}));
  }
  {
    auto opened = Session::open(shut, local_facts());
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    EXPECT_EQ(Session::rename_closed(shut, BundleFacts{}, "New").error(), EngineError(EngineError::SessionLocked{}));
  }
  EXPECT_EQ(stored_text(shut, "SELECT title FROM session"), "Old title");
}

}  // namespace
}  // namespace dravenil::session
