#include "db/transcripts.h"

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "db/columns.h"
#include "db/errors.h"
#include "db/rows.h"
#include "db/statement.h"
#include "db/utf8.h"
#include "dravenil-core/try.h"
#include "stored_values.h"

namespace dravenil::session::db::transcripts {

namespace {

using core::StoredTranscript;
using core::Word;

// A REAL column; an INTEGER reads as its value, any other storage class fails.
std::expected<std::optional<double>, SqlError> read_optional_real(const Statement& row, int column) {
  if (row.is_null(column)) return std::optional<double>();
  if (auto real = row.real(column)) return std::optional<double>(*real);
  if (auto integer = row.int64(column)) return std::optional<double>(static_cast<double>(*integer));
  return std::unexpected(SqlError::conversion(column + 1, "the value is not a number"));
}

std::expected<double, SqlError> read_real(const Statement& row, int column) {
  const auto value = DRAVENIL_TRY(read_optional_real(row, column));
  if (!value) return std::unexpected(SqlError::conversion(column + 1, "the value is NULL"));
  return *value;
}

core::EngineError transcripts_unreadable(const SqlError& error) {
  return corrupt(fmt::format("transcripts does not read back: {}", error.message));
}

core::Result<Word> read_word(const Statement& row, const std::string& transcript, std::int64_t idx) {
  const std::string label = fmt::format("({}, {})", transcript, idx);
  Word word;
  auto text = row.text(1);
  if (!text || !is_utf8(*text)) return std::unexpected(corrupt(fmt::format("words.text of {} is not text", label)));
  word.text = std::move(*text);

  auto not_an_integer = [&](std::string_view column) {
    return corrupt(fmt::format("words.{} of {} is not an integer", column, label));
  };
  auto start = row.read_int64(2);
  if (!start) return std::unexpected(not_an_integer("start"));
  word.start = DRAVENIL_TRY(columns::frames(*start, "words.start"));
  auto end = row.read_int64(3);
  if (!end) return std::unexpected(not_an_integer("end"));
  word.end = DRAVENIL_TRY(columns::frames(*end, "words.end"));
  // No stored word ends at or before its start (the table checks it on
  // writing), but the integrity check of the read-only connection a project
  // is first checked through does not verify CHECK constraints: such a row
  // is caught here.
  if (word.end <= word.start)
    return std::unexpected(corrupt(fmt::format("words.end of {} is not after its start", label)));

  auto confidence = read_optional_real(row, 4);
  if (!confidence) return std::unexpected(corrupt(fmt::format("words.confidence of {} is not a number", label)));
  if (*confidence) {
    // Narrowed before the range check: a stored value that narrows to 1 is accepted.
    auto checked = core::Confidence::make(static_cast<float>(**confidence));
    if (!checked) return std::unexpected(corrupt(fmt::format("words.confidence of {} is out of range", label)));
    word.confidence = *checked;
  }
  auto untrimmed = row.read_int64(5);
  if (!untrimmed) return std::unexpected(not_an_integer("untrimmed"));
  word.untrimmed = *untrimmed != 0;
  return word;
}

core::Result<std::vector<Word>> load_words(Connection& conn, const core::TranscriptId& id) {
  const std::string transcript = id.to_string();
  auto unreadable = [&](const SqlError& error) {
    return corrupt(fmt::format("words of {} do not read back: {}", transcript, error.message));
  };
  auto query = Statement::prepare(
      conn, "SELECT idx, text, start, end, confidence, untrimmed FROM words WHERE transcript_id = ?1 ORDER BY idx");
  if (!query) return std::unexpected(unreadable(query.error()));
  query->bind(1, transcript);
  std::int64_t next = 0;
  return read_rows(
      *query,
      [&](const Statement& row) -> core::Result<Word> {
        auto idx = row.read_int64(0);
        if (!idx) return std::unexpected(unreadable(idx.error()));
        if (*idx != next) {
          return std::unexpected(corrupt(fmt::format("words.idx of ({}, {}) is out of sequence", transcript, *idx)));
        }
        ++next;
        return read_word(row, transcript, *idx);
      },
      unreadable);
}

core::Result<StoredTranscript> read_transcript(Connection& conn, const Statement& row) {
  auto id_text = row.read_text(0);
  auto track_text = row.read_text(1);
  auto engine_text = row.read_text(2);
  auto locale_text = row.read_text(3);
  auto model = row.read_optional_text(4);
  auto level = read_real(row, 5);
  auto rowid = row.read_int64(6);
  for (const SqlError* failed :
       {id_text ? nullptr : &id_text.error(), track_text ? nullptr : &track_text.error(),
        engine_text ? nullptr : &engine_text.error(), locale_text ? nullptr : &locale_text.error(),
        model ? nullptr : &model.error(), level ? nullptr : &level.error(), rowid ? nullptr : &rowid.error()}) {
    if (failed != nullptr) return std::unexpected(transcripts_unreadable(*failed));
  }

  const core::TranscriptId transcript_id(DRAVENIL_TRY(columns::uuid(*id_text, "transcripts.id")));
  auto words = DRAVENIL_TRY(load_words(conn, transcript_id));
  const auto track = DRAVENIL_TRY(columns::uuid(*track_text, "transcripts.track_id"));
  auto engine = core::parse_engine(*engine_text);
  if (!engine) return std::unexpected(corrupt("transcripts.engine is not an engine"));
  auto locale = core::Locale::make(*locale_text);
  if (!locale) return std::unexpected(corrupt("transcripts.locale is not a locale"));

  // A transcript without words has no speech level, whatever the column holds.
  std::optional<float> speech_level;
  if (!words.empty()) speech_level = static_cast<float>(*level);
  return StoredTranscript{transcript_id,     core::TrackId(track), *engine,      std::move(*locale),
                          std::move(*model), std::move(words),     speech_level, *rowid};
}

core::EngineError one_column_unreadable(std::string_view table, const SqlError& error) {
  return corrupt(fmt::format("{} does not read back: {}", table, error.message));
}

// The values of a one-column table, as a set.
template <class Set, class Read>
core::Result<Set> read_set(Connection& conn, std::string_view sql, std::string_view table, Read read) {
  auto unreadable = [&](const SqlError& error) { return one_column_unreadable(table, error); };
  auto query = Statement::prepare(conn, sql);
  if (!query) return std::unexpected(unreadable(query.error()));
  Set values;
  DRAVENIL_TRY(each_row(
      *query,
      [&](const Statement& row) -> core::Result<void> {
        values.insert(DRAVENIL_TRY(read(row)));
        return {};
      },
      unreadable));
  return values;
}

std::expected<std::int64_t, SqlError> last_insert_rowid(Connection& conn) {
  auto query = DRAVENIL_TRY(Statement::prepare(conn, "SELECT last_insert_rowid()"));
  DRAVENIL_TRY(query.step());
  return query.read_int64(0);
}

}  // namespace

core::Result<std::vector<StoredTranscript>> load_transcripts(Connection& conn) {
  auto query = Statement::prepare(
      conn, "SELECT id, track_id, engine, locale, model, speech_level, rowid FROM transcripts ORDER BY rowid");
  if (!query) return std::unexpected(transcripts_unreadable(query.error()));
  return read_rows(
      *query, [&](const Statement& row) { return read_transcript(conn, row); }, transcripts_unreadable);
}

std::expected<std::int64_t, SqlError> replace_transcript(Connection& conn, const StoredTranscript& transcript,
                                                         std::int64_t created_at) {
  const std::string id = transcript.id.to_string();
  const std::string track = transcript.track_id.to_string();
  auto remove = DRAVENIL_TRY(Statement::prepare(conn, "DELETE FROM transcripts WHERE track_id = ?1"));
  remove.bind(1, track);
  DRAVENIL_TRY(remove.run());

  auto insert = DRAVENIL_TRY(Statement::prepare(conn,
                                                "INSERT INTO transcripts (id, track_id, engine, locale, model, "
                                                "word_count, created_at, speech_level) VALUES (?1, ?2, ?3, ?4, ?5, "
                                                "?6, ?7, ?8)"));
  insert.bind(1, id)
      .bind(2, track)
      .bind(3, core::to_name(transcript.engine))
      .bind(4, transcript.locale.text())
      .bind(5, transcript.model)
      .bind(6, stored_u64(transcript.words.size()))
      .bind(7, created_at)
      .bind(8, static_cast<double>(transcript.speech_level.value_or(0.0F)));
  DRAVENIL_TRY(insert.run());
  const auto rowid = DRAVENIL_TRY(last_insert_rowid(conn));

  auto word_insert = DRAVENIL_TRY(Statement::prepare(conn,
                                                     "INSERT INTO words (transcript_id, idx, text, start, end, "
                                                     "confidence, untrimmed) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
  std::uint64_t idx = 0;
  for (const Word& word : transcript.words) {
    word_insert.reset();
    word_insert.bind(1, id)
        .bind(2, stored_u64(idx++))
        .bind(3, word.text)
        .bind(4, stored_frames(word.start))
        .bind(5, stored_frames(word.end))
        .bind(7, word.untrimmed);
    if (word.confidence) {
      word_insert.bind(6, static_cast<double>(word.confidence->value()));
    } else {
      word_insert.bind_null(6);
    }
    DRAVENIL_TRY(word_insert.run());
  }
  return rowid;
}

std::expected<void, SqlError> insert_stored_job(Connection& conn, const core::JobId& job, const core::TrackId& track) {
  auto insert =
      DRAVENIL_TRY(Statement::prepare(conn, "INSERT OR IGNORE INTO stored_jobs (job_id, track_id) VALUES (?1, ?2)"));
  insert.bind(1, job.to_string()).bind(2, track.to_string());
  return insert.run();
}

std::expected<std::unordered_set<core::JobId>, core::EngineError> load_stored_jobs(Connection& conn) {
  return read_set<std::unordered_set<core::JobId>>(
      conn, "SELECT job_id FROM stored_jobs", "stored_jobs", [](const Statement& row) -> core::Result<core::JobId> {
        auto text = row.read_text(0);
        if (!text) return std::unexpected(one_column_unreadable("stored_jobs", text.error()));
        return core::JobId(DRAVENIL_TRY(columns::uuid(*text, "stored_jobs.job_id")));
      });
}

std::expected<void, SqlError> insert_dismissed(Connection& conn, core::EditId edit) {
  auto insert = DRAVENIL_TRY(Statement::prepare(conn, "INSERT OR IGNORE INTO dismissed_orphans (edit_id) VALUES (?1)"));
  insert.bind(1, stored_u64(edit.value));
  return insert.run();
}

std::expected<std::set<core::EditId>, core::EngineError> load_dismissed(Connection& conn) {
  return read_set<std::set<core::EditId>>(
      conn, "SELECT edit_id FROM dismissed_orphans", "dismissed_orphans",
      [](const Statement& row) -> core::Result<core::EditId> {
        auto value = row.read_int64(0);
        if (!value) return std::unexpected(one_column_unreadable("dismissed_orphans", value.error()));
        if (*value < 0) return std::unexpected(corrupt("dismissed_orphans.edit_id is negative"));
        return core::EditId{static_cast<std::uint64_t>(*value)};
      });
}

}  // namespace dravenil::session::db::transcripts
