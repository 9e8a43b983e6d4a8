// The file format of session.sqlite at the latest version: what a new project's
// database holds and which rows its constraints accept or refuse.

#include <gtest/gtest.h>

#include "db/database.h"
#include "db_fixture.h"
#include "project_fixture.h"
#include "temp_dir.h"

namespace dravenil::session::testing {
namespace {

using db::Database;

class NewDatabase : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    exec(conn(), "INSERT INTO participants (id, name, colour) VALUES ('p1', 'Ann', 'blue')");
    exec(conn(),
         "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, "
         "track_order) VALUES ('t1', 'h1', 'Ann', 'media/a.wav', 'r1', 48000, 1)");
  }
};

TEST_F(NewDatabase, HoldsTheLatestSchemaAndOneDefaultRow) {
  EXPECT_EQ(scalar(conn(), "PRAGMA user_version"), 13);
  EXPECT_EQ(scalar(conn(), "SELECT count(*) FROM session"), 1);
  EXPECT_EQ(text_value(conn(),
                       "SELECT id || '|' || title || '|' || quote(session_rate) || '|' || cursor || '|' || "
                       "quote(natural_gap) || quote(long_pause) || collapse_pauses || discourse_fillers || "
                       "'|' || default_engine || '|' || default_locale || '|' || quote(detect_speakers) || "
                       "'|' || export_destination || quote(export_custom_lufs) || export_format || "
                       "export_quality || export_scope || '|' || cleanup_on || cleanup_amount || levels_on || "
                       "'|' || quote(workspace_token) || quote(include_chapters) || "
                       "quote(transcript_formats) || transcript_speaker_names || quote(last_companions) "
                       "FROM session"),
            "0f0e0d0c-0b0a-4908-8706-050403020100|Interview|NULL|0|NULLNULL00|apple|en-US|NULL|"
            "apple_podcastsNULLmp3mp3_joint128mix|0medium0|NULLNULL''0NULL");

  const std::vector<std::string> tables = {"aligned_words",
                                           "alignment_passes",
                                           "cut_sources",
                                           "dismissed_orphans",
                                           "edits",
                                           "import_requests",
                                           "participants",
                                           "processed_caches",
                                           "recording_cues",
                                           "recording_inputs",
                                           "recording_native",
                                           "recordings",
                                           "requests",
                                           "session",
                                           "speaker_activity",
                                           "speaker_bindings",
                                           "speaker_runs",
                                           "stored_jobs",
                                           "tracks",
                                           "transcription_add_members",
                                           "transcription_operations",
                                           "transcripts",
                                           "wordless_set",
                                           "words"};
  EXPECT_EQ(user_tables(conn()), tables);
  EXPECT_EQ(scalar(conn(),
                   "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                   "'sqlite_%' AND sql NOT LIKE '%STRICT'"),
            0);
  EXPECT_EQ(column_names(conn(), "tracks"),
            (std::vector<std::string>{"id", "content_hash", "name", "media_file", "import_request_id", "source_rate",
                                      "frames", "resampled", "downmixed", "participant", "current_speaker_run",
                                      "track_order", "recording_id", "recording_ordinal", "usable_frames"}));
  EXPECT_EQ(column_names(conn(), "edits"), (std::vector<std::string>{"seq", "request_id", "batch_id", "cut_id", "kind",
                                                                     "payload", "superseded_by_seq"}));
  EXPECT_EQ(column_names(conn(), "aligned_words").size(), 12u);
  EXPECT_EQ(column_names(conn(), "session").size(), 25u);
}

TEST_F(NewDatabase, IndexesAreThoseOfTheSteps) {
  EXPECT_EQ(text_value(conn(),
                       "SELECT group_concat(name || ':' || sql, '\n') FROM (SELECT name, sql FROM "
                       "sqlite_schema WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)"),
            "alignment_track:CREATE INDEX alignment_track ON alignment_passes(track_id, transcript_id)\n"
            "cut_sources_run:CREATE INDEX cut_sources_run ON cut_sources(run_id)\n"
            "edits_batch:CREATE INDEX edits_batch ON edits(batch_id)\n"
            "speaker_runs_track:CREATE INDEX speaker_runs_track ON speaker_runs(track_id)\n"
            "tracks_by_hash_order:CREATE INDEX tracks_by_hash_order ON tracks(content_hash,track_order)");
  EXPECT_EQ(scalar(conn(), "SELECT count(*) FROM sqlite_schema WHERE type IN ('trigger', 'view')"), 0);
}

struct RowCase {
  const char* what;
  const char* sql;
  bool accepted;
  const char* setup = "";  // rows the case needs, inserted first
};

constexpr const char* kTranscript = "INSERT INTO transcripts VALUES ('tr', 't1', 'apple', 'en', NULL, 0, 0, 0.0)";
constexpr const char* kPass =
    "INSERT INTO transcripts VALUES ('tr', 't1', 'apple', 'en', NULL, 0, 0, 0.0);"
    "INSERT INTO alignment_passes (track_id, transcript_id, content_hash, profile, kind, outcome, "
    "created_seq, retried) VALUES ('t1', 'tr', 'h', 'p', 'whole', 'stored', 1, 0)";

class Constraints : public NewDatabase, public ::testing::WithParamInterface<RowCase> {};

TEST_P(Constraints, AcceptOrRefuse) {
  const RowCase& c = GetParam();
  exec(conn(), "BEGIN");
  exec(conn(), c.setup);
  const auto failure = try_run(conn(), c.sql);
  EXPECT_EQ(!failure.has_value(), c.accepted) << c.what << ": " << failure.value_or("accepted");
  exec(conn(), "ROLLBACK");
}

INSTANTIATE_TEST_SUITE_P(
    SessionSchema, Constraints,
    ::testing::Values(
        RowCase{"second session row", "INSERT INTO session (singleton, id, title) VALUES (1, 'x', 'y')", false},
        RowCase{"singleton other than 1", "INSERT INTO session (singleton, id, title) VALUES (2, 'x', 'y')", false},
        RowCase{"cut without cut id",
                "INSERT INTO edits (request_id, batch_id, cut_id, kind, payload) VALUES ('r', 'b', NULL, 'cut', '{}')",
                false},
        RowCase{
            "correct with a cut id",
            "INSERT INTO edits (request_id, batch_id, cut_id, kind, payload) VALUES ('r', 'b', 'c', 'correct', '{}')",
            false},
        RowCase{"dismiss_sound without cut id",
                "INSERT INTO edits (request_id, batch_id, cut_id, kind, payload) VALUES ('r', 'b', NULL, "
                "'dismiss_sound', '{}')",
                true},
        RowCase{
            "unknown edit kind",
            "INSERT INTO edits (request_id, batch_id, cut_id, kind, payload) VALUES ('r', 'b', NULL, 'split', '{}')",
            false},
        RowCase{"recorded track without usable frames",
                "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, track_order, "
                "recording_id, recording_ordinal) VALUES ('t2', 'h', 'n', 'm2', 'r', 48000, 2, 'rec', 0)",
                false},
        RowCase{"recorded track with all three recording columns",
                "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, track_order, "
                "recording_id, recording_ordinal, usable_frames) VALUES ('t2', 'h', 'n', 'm2', 'r', 48000, 2, 'rec', "
                "0, 10)",
                true},
        RowCase{"recording ordinal 8",
                "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, track_order, "
                "recording_id, recording_ordinal, usable_frames) VALUES ('t2', 'h', 'n', 'm2', 'r', 48000, 2, 'rec', "
                "8, 10)",
                false},
        RowCase{"same content hash twice (allowed since tracks were rebuilt)",
                "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, track_order) "
                "VALUES ('t2', 'h1', 'n', 'm2', 'r', 48000, 2)",
                true},
        RowCase{"track order taken",
                "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, track_order) "
                "VALUES ('t2', 'h', 'n', 'm2', 'r', 48000, 1)",
                false},
        RowCase{"track naming a missing participant",
                "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, track_order, "
                "participant) VALUES ('t2', 'h', 'n', 'm2', 'r', 48000, 2, 'nobody')",
                false},
        RowCase{"superseded_by_seq naming an edit inserted later in the transaction",
                "INSERT INTO edits (seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq) VALUES "
                "(1, 'r1', 'b', 'c', 'cut', '{}', 2), (2, 'r2', 'b', 'c', 'nudge', '{}', NULL)",
                true},
        RowCase{"placed word with kept span",
                "INSERT INTO aligned_words (pass_id, token_key, word_count, start, end, placed, kept_start, kept_end) "
                "VALUES (1, 'k', 1, 0, 10, 1, 0, 10)",
                false, kPass},
        RowCase{"unplaced word with kept span",
                "INSERT INTO aligned_words (pass_id, token_key, word_count, placed, kept_start, kept_end) "
                "VALUES (1, 'k', 1, 0, 0, 10)",
                true, kPass},
        RowCase{
            "neighbour key without count",
            "INSERT INTO aligned_words (pass_id, token_key, word_count, placed, prev_key) VALUES (1, 'k', 1, 0, 'p')",
            false, kPass},
        RowCase{"custom loudness -24", "UPDATE session SET export_custom_lufs = -24", true},
        RowCase{"custom loudness -12", "UPDATE session SET export_custom_lufs = -12", true},
        RowCase{"custom loudness -25", "UPDATE session SET export_custom_lufs = -25", false},
        RowCase{"custom loudness -11", "UPDATE session SET export_custom_lufs = -11", false},
        RowCase{"text in an integer column (STRICT)", "UPDATE session SET cursor = 'x'", false},
        RowCase{"negative cursor", "UPDATE session SET cursor = -1", false},
        RowCase{"engine outside the list", "UPDATE session SET default_engine = 'Apple'", false},
        RowCase{"two processed caches in one state",
                "INSERT INTO processed_caches VALUES ('k1', 't1', 'cleaned', 'pending', '{}', '{}', 'e', 0, NULL),"
                "('k2', 't1', 'cleaned', 'pending', '{}', '{}', 'e', 0, NULL)",
                false},
        RowCase{"a pending and an effective processed cache",
                "INSERT INTO processed_caches VALUES ('k1', 't1', 'cleaned', 'pending', '{}', '{}', 'e', 0, NULL),"
                "('k2', 't1', 'cleaned', 'effective', '{}', '{}', 'e', 0, NULL)",
                true},
        RowCase{"recording counters out of order",
                "INSERT INTO recordings (id, request_id, state, session_rate, captured_frames, written_frames, "
                "started_utc) VALUES ('rec', 'rq', 'recording', 48000, 5, 6, 'now')",
                false},
        RowCase{"deleting a participant that a track names", "DELETE FROM participants WHERE id = 'p1'", false,
                "UPDATE tracks SET participant = 'p1'"},
        RowCase{"word ending where it starts",
                "INSERT INTO words (transcript_id, idx, text, start, end) VALUES ('tr', 0, 'a', 5, 5)", false,
                kTranscript}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(NewDatabase, DeletingATrackCascades) {
  exec(conn(), R"sql(
INSERT INTO import_requests VALUES ('r1', 't1');
INSERT INTO transcripts VALUES ('tr', 't1', 'apple', 'en', NULL, 1, 0, 0.0);
INSERT INTO words (transcript_id, idx, text, start, end) VALUES ('tr', 0, 'a', 0, 5);
INSERT INTO stored_jobs VALUES ('j', 't1');
INSERT INTO speaker_runs VALUES ('run', 't1', 'h', 1, 48000, 10, 0, 0, 'p', 0);
INSERT INTO speaker_activity VALUES ('run', 0, 0, 1, 1);
INSERT INTO speaker_bindings VALUES ('run', 0, 'p1');
INSERT INTO processed_caches VALUES ('k', 't1', 'cleaned', 'pending', '{}', '{}', 'e', 0, NULL);
)sql");
  exec(conn(), "DELETE FROM tracks WHERE id = 't1'");
  for (const char* table : {"import_requests", "transcripts", "words", "stored_jobs", "speaker_runs",
                            "speaker_activity", "speaker_bindings", "processed_caches"}) {
    EXPECT_EQ(scalar(conn(), std::string("SELECT count(*) FROM ") + table), 0) << table;
  }
}

}  // namespace
}  // namespace dravenil::session::testing
