// The project database handle: creating, opening read-only, turning writable,
// snapshots, settings, checkpoints, and refusing damaged or foreign files without
// touching them.

#include <gtest/gtest.h>

#include <fstream>

#include "db/database.h"
#include "db/uri_path.h"
#include "db_fixture.h"
#include "seed_rows.h"
#include "temp_dir.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using db::Database;

Database create(const std::filesystem::path& path) {
  auto made = Database::create_with(path, kSessionId, "Interview", db::migrate::steps());
  EXPECT_TRUE(made.has_value()) << made.error().message();
  return std::move(*made);
}

// A closed project: created, given some rows, checkpointed into the main file.
void make_project(const std::filesystem::path& path, int rows = 0) {
  Database db = create(path);
  exec(db.conn(), "INSERT INTO participants (id, name, colour) VALUES ('p', 'Ann', 'blue')");
  exec(db.conn(), "BEGIN");
  for (int i = 0; i < rows; ++i) {
    auto insert = Statement::prepare(db.conn(), "INSERT INTO requests VALUES (?1, 'settings', ?2)");
    insert->bind(1, "request-" + std::to_string(i)).bind(2, std::string(200, 'x'));
    ASSERT_TRUE(insert->run().has_value());
  }
  exec(db.conn(), "COMMIT");
  ASSERT_TRUE(db.checkpoint().has_value());
  ASSERT_TRUE(Database::close(std::move(db)).has_value());
}

TEST(CreateWith, ConfiguresTheConnection) {
  TempDir dir;
  Database db = create(dir / "session.sqlite");
  EXPECT_EQ(text_value(db.conn(), "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(scalar(db.conn(), "PRAGMA synchronous"), 2);
  EXPECT_EQ(scalar(db.conn(), "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(scalar(db.conn(), "PRAGMA fullfsync"), 1);
  EXPECT_EQ(scalar(db.conn(), "PRAGMA checkpoint_fullfsync"), 1);
  EXPECT_EQ(scalar(db.conn(), "PRAGMA wal_autocheckpoint"), 1000);
  EXPECT_TRUE(db.conn().autocommit());
  EXPECT_EQ(db.path(), dir / "session.sqlite");
}

TEST(CreateWith, RefusesAnExistingFileAndLeavesIt) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  std::ofstream(path) << "someone else's notes";
  auto made = Database::create_with(path, kSessionId, "x", db::migrate::steps());
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(), EngineError(EngineError::IoError{path.string(), "a session database already exists"}));
  EXPECT_EQ(file_bytes(path), "someone else's notes");
}

TEST(CreateWith, RefusesADanglingLinkRatherThanCreatingWhereItPoints) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  std::filesystem::create_symlink(dir / "elsewhere.sqlite", path);
  auto made = Database::create_with(path, kSessionId, "x", db::migrate::steps());
  ASSERT_FALSE(made.has_value());
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.sqlite"));
}

TEST(CreateWith, AFailingStepCommitsNothing) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  static constexpr db::migrate::Migration broken[] = {
      {[](Connection& conn) { return conn.exec("CREATE TABLE session (singleton INTEGER PRIMARY KEY)"); }, 1},
      {[](Connection& conn) { return conn.exec("CREATE TABLE session (again INTEGER)"); }, 2},
  };
  auto made = Database::create_with(path, kSessionId, "x", broken);
  ASSERT_FALSE(made.has_value());
  ASSERT_TRUE(made.error().is<EngineError::IoError>()) << made.error().message();
  EXPECT_EQ(made.error().get_if<EngineError::IoError>()->reason, "table session already exists");
  Connection conn = open_plain(path);
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM sqlite_schema"), 0);
  EXPECT_EQ(scalar(conn, "PRAGMA user_version"), 0);
}

TEST(Configure, ReportsAJournalModeThatCannotBecomeWal) {
  auto memory = Connection::open(":memory:", db::OpenMode::memory);
  ASSERT_TRUE(memory.has_value());
  auto configured = Database::configure(std::move(*memory), "mem.sqlite");
  ASSERT_FALSE(configured.has_value());
  EXPECT_EQ(configured.error(),
            EngineError(EngineError::IoError{"mem.sqlite", "SQLite refused WAL mode (journal mode memory)"}));
}

TEST(Open, ReadOnlyThenWritable) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  make_project(path);
  auto reader = Database::read_only(path);
  ASSERT_TRUE(reader.has_value()) << reader.error().message();
  EXPECT_FALSE(reader->conn().autocommit());  // the lifelong read transaction
  EXPECT_FALSE(reader->transaction().has_value());

  auto writer = Database::into_writable(std::move(*reader));
  ASSERT_TRUE(writer.has_value()) << writer.error().message();
  EXPECT_TRUE(writer->conn().autocommit());
  EXPECT_EQ(scalar(writer->conn(), "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(scalar(writer->conn(), "PRAGMA synchronous"), 2);
  EXPECT_EQ(scalar(writer->conn(), "SELECT count(*) FROM participants"), 1);
}

TEST(Open, WritableRecreatesMissingRebuildableTables) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  {
    Database db = create(path);
    seed_rows(db.conn(), 13);
    exec(db.conn(), "DROP TABLE aligned_words; DROP TABLE wordless_set; DROP TABLE processed_caches;");
  }
  std::string others;
  {
    Connection conn = open_plain(path);
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM alignment_passes"), 2);
    for (const auto& table : user_tables(conn)) {
      if (table != "alignment_passes") others += dump(conn, table, column_names(conn, table));
    }
  }
  auto db = open_for_writing(path);
  ASSERT_TRUE(db.has_value()) << db.error().message();
  Connection& conn = db->conn();
  EXPECT_EQ(column_names(conn, "aligned_words").size(), 12u);
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM alignment_passes"), 0);
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM aligned_words"), 0);
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM sqlite_schema WHERE name IN ('wordless_set', 'processed_caches')"), 2);
  std::string after;
  for (const auto& table : user_tables(conn)) {
    if (table != "alignment_passes" && table != "aligned_words" && table != "wordless_set" &&
        table != "processed_caches") {
      after += dump(conn, table, column_names(conn, table));
    }
  }
  EXPECT_EQ(after, others);
}

TEST(Open, WritableKeepsAlignmentRowsWhenBothTablesExist) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  {
    Database db = create(path);
    seed_rows(db.conn(), 13);
  }
  auto db = open_for_writing(path);
  ASSERT_TRUE(db.has_value()) << db.error().message();
  EXPECT_EQ(scalar(db->conn(), "SELECT count(*) FROM alignment_passes"), 2);
  EXPECT_EQ(scalar(db->conn(), "SELECT count(*) FROM aligned_words"), 2);
}

TEST(Checkpoint, IsBusyWhileAReaderHoldsASnapshot) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  Database db = create(path);
  auto snapshot = Database::snapshot(path);
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error().message();
  EXPECT_EQ(scalar(snapshot->conn(), "SELECT count(*) FROM session"), 1);
  exec(db.conn(), "INSERT INTO participants (id, name, colour) VALUES ('p', 'Ann', 'blue')");
  EXPECT_EQ(db.checkpoint(), true);
  // The snapshot still sees the state it began with.
  EXPECT_EQ(scalar(snapshot->conn(), "SELECT count(*) FROM participants"), 0);
  ASSERT_TRUE(Database::close(std::move(*snapshot)).has_value());
  EXPECT_EQ(db.checkpoint(), false);
  EXPECT_EQ(std::filesystem::file_size(dir / "session.sqlite-wal"), 0u);
}

TEST(Checkpoint, RecordingPolicySwitchesAutomaticCheckpoints) {
  TempDir dir;
  Database db = create(dir / "session.sqlite");
  ASSERT_TRUE(db.recording_checkpoint_policy(true).has_value());
  EXPECT_EQ(scalar(db.conn(), "PRAGMA wal_autocheckpoint"), 0);
  ASSERT_TRUE(db.recording_checkpoint_policy(false).has_value());
  EXPECT_EQ(scalar(db.conn(), "PRAGMA wal_autocheckpoint"), 1000);
}

TEST(Transaction, DroppedWithoutCommitRollsBack) {
  TempDir dir;
  Database db = create(dir / "session.sqlite");
  {
    auto tx = db.transaction();
    ASSERT_TRUE(tx.has_value());
    exec(tx->conn(), "INSERT INTO participants (id, name, colour) VALUES ('p', 'Ann', 'blue')");
  }
  EXPECT_TRUE(db.conn().autocommit());
  EXPECT_EQ(scalar(db.conn(), "SELECT count(*) FROM participants"), 0);
  {
    auto tx = db.transaction();
    exec(tx->conn(), "INSERT INTO participants (id, name, colour) VALUES ('p', 'Ann', 'blue')");
    ASSERT_TRUE(tx->commit().has_value());
    EXPECT_FALSE(tx->commit().has_value());
  }
  EXPECT_EQ(scalar(db.conn(), "SELECT count(*) FROM participants"), 1);
}

TEST(Transaction, ASecondWriterFailsAtOnceInsteadOfWaiting) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  Database db = create(path);
  Connection other = open_plain(path);
  exec(other, "BEGIN IMMEDIATE");
  auto tx = db.transaction();
  ASSERT_FALSE(tx.has_value());
  EXPECT_EQ(tx.error(), EngineError(EngineError::IoError{path.string(), "database is locked"}));
}

TEST(Snapshot, OpensWithOrWithoutASharedMemoryFile) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  make_project(path);
  ASSERT_FALSE(std::filesystem::exists(dir / "session.sqlite-shm"));
  {
    auto plain = Database::snapshot(path);
    ASSERT_TRUE(plain.has_value()) << plain.error().message();
    EXPECT_EQ(scalar(plain->conn(), "SELECT count(*) FROM participants"), 1);
  }
  {
    Database writer = create(dir / "unused.sqlite");
    auto reader = Database::read_only(path);  // leaves an -shm file while it is open
    ASSERT_TRUE(reader.has_value());
    ASSERT_TRUE(std::filesystem::exists(dir / "session.sqlite-shm"));
    auto through_uri = Database::snapshot(path);
    ASSERT_TRUE(through_uri.has_value()) << through_uri.error().message();
    EXPECT_EQ(scalar(through_uri->conn(), "SELECT count(*) FROM participants"), 1);
  }
  auto missing = Database::snapshot(dir / "absent.sqlite");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().is<EngineError::IoError>());
}

TEST(ScanRead, UriPathEscapesOnlyWhatAUriMustNotHold) {
  EXPECT_EQ(db::scan_read::uri_path("/a b/#1?.sqlite"), "/a b/%231%3F.sqlite");
  EXPECT_EQ(db::scan_read::uri_path("caf\xC3\xA9"), "caf%C3%A9");
  EXPECT_EQ(db::scan_read::uri_path("100%"), "100%25");
  EXPECT_EQ(db::scan_read::uri_path("/plain/path-1_2.sqlite"), "/plain/path-1_2.sqlite");
}

TEST(ScanRead, SnapshotOfAPathThatNeedsEscaping) {
  TempDir dir;
  std::filesystem::create_directory(dir / "a b#?\xC3\xA9%");
  const auto path = dir / "a b#?\xC3\xA9%" / "session.sqlite";
  make_project(path);
  auto reader = Database::read_only(path);  // keeps the -shm file in place
  ASSERT_TRUE(reader.has_value());
  auto snapshot = Database::snapshot(path);
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error().message();
  EXPECT_EQ(scalar(snapshot->conn(), "SELECT count(*) FROM participants"), 1);
}

// Damaged and foreign files: each is refused with the engine's error and left
// exactly as it was.
struct Damage {
  const char* name;
  void (*apply)(const std::filesystem::path& path);
  bool (*expected)(const EngineError& error);
};

void overwrite(const std::filesystem::path& path, std::uintmax_t offset, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool is_corrupt(const EngineError& e) { return e.is<EngineError::SessionCorrupt>(); }

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsRefusedAndLeftUntouched) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  make_project(path, 200);
  GetParam().apply(path);
  const std::string before = file_digest(path);

  auto opened = Database::read_only(path);
  ASSERT_FALSE(opened.has_value());
  EXPECT_TRUE(GetParam().expected(opened.error())) << opened.error().message();
  EXPECT_EQ(file_digest(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, DamagedFile,
    ::testing::Values(
        Damage{"TextFile",
               [](const auto& p) { std::ofstream(p, std::ios::trunc) << "title,duration\nepisode 1,3600\n"; },
               [](const EngineError& e) {
                 return e == EngineError(EngineError::SessionCorrupt{"file is not a database"});
               }},
        Damage{"EmptyFile", [](const auto& p) { std::ofstream(p, std::ios::trunc).flush(); },
               [](const EngineError& e) {
                 return e ==
                        EngineError(EngineError::SessionCorrupt{"the database has no session schema (user_version 0)"});
               }},
        Damage{"Truncated", [](const auto& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2); },
               is_corrupt},
        Damage{"TruncatedInsideTheHeader", [](const auto& p) { std::filesystem::resize_file(p, 60); }, is_corrupt},
        Damage{"PageOverwritten",
               [](const auto& p) { overwrite(p, std::filesystem::file_size(p) - 4096 * 3, std::string(4096, '\x5a')); },
               is_corrupt},
        Damage{"SchemaPageOverwritten", [](const auto& p) { overwrite(p, 100, std::string(2000, '\x07')); },
               is_corrupt},
        Damage{"HeaderMagicChanged", [](const auto& p) { overwrite(p, 0, "SQLite format 4"); }, is_corrupt},
        Damage{"NewerVersion",
               [](const auto& p) {
                 Connection conn = open_plain(p);
                 exec(conn, "PRAGMA user_version = 14");
               },
               [](const EngineError& e) {
                 const auto* m = e.get_if<EngineError::MigrationFailed>();
                 return m != nullptr && m->from == 14 && m->to == 13;
               }},
        Damage{"TooOld",
               [](const auto& p) {
                 Connection conn = open_plain(p);
                 exec(conn, "PRAGMA user_version = 4");
               },
               [](const EngineError& e) {
                 return e == EngineError(EngineError::ProjectTooOld{4, 5});
               }},
        Damage{"ExtraTable",
               [](const auto& p) {
                 Connection conn = open_plain(p);
                 exec(conn, "CREATE TABLE notes (x TEXT)");
               },
               [](const EngineError& e) {
                 return e == EngineError(EngineError::SessionCorrupt{"unexpected table notes"});
               }},
        Damage{"SessionRowMissing",
               [](const auto& p) {
                 Connection conn = open_plain(p);
                 exec(conn, "DELETE FROM session");
               },
               [](const EngineError& e) {
                 return e == EngineError(EngineError::SessionCorrupt{"the session table holds 0 rows"});
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadOnly, AMissingFileIsAFileSystemError) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  auto opened = Database::read_only(path);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), EngineError(EngineError::IoError{path.string(), "No such file or directory"}));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ReadOnly, ADirectoryIsRefused) {
  TempDir dir;
  auto opened = Database::read_only(dir.path());
  ASSERT_FALSE(opened.has_value());
  EXPECT_TRUE(opened.error().is<EngineError::IoError>()) << opened.error().message();
}

}  // namespace
}  // namespace dravenil::session::testing
