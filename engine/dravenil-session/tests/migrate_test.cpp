// Schema versions and migration steps: which stored versions are accepted, what
// every step does to existing rows, and how a failing migration leaves the file.

#include <gtest/gtest.h>

#include <map>

#include "db/database.h"
#include "db/schema_steps.h"
#include "db/settings.h"
#include "db_fixture.h"
#include "dravenil-core/ids.h"
#include "seed_rows.h"
#include "temp_dir.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using db::Database;
namespace migrate = db::migrate;

struct VersionCase {
  std::int64_t stored;
  EngineError expected;
};

class CheckVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CheckVersion, RefusesBeforeAnythingIsWritten) {
  TempDir dir;
  Connection conn = open_plain(dir / "v.sqlite");
  exec(conn, "PRAGMA user_version = " + std::to_string(GetParam().stored));
  auto checked = migrate::check_version(conn, migrate::steps());
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, CheckVersion,
    ::testing::Values(
        VersionCase{
            14,
            EngineError::MigrationFailed{14, 13,
                                         "the session was written by a newer version of Dravenil Studio (schema 14); "
                                         "this version reads schemas 5 through 13"}},
        VersionCase{4, EngineError::ProjectTooOld{4, 5}}, VersionCase{1, EngineError::ProjectTooOld{1, 5}},
        VersionCase{0, EngineError::SessionCorrupt{"the database has no session schema (user_version 0)"}},
        VersionCase{-1, EngineError::SessionCorrupt{"user_version -1 is negative"}}));

TEST(CheckVersion, AcceptsFiveThroughThirteen) {
  TempDir dir;
  Connection conn = open_plain(dir / "v.sqlite");
  for (std::uint32_t version = 5; version <= 13; ++version) {
    exec(conn, "PRAGMA user_version = " + std::to_string(version));
    auto checked = migrate::check_version(conn, migrate::steps());
    ASSERT_TRUE(checked.has_value()) << version;
    EXPECT_EQ(*checked, version);
  }
  EXPECT_EQ(migrate::latest(migrate::steps()), 13u);
  EXPECT_EQ(migrate::latest({}), 0u);
}

// Every older version that is still migrated, built from its own steps and filled
// with rows in every table; the migration must carry every row over.
class MigrateFrom : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(MigrateFrom, EveryRowArrives) {
  const std::uint32_t version = GetParam();
  TempDir dir;
  const auto path = dir / "session.sqlite";
  build_at(path, version);
  std::map<std::string, std::pair<std::vector<std::string>, std::string>> before;
  {
    Connection conn = open_plain(path);
    seed_rows(conn, version);
    for (const auto& table : user_tables(conn)) {
      const auto columns = column_names(conn, table);
      before[table] = {columns, dump(conn, table, columns)};
      EXPECT_FALSE(before[table].second.empty()) << "no rows seeded in " << table;
    }
  }

  auto db = open_for_writing(path);
  ASSERT_TRUE(db.has_value()) << db.error().message();
  Connection& conn = db->conn();

  EXPECT_EQ(scalar(conn, "PRAGMA user_version"), 13);
  for (const auto& [table, contents] : before) {
    EXPECT_EQ(dump(conn, table, contents.first), contents.second) << table;
  }
  if (version < 7) {
    // Tracks keep their insertion order: the old rowid becomes their order.
    EXPECT_EQ(text_value(conn,
                         "SELECT group_concat(id || '=' || track_order, ',') FROM "
                         "(SELECT id, track_order FROM tracks ORDER BY track_order)"),
              "tA=3,tB=7");
    EXPECT_EQ(scalar(conn,
                     "SELECT count(*) FROM tracks WHERE recording_id IS NULL AND "
                     "recording_ordinal IS NULL AND usable_frames IS NULL"),
              2);
  }
  // Columns a step adds take their defaults in the migrated row.
  EXPECT_EQ(text_value(conn, "SELECT quote(transcript_formats) || transcript_speaker_names FROM session"),
            version >= 10 ? "'vtt,srt'1" : "''0");
  EXPECT_EQ(column_names(conn, "aligned_words").back(), "kept_end");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM transcription_operations"), 0);
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM pragma_foreign_key_check"), 0);
  EXPECT_EQ(scalar(conn, "PRAGMA foreign_keys"), 1);
}

INSTANTIATE_TEST_SUITE_P(Versions, MigrateFrom, ::testing::Range(5u, 13u),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

TEST(Upgrade, AtTheLatestVersionOpensNoTransaction) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  build_at(path, 13);
  Connection conn = open_plain(path);
  // A write lock held elsewhere would make BEGIN IMMEDIATE fail: nothing is begun.
  Connection other = open_plain(path);
  exec(other, "BEGIN IMMEDIATE");
  EXPECT_TRUE(migrate::upgrade(conn, migrate::steps()).has_value());
  exec(other, "ROLLBACK");
}

TEST(Upgrade, AFailingStepNamesItsVersionAndChangesNothing) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  build_at(path, 8);
  {
    Connection conn = open_plain(path);
    // Step 9 adds this column; finding it already there makes the step fail.
    exec(conn, "ALTER TABLE session ADD COLUMN workspace_token TEXT");
    exec(conn, "PRAGMA wal_checkpoint(TRUNCATE)");
  }
  const std::string digest = file_digest(path);
  Connection conn = open_plain(path);
  auto upgraded = migrate::upgrade(conn, migrate::steps());
  ASSERT_FALSE(upgraded.has_value());
  const auto* failed = upgraded.error().get_if<EngineError::MigrationFailed>();
  ASSERT_NE(failed, nullptr) << upgraded.error().message();
  EXPECT_EQ(failed->from, 8u);
  EXPECT_EQ(failed->to, 9u);
  EXPECT_EQ(failed->reason, "duplicate column name: workspace_token");
  EXPECT_EQ(scalar(conn, "PRAGMA user_version"), 8);
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM sqlite_schema WHERE name = 'recording_native'"), 1);
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM sqlite_schema WHERE name = 'wordless_set'"), 0);
  EXPECT_EQ(scalar(conn, "PRAGMA foreign_keys"), 1);
  EXPECT_TRUE(conn.autocommit());
  conn = open_plain(dir / "other.sqlite");  // closes the first connection
  EXPECT_EQ(file_digest(path), digest);
}

TEST(Upgrade, ABrokenReferenceIsReportedAsTheCorruptTextAndRolledBack) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  build_at(path, 10);
  Connection conn = open_plain(path);
  exec(conn, "INSERT INTO dismissed_orphans VALUES (99)");
  auto upgraded = migrate::upgrade(conn, migrate::steps());
  ASSERT_FALSE(upgraded.has_value());
  EXPECT_EQ(upgraded.error(),
            EngineError(EngineError::MigrationFailed{
                10, 13, "session database is corrupt: table dismissed_orphans has a broken reference to edits"}));
  EXPECT_EQ(scalar(conn, "PRAGMA user_version"), 10);
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM sqlite_schema WHERE name = 'transcription_operations'"), 0);
}

TEST(Upgrade, ViolationsInRebuildableTablesAreCountedWhenTheShapeCheckSkipsThem) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  build_at(path, 11);
  Connection conn = open_plain(path);
  exec(conn, R"sql(
DROP TABLE aligned_words;
INSERT INTO alignment_passes (track_id, transcript_id, content_hash, profile, kind, outcome, created_seq, retried)
  VALUES ('gone', 'gone', 'h', 'p', 'whole', 'stored', 1, 0);
)sql");
  auto upgraded = migrate::upgrade(conn, migrate::steps());
  ASSERT_FALSE(upgraded.has_value());
  EXPECT_EQ(upgraded.error(),
            EngineError(EngineError::MigrationFailed{11, 13, "2 foreign-key violations after migration"}));
}

TEST(Steps, Step2ConvertsTheHistoryIntoOneBatchPerEdit) {
  TempDir dir;
  Connection conn = open_plain(dir / "v1.sqlite");
  ASSERT_TRUE(migrate::apply(conn, migrate::steps().first(1), 0).has_value());
  exec(conn, R"sql(
INSERT INTO session (singleton, id, title, session_rate) VALUES (1, 's', 't', 44100);
INSERT INTO edits (seq, request_id, cut_id, kind, payload, superseded_by_seq) VALUES
  (1, '6ba7b810-9dad-11d1-80b4-00c04fd430c8', 'c1', 'cut', '{}', 2),
  (2, '6BA7B811-9DAD-11D1-80B4-00C04FD430C8', 'c1', 'nudge', '{"d":1}', NULL),
  (3, '6ba7b8129dad11d180b400c04fd430c8', 'c2', 'remove', '{}', NULL);
)sql");
  auto applied = migrate::apply(conn, migrate::steps().first(2), 1);
  ASSERT_TRUE(applied.has_value()) << applied.error().error.message;

  const auto expect_row = [&](int seq, const char* uuid) {
    const auto batch = *core::Uuid::parse(uuid);
    auto row = Statement::prepare(conn, "SELECT request_id, batch_id FROM edits WHERE seq = ?1");
    row->bind(1, seq);
    ASSERT_TRUE(row->step().value_or(false));
    EXPECT_EQ(row->text(1), batch.to_string());
    EXPECT_EQ(row->text(0), core::edit_row_request_id(batch, 0).to_string());
  };
  expect_row(1, "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  expect_row(2, "6ba7b811-9dad-11d1-80b4-00c04fd430c8");
  expect_row(3, "6ba7b812-9dad-11d1-80b4-00c04fd430c8");
  EXPECT_EQ(dump(conn, "edits", {"seq", "cut_id", "kind", "payload", "superseded_by_seq"}),
            "1|'c1'|'cut'|'{}'|2\n2|'c1'|'nudge'|'{\"d\":1}'|NULL\n3|'c2'|'remove'|'{}'|NULL\n");
  // The pause durations are filled from the rate.
  EXPECT_EQ(text_value(conn, "SELECT natural_gap || ',' || long_pause FROM session"), "6615,66150");
  EXPECT_EQ(scalar(conn, "PRAGMA user_version"), 2);
}

TEST(Steps, Step2StopsAtAnEditWhoseRequestIdIsNotAUuid) {
  TempDir dir;
  Connection conn = open_plain(dir / "v1.sqlite");
  ASSERT_TRUE(migrate::apply(conn, migrate::steps().first(1), 0).has_value());
  exec(conn, R"sql(
INSERT INTO session (singleton, id, title) VALUES (1, 's', 't');
INSERT INTO edits (seq, request_id, cut_id, kind, payload) VALUES
  (4, '6ba7b810-9dad-11d1-80b4-00c04fd430c8', 'c1', 'cut', '{}'),
  (5, 'not-a-uuid', 'c2', 'cut', '{}');
)sql");
  exec(conn, "BEGIN");
  auto applied = migrate::apply(conn, migrate::steps().first(2), 1);
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error().version, 2u);
  EXPECT_NE(applied.error().error.message.find("edits.request_id of seq 5 is not a UUID"), std::string::npos)
      << applied.error().error.message;
  exec(conn, "ROLLBACK");
  EXPECT_EQ(scalar(conn, "PRAGMA user_version"), 1);
}

TEST(Steps, BackfillLeavesARowWithoutRateAlone) {
  TempDir dir;
  Connection conn = open_plain(dir / "v2.sqlite");
  ASSERT_TRUE(migrate::apply(conn, migrate::steps().first(2), 0).has_value());
  exec(conn, "INSERT INTO session (singleton, id, title) VALUES (1, 's', 't')");
  ASSERT_TRUE(db::settings::backfill_durations(conn).has_value());
  EXPECT_EQ(text_value(conn, "SELECT quote(natural_gap) || quote(long_pause) FROM session"), "NULLNULL");
  exec(conn, "UPDATE session SET session_rate = 44100, natural_gap = 1, long_pause = 2");
  ASSERT_TRUE(db::settings::backfill_durations(conn).has_value());
  EXPECT_EQ(text_value(conn, "SELECT natural_gap || ',' || long_pause FROM session"), "6615,66150");
}

TEST(Steps, KeptColumnsAreAddedOnlyWhenMissing) {
  TempDir dir;
  Connection conn = open_plain(dir / "v.sqlite");
  ASSERT_TRUE(migrate::apply(conn, migrate::steps().first(11), 0).has_value());
  const auto schema_text = [&] { return dump(conn, "sqlite_schema", {"type", "name", "sql"}); };

  ASSERT_TRUE(db::schema_v12::add_kept_columns(conn).has_value());
  const std::string with_columns = schema_text();
  EXPECT_EQ(column_names(conn, "aligned_words").size(), 12u);
  ASSERT_TRUE(db::schema_v12::add_kept_columns(conn).has_value());
  EXPECT_EQ(schema_text(), with_columns);

  exec(conn, "DROP TABLE aligned_words");
  const std::string without_table = schema_text();
  ASSERT_TRUE(db::schema_v12::add_kept_columns(conn).has_value());
  EXPECT_EQ(schema_text(), without_table);
}

TEST(Steps, RecreateMissingCreatesOnlyTheMissingAlignmentTable) {
  TempDir dir;
  Connection conn = open_plain(dir / "v.sqlite");
  ASSERT_TRUE(migrate::apply(conn, migrate::steps(), 0).has_value());
  EXPECT_EQ(db::schema_v5::rebuildable_missing(conn), false);
  EXPECT_EQ(db::schema_v5::recreate_missing(conn), false);

  exec(conn,
       "INSERT INTO alignment_passes (track_id, transcript_id, content_hash, profile, kind, outcome, "
       "created_seq, retried) VALUES ('t', 'tr', 'h', 'p', 'whole', 'stored', 1, 0)");
  exec(conn, "DROP TABLE aligned_words");
  EXPECT_EQ(db::schema_v5::rebuildable_missing(conn), true);
  EXPECT_EQ(db::schema_v5::recreate_missing(conn), true);
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM alignment_passes"), 1);
  EXPECT_EQ(column_names(conn, "aligned_words").size(), 10u);

  EXPECT_EQ(db::schema_v11::missing(conn), false);
  exec(conn, "DROP TABLE wordless_set");
  EXPECT_EQ(db::schema_v11::missing(conn), true);
}

}  // namespace
}  // namespace dravenil::session::testing
