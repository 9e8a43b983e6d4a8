// The shape check: a database must hold exactly the schema of its version, give
// or take automatic indexes, statistics tables and the rebuildable tables.

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/schema_check.h"
#include "db/schema_shape.h"
#include "db_fixture.h"
#include "temp_dir.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using db::Database;
namespace shape = db::schema_shape;

TEST(CheckColumns, ComparesNamesExactlyAndTypesIgnoringCase) {
  const std::vector<shape::Column> expected = {{"a", "INTEGER"}, {"b", "TEXT"}};
  struct Case {
    std::vector<shape::Column> actual;
    std::string detail;  // empty: accepted
  };
  const Case cases[] = {
      {{{"a", "INTEGER"}, {"b", "TEXT"}}, ""},
      {{{"a", "integer"}, {"b", "Text"}}, ""},
      {{{"a", "TEXT"}, {"b", "TEXT"}}, "column t.a has type TEXT, expected INTEGER"},
      {{{"a", "INTEGERS"}, {"b", "TEXT"}}, "column t.a has type INTEGERS, expected INTEGER"},
      {{{"A", "INTEGER"}, {"b", "TEXT"}}, "column t.a is missing"},
      {{{"b", "TEXT"}}, "column t.a is missing"},
      {{{"a", "INTEGER"}, {"b", "TEXT"}, {"c", ""}}, "table t has unexpected columns"},
  };
  for (const auto& c : cases) {
    auto checked = shape::check_columns("t", expected, c.actual);
    EXPECT_EQ(checked ? std::string() : checked.error(), c.detail);
  }
}

TEST(CheckObjects, ToleratesOnlyWellFormedAutomaticIndexes) {
  auto memory = Connection::open(":memory:", db::OpenMode::memory);
  ASSERT_TRUE(memory.has_value());
  const std::vector<shape::SchemaObject> expected = {
      {"index", "tracks_by_hash", "tracks", "CREATE INDEX tracks_by_hash ON tracks(content_hash)"},
      {"table", "tracks", "tracks", "CREATE TABLE tracks (x)"},
  };
  const auto with = [&](shape::SchemaObject extra) {
    std::vector<shape::SchemaObject> actual = expected;
    actual.push_back(std::move(extra));
    return shape::check_objects(*memory, expected, actual);
  };
  struct Case {
    shape::SchemaObject extra;
    std::string detail;
  };
  const Case cases[] = {
      {{"index", "sqlite_autoindex_tracks_4", "tracks", std::nullopt}, ""},
      {{"index", "sqlite_autoindex_tracks_12", "tracks", std::nullopt}, ""},
      {{"index", "sqlite_autoindex_tracks_04", "tracks", std::nullopt}, "unexpected index sqlite_autoindex_tracks_04"},
      {{"index", "sqlite_autoindex_tracks_+4", "tracks", std::nullopt}, "unexpected index sqlite_autoindex_tracks_+4"},
      {{"index", "sqlite_autoindex_tracks_0", "tracks", std::nullopt}, "unexpected index sqlite_autoindex_tracks_0"},
      {{"index", "sqlite_autoindex_tracks_", "tracks", std::nullopt}, "unexpected index sqlite_autoindex_tracks_"},
      {{"index", "sqlite_autoindex_edits_1", "edits", std::nullopt}, "unexpected index sqlite_autoindex_edits_1"},
      {{"index", "sqlite_autoindex_tracks_2", "tracks", "CREATE INDEX x ON tracks(x)"},
       "unexpected index sqlite_autoindex_tracks_2"},
      {{"trigger", "t", "tracks", "CREATE TRIGGER t ..."}, "unexpected trigger t"},
      {{"table", "sqlite_stat1", "sqlite_stat1", "CREATE TABLE sqlite_stat1(tbl,idx,stat)"},
       "unexpected table sqlite_stat1"},  // declared, but this connection has no such table
  };
  for (const auto& c : cases) {
    auto checked = with(c.extra);
    EXPECT_EQ(checked ? std::string() : checked.error(), c.detail) << c.extra.name;
  }

  auto same_name_other_table = expected;
  same_name_other_table[0].tbl_name = "edits";
  EXPECT_EQ(shape::check_objects(*memory, expected, same_name_other_table).error(),
            "index tracks_by_hash differs from the create schema");
  auto spaced = expected;
  spaced[0].sql = "CREATE INDEX tracks_by_hash ON tracks( content_hash)";
  EXPECT_EQ(shape::check_objects(*memory, expected, spaced).error(),
            "index tracks_by_hash differs from the create schema");
  const std::vector<shape::SchemaObject> only_table = {expected[1]};
  EXPECT_EQ(shape::check_objects(*memory, expected, only_table).error(), "index tracks_by_hash is missing");
}

TEST(CheckObjects, StatisticsTablesPassWithTheirOwnColumnsOnly) {
  auto memory = Connection::open(":memory:", db::OpenMode::memory);
  ASSERT_TRUE(memory.has_value());
  exec(*memory, "CREATE TABLE t (x INTEGER); CREATE INDEX tx ON t(x); INSERT INTO t VALUES (1), (2); ANALYZE;");
  auto actual = shape::objects(*memory);
  ASSERT_TRUE(actual.has_value());
  std::vector<shape::SchemaObject> expected;
  for (const auto& object : *actual) {
    if (!object.name.starts_with("sqlite_stat")) expected.push_back(object);
  }
  ASSERT_LT(expected.size(), actual->size());
  EXPECT_TRUE(shape::check_objects(*memory, expected, *actual).has_value());

  exec(*memory, "CREATE TABLE fake (tbl, idx)");
  exec(*memory, "PRAGMA writable_schema = ON");
  // A table that only borrows a statistics table's name, with the wrong columns.
  auto fake = shape::objects(*memory);
  std::vector<shape::SchemaObject> renamed;
  for (auto object : *fake) {
    if (object.name == "fake") continue;
    renamed.push_back(object);
  }
  const std::string_view two[] = {"tbl", "idx"};
  const std::string_view three[] = {"tbl", "idx", "stat"};
  EXPECT_EQ(shape::check_internal_columns(*memory, "fake", two), true);
  EXPECT_EQ(shape::check_internal_columns(*memory, "fake", three), false);
  EXPECT_EQ(shape::check_internal_columns(*memory, "t", std::span<const std::string_view>(two).first(1)), false);
}

// Changes made to a closed project by hand; the project is then opened for inspection.
struct Edit {
  const char* name;
  std::uint32_t version;
  const char* sql;
  const char* detail;  // empty: the database passes
};

class ShapeOfFile : public ::testing::TestWithParam<Edit> {};

TEST_P(ShapeOfFile, IsCheckedAgainstItsVersion) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  build_at(path, GetParam().version);
  {
    Connection conn = open_plain(path);
    exec(conn, GetParam().sql);
  }
  const std::string before = file_digest(path);
  auto opened = Database::read_only(path);
  const std::string detail = GetParam().detail;
  if (detail.empty()) {
    EXPECT_TRUE(opened.has_value()) << opened.error().message();
  } else {
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), EngineError(EngineError::SessionCorrupt{detail}));
  }
  opened = std::unexpected(EngineError::Cancelled{});  // closes the file before comparing
  EXPECT_EQ(file_digest(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ShapeOfFile,
    ::testing::Values(
        Edit{"Version9NeedsOnlyItsOwnTables", 9, "SELECT 1", ""}, Edit{"Version5", 5, "SELECT 1", ""},
        Edit{"RebuildableTablesMayBeMissing", 13,
             "DROP TABLE processed_caches; DROP TABLE wordless_set; DROP TABLE aligned_words", ""},
        Edit{"AnAutomaticIndexOfAPresentRebuildableTableMayNot", 13,
             "DROP TABLE processed_caches;"
             "CREATE TABLE processed_caches (key TEXT NOT NULL, track_id TEXT NOT NULL, stage TEXT NOT NULL,"
             " state TEXT NOT NULL, findings TEXT NOT NULL, figures TEXT NOT NULL, engine_identity TEXT NOT NULL,"
             " job_generation INTEGER NOT NULL, balance_id TEXT, PRIMARY KEY (track_id, stage, key)) STRICT",
             "index sqlite_autoindex_processed_caches_2 is missing"},
        Edit{"AnExtraUniqueConstraintIndexPasses", 13,
             "DROP TABLE wordless_set;"
             "CREATE TABLE wordless_set (singleton INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE,"
             " intervals TEXT NOT NULL) STRICT",
             ""},
        Edit{"Analyzed", 13, "INSERT INTO participants VALUES ('p', 'n', 'c', 0), ('q', 'n', 'c', 0); ANALYZE", ""},
        Edit{"LowerCaseType", 13,
             "PRAGMA writable_schema = ON;"
             "UPDATE sqlite_schema SET sql = replace(sql, 'track_order INTEGER', 'track_order integer')"
             " WHERE name = 'tracks'",
             ""},
        Edit{"OtherType", 13,
             "PRAGMA writable_schema = ON;"
             "UPDATE sqlite_schema SET sql = replace(sql, 'track_order INTEGER', 'track_order TEXT')"
             " WHERE name = 'tracks'",
             "column tracks.track_order has type TEXT, expected INTEGER"},
        Edit{"MissingColumn", 13, "ALTER TABLE session DROP COLUMN last_companions",
             "column session.last_companions is missing"},
        Edit{"ExtraColumn", 13, "ALTER TABLE session ADD COLUMN mood TEXT", "table session has unexpected columns"},
        Edit{"MissingTable", 13, "DROP TABLE dismissed_orphans", "table dismissed_orphans is missing"},
        // Objects are compared before tables: a table's automatic index is missed first.
        Edit{"MissingTableWithKey", 13, "DROP TABLE requests", "index sqlite_autoindex_requests_1 is missing"},
        Edit{"ExtraIndex", 13, "CREATE INDEX words_text ON words(text)", "unexpected index words_text"},
        Edit{"ATrigger", 13, "CREATE TRIGGER t AFTER INSERT ON words BEGIN SELECT 1; END", "unexpected trigger t"},
        Edit{"IndexStatementSpacedDifferently", 13,
             "DROP INDEX edits_batch; CREATE INDEX edits_batch ON edits( batch_id)",
             "index edits_batch differs from the create schema"},
        Edit{"IndexOnAnotherTable", 13, "DROP INDEX cut_sources_run; CREATE INDEX cut_sources_run ON edits(batch_id)",
             "index cut_sources_run differs from the create schema"},
        Edit{"EmptySessionTable", 13, "DELETE FROM session", "the session table holds 0 rows"},
        Edit{"WordOfADeletedTranscript", 13,
             "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, track_order)"
             " VALUES ('t', 'h', 'n', 'm', 'r', 48000, 1);"
             "INSERT INTO transcripts VALUES ('tr', 't', 'apple', 'en', NULL, 1, 0, 0.0);"
             "INSERT INTO words (transcript_id, idx, text, start, end) VALUES ('tr', 0, 'a', 0, 1);"
             "DELETE FROM transcripts",
             "table words has a broken reference to transcripts"},
        Edit{"OrphanedPassWhileAlignedWordsIsMissing", 13,
             "DROP TABLE aligned_words;"
             "INSERT INTO alignment_passes (track_id, transcript_id, content_hash, profile, kind, outcome,"
             " created_seq, retried) VALUES ('gone', 'gone', 'h', 'p', 'whole', 'stored', 1, 0)",
             ""},
        Edit{"OrphanedPassWhileBothAlignmentTablesExist", 13,
             "INSERT INTO alignment_passes (track_id, transcript_id, content_hash, profile, kind, outcome,"
             " created_seq, retried) VALUES ('gone', 'gone', 'h', 'p', 'whole', 'stored', 1, 0)",
             "table alignment_passes has a broken reference to transcripts"},
        Edit{"ImportOfAMissingTrack", 13, "INSERT INTO import_requests VALUES ('r', 'nowhere')",
             "table import_requests has a broken reference to tracks"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dravenil::session::testing
