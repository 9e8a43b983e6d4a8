#pragma once

// Rows in every table that a database of a given schema version has, with the
// columns of that version, consistent with each other (every reference resolves).
// A migration must carry each of them over unchanged.

#include <cstdint>
#include <string>

#include "db_fixture.h"

namespace dravenil::session::testing {

inline void seed_rows(Connection& conn, std::uint32_t version) {
  std::string sql = R"sql(
UPDATE session SET session_rate = 48000, cursor = 2, natural_gap = 7000, long_pause = 70000,
  collapse_pauses = 1, discourse_fillers = 1, default_engine = 'whisper', default_locale = 'fr-FR',
  detect_speakers = 1, export_destination = 'custom', export_custom_lufs = -20, export_format = 'wav',
  export_quality = 'wav_int24', export_scope = 'stems';
INSERT INTO participants (id, name, colour, retired) VALUES ('p1', 'Ann', 'blue', 0), ('p2', 'Bo', 'red', 1);
)sql";
  if (version < 7) {
    sql += R"sql(
INSERT INTO tracks (rowid, id, content_hash, name, media_file, import_request_id, source_rate, frames,
  resampled, downmixed, participant, current_speaker_run) VALUES
  (3, 'tA', 'hA', 'Ann', 'media/a.wav', 'rqA', 48000, 480000, 1, 0, 'p1', NULL),
  (7, 'tB', 'hB', 'Bo', 'media/b.wav', 'rqB', 44100, NULL, 0, 1, NULL, NULL);
)sql";
  } else {
    sql += R"sql(
INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, frames,
  resampled, downmixed, participant, current_speaker_run, track_order, recording_id, recording_ordinal,
  usable_frames) VALUES
  ('tA', 'hA', 'Ann', 'media/a.wav', 'rqA', 48000, 480000, 1, 0, 'p1', NULL, 1, NULL, NULL, NULL),
  ('tB', 'hB', 'Bo', 'media/b.wav', 'rqB', 44100, NULL, 0, 1, NULL, NULL, 2, NULL, NULL, NULL),
  ('tC', 'hC', 'Take', 'recordings/r/r-0.caf', 'rqC', 48000, 48000, 0, 0, NULL, NULL, 5, 'rec1', 0, 48000);
INSERT INTO recordings VALUES ('rec1', 'rqR', 'attached', 48000, 48000, 48000, 48000, 48000, NULL,
  '2024-01-01T00:00:00Z', 1);
INSERT INTO recording_inputs VALUES ('rec1', 0, 'Mic 1', 'recordings/r/r-0.caf', 'hC', 48000, 'dev', 0, 48000);
INSERT INTO recording_cues VALUES ('rec1', 1, 'rqCue', 100, 'normal');
)sql";
  }
  sql += R"sql(
INSERT INTO speaker_runs VALUES ('run1', 'tA', 'hA', 1, 48000, 480000, 0, 0, 'profile', 1700000000000);
INSERT INTO speaker_activity VALUES ('run1', 0, 0, 10, 3), ('run1', 1, 10, 5, 1);
INSERT INTO speaker_bindings VALUES ('run1', 0, 'p1'), ('run1', 1, NULL);
INSERT INTO import_requests VALUES ('rqA', 'tA'), ('rqB', 'tB');
INSERT INTO edits (seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq) VALUES
  (1, 'e1', 'b1', 'c1', 'cut', '{"start":0,"end":4800}', 3),
  (2, 'e2', 'b1', NULL, 'correct', '{"text":"hullo"}', NULL),
  (3, 'e3', 'b2', 'c1', 'nudge', '{}', NULL),
  (4, 'e4', 'b3', NULL, 'retire', '{}', NULL);
INSERT INTO transcripts VALUES ('trA', 'tA', 'whisper', 'en-US', 'base', 2, 1700000000000, 0.25);
INSERT INTO words VALUES ('trA', 0, 'hello', 0, 4800, 0.9, 0), ('trA', 1, 'world', 4800, 9600, NULL, 1);
INSERT INTO cut_sources (cut_id, run_id, kind, refs, ranges, texts, kept) VALUES
  ('c1', 'run-x', 'words', '[1]', '[[0,4800]]', '["hello"]', '{"k":1}'),
  ('c2', 'run-x', 'pause', '[]', '[]', '[]', NULL);
INSERT INTO stored_jobs VALUES ('job1', 'tA');
INSERT INTO requests VALUES ('rq1', 'settings', '{}'), ('rq2', 'begin', '{"job_id":"job1"}');
INSERT INTO dismissed_orphans VALUES (2);
INSERT INTO alignment_passes (id, track_id, transcript_id, content_hash, profile, compute_units, kind,
  outcome, created_seq, retried) VALUES (1, 'tA', 'trA', 'hA', 'prof', 'cpu_only', 'whole', 'stored', 1, 0),
  (2, 'tA', 'trA', 'hA', 'prof', NULL, 'window', 'engine_error', 2, 1);
INSERT INTO aligned_words (pass_id, token_key, word_count, prev_key, prev_count, next_key, next_count,
  start, end, placed) VALUES (1, 'k1', 1, NULL, NULL, 'k2', 1, 0, 4800, 1),
  (1, 'k2', 1, 'k1', 1, NULL, NULL, NULL, NULL, 0);
UPDATE tracks SET current_speaker_run = 'run1' WHERE id = 'tA';
)sql";
  if (version >= 6) {
    sql += R"sql(
UPDATE session SET cleanup_on = 1, cleanup_amount = 'light', levels_on = 1;
INSERT INTO processed_caches VALUES ('key1', 'tA', 'cleaned', 'effective', '{"f":1}', '{"g":2}', 'eng', 1, NULL),
  ('key2', 'tA', 'cleaned', 'pending', '{}', '{}', 'eng', 2, 'bal');
)sql";
  }
  if (version >= 8) sql += "INSERT INTO recording_native VALUES ('rec1', 1, '{\"plan\":1}', NULL, NULL);";
  if (version >= 9) sql += "UPDATE session SET workspace_token = 'ws-1';";
  if (version >= 10) {
    sql += R"sql(
UPDATE session SET include_chapters = 1, transcript_formats = 'vtt,srt', transcript_speaker_names = 1,
  last_companions = '{"transcripts":[]}';
INSERT INTO edits (seq, request_id, batch_id, cut_id, kind, payload) VALUES (5, 'e5', 'b4', NULL, 'chapter_add', '{}');
)sql";
  }
  if (version >= 11) {
    sql += R"sql(
INSERT INTO edits (seq, request_id, batch_id, cut_id, kind, payload) VALUES (6, 'e6', 'b5', NULL, 'dismiss_sound', '{}');
INSERT INTO cut_sources (cut_id, run_id, kind, refs, ranges, texts, kept) VALUES ('c3', 'run-y', 'sound', '[]', '[]', '[]', NULL);
INSERT INTO wordless_set VALUES (1, 'wkey', '[[0,10,"pause"]]');
)sql";
  }
  if (version >= 12) {
    sql += "UPDATE aligned_words SET kept_start = 0, kept_end = 10 WHERE token_key = 'k2';";
  }
  exec(conn, sql);
}

}  // namespace dravenil::session::testing
