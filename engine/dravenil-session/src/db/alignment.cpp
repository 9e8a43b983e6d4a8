#include "db/alignment.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "db/columns.h"
#include "db/errors.h"
#include "db/migrate.h"
#include "db/rows.h"
#include "db/statement.h"
#include "dravenil-core/json.h"
#include "dravenil-core/try.h"
#include "schema_steps.h"
#include "stored_values.h"

namespace dravenil::session::db::alignment {

namespace {

using core::StoredPass;
using core::transcript::alignment::AlignmentRow;

// The schema version that added the kept columns of aligned words.
constexpr std::uint32_t kept_columns_version = 12;

constexpr std::string_view stored_outcome = "stored";

core::EngineError unreadable() { return corrupt("alignment tables could not be read"); }
core::EngineError invalid_value() { return corrupt("aligned_words value is invalid"); }

// Reads columns of one row, remembering whether any read failed: a value of the
// wrong storage class, or one that does not fit the record's field. The callers
// report every such failure alike, so only the fact is kept.
class Cells {
 public:
  explicit Cells(const Statement& row) : row_(row) {}

  bool failed() const { return failed_; }

  std::string text(int column) { return take(row_.read_text(column)); }
  std::optional<std::string> optional_text(int column) { return take(row_.read_optional_text(column)); }
  std::int64_t int64(int column) { return take(row_.read_int64(column)); }
  std::optional<std::int64_t> optional_int64(int column) { return take(row_.read_optional_int64(column)); }
  bool flag(int column) { return take(row_.read_bool(column)); }
  std::uint32_t u32(int column) { return narrow(int64(column)); }
  std::optional<std::uint32_t> optional_u32(int column) {
    auto value = optional_int64(column);
    if (!value) return std::nullopt;
    return narrow(*value);
  }

 private:
  template <class T>
  T take(std::expected<T, SqlError> value) {
    if (!value) {
      failed_ = true;
      return T{};
    }
    return std::move(*value);
  }
  std::uint32_t narrow(std::int64_t value) {
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
      failed_ = true;
      return 0;
    }
    return static_cast<std::uint32_t>(value);
  }

  const Statement& row_;
  bool failed_ = false;
};

// The columns of one aligned word as stored.
struct WordColumns {
  std::string token_key;
  std::uint32_t word_count = 0;
  std::optional<std::string> prev_key;
  std::optional<std::uint32_t> prev_count;
  std::optional<std::string> next_key;
  std::optional<std::uint32_t> next_count;
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  bool placed = false;
  std::optional<std::int64_t> kept_start;
  std::optional<std::int64_t> kept_end;
};

std::optional<WordColumns> read_word_columns(const Statement& row) {
  Cells cells(row);
  WordColumns c{cells.text(0),           cells.u32(1),
                cells.optional_text(2),  cells.optional_u32(3),
                cells.optional_text(4),  cells.optional_u32(5),
                cells.optional_int64(6), cells.optional_int64(7),
                cells.flag(8),           cells.optional_int64(9),
                cells.optional_int64(10)};
  if (cells.failed()) return std::nullopt;
  return c;
}

bool valid_span(std::optional<std::int64_t> start, std::optional<std::int64_t> end) {
  return start && end && *start >= 0 && *start < *end;
}

core::WordSpan span_of(std::int64_t start, std::int64_t end) {
  return core::WordSpan{core::Frames{static_cast<std::uint64_t>(start)}, core::Frames{static_cast<std::uint64_t>(end)}};
}

core::Result<std::optional<core::transcript::alignment::BasisWord>> neighbour(const std::optional<std::string>& key,
                                                                              std::optional<std::uint32_t> count) {
  if (!key && !count) return std::optional<core::transcript::alignment::BasisWord>();
  if (!key || !count) return std::unexpected(corrupt("aligned_words neighbour is incomplete"));
  auto token = core::json::from_text<core::TokenRef>(*key);
  if (!token) return std::unexpected(invalid_value());
  return std::optional<core::transcript::alignment::BasisWord>(core::transcript::alignment::BasisWord{*token, *count});
}

core::Result<AlignmentRow> read_word(const Statement& row) {
  auto columns = read_word_columns(row);
  if (!columns) return std::unexpected(unreadable());
  const WordColumns& c = *columns;

  std::optional<core::WordSpan> placed;
  std::optional<core::WordSpan> kept;
  if (c.placed) {
    if (!valid_span(c.start, c.end)) return std::unexpected(corrupt("aligned_words range is invalid"));
    if (c.kept_start || c.kept_end) return std::unexpected(corrupt("aligned_words kept placement is invalid"));
    placed = span_of(*c.start, *c.end);
  } else {
    if (c.start || c.end) return std::unexpected(corrupt("aligned_words range is invalid"));
    if (c.kept_start || c.kept_end) {
      if (!valid_span(c.kept_start, c.kept_end)) {
        return std::unexpected(corrupt("aligned_words kept placement is invalid"));
      }
      kept = span_of(*c.kept_start, *c.kept_end);
    }
  }

  auto token = core::json::from_text<core::TokenRef>(c.token_key);
  if (!token) return std::unexpected(invalid_value());
  auto prev = DRAVENIL_TRY(neighbour(c.prev_key, c.prev_count));
  auto next = DRAVENIL_TRY(neighbour(c.next_key, c.next_count));
  return AlignmentRow{*token, c.word_count, std::move(prev), std::move(next), placed, kept};
}

// Read in the order the checks run on them (columns of the pass query:
// track_id 0, transcript_id 1, content_hash 2, profile 3, compute_units 4,
// kind 5, outcome 6, created_seq 7, retried 8, id 9).
core::Result<StoredPass> read_pass(Connection& conn, const Statement& row, bool kept_columns) {
  Cells cells(row);
  const std::int64_t id = cells.int64(9);
  const std::optional<std::string> compute_units = cells.optional_text(4);
  const std::string outcome = cells.text(6);
  const std::string kind_text = cells.text(5);
  const std::string track_text = cells.text(0);
  if (cells.failed()) return std::unexpected(unreadable());

  StoredPass pass;
  pass.track_id = core::TrackId(DRAVENIL_TRY(columns::uuid(track_text, "alignment_passes.track_id")));
  auto transcript_text = row.read_text(1);
  if (!transcript_text) return std::unexpected(unreadable());
  pass.transcript_id =
      core::TranscriptId(DRAVENIL_TRY(columns::uuid(*transcript_text, "alignment_passes.transcript_id")));
  auto hash_text = row.read_text(2);
  if (!hash_text) return std::unexpected(unreadable());
  auto hash = core::ContentHash::from_hex(*hash_text);
  if (!hash) return std::unexpected(corrupt("alignment_passes.content_hash is invalid"));
  pass.content_hash = *hash;
  auto profile = row.read_text(3);
  if (!profile) return std::unexpected(unreadable());
  pass.profile = std::move(*profile);

  if (compute_units) {
    auto units = core::json::from_bare_text<core::ComputeUnits>(*compute_units);
    if (!units) return std::unexpected(invalid_value());
    pass.compute_units = *units;
  }
  auto kind = core::from_name<core::transcript::alignment::PassKind>(kind_text);
  if (!kind) return std::unexpected(corrupt("alignment_passes.kind is invalid"));
  pass.kind = *kind;
  if (outcome != stored_outcome) {
    auto failure = core::json::from_bare_text<core::AlignmentFailure>(outcome);
    if (!failure) return std::unexpected(invalid_value());
    pass.outcome = *failure;
  }
  auto retried = row.read_bool(8);
  auto created_seq = row.read_int64(7);
  if (!retried || !created_seq) return std::unexpected(unreadable());
  if (*created_seq < 0) return std::unexpected(corrupt("alignment sequence is negative"));
  pass.retried = *retried;
  pass.created_seq = static_cast<std::uint64_t>(*created_seq);

  pass.words = DRAVENIL_TRY(load_words(conn, id, kept_columns));
  return pass;
}

std::expected<std::int64_t, SqlError> stored_seq(std::uint64_t seq) {
  if (seq > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(SqlError::conversion(1, "the pass number is beyond the signed 64-bit range"));
  }
  return static_cast<std::int64_t>(seq);
}

void bind_optional_frames(Statement& statement, int index, const std::optional<core::Frames>& frames) {
  if (frames) {
    statement.bind(index, stored_frames(*frames));
  } else {
    statement.bind_null(index);
  }
}

}  // namespace

core::EngineError read_error(const SqlError& /*error*/) { return unreadable(); }

core::Result<std::vector<AlignmentRow>> load_words(Connection& conn, std::int64_t pass_id, bool kept_columns) {
  // Two fixed texts: the kept columns are read only where the schema has them.
  constexpr std::string_view with_kept =
      "SELECT token_key,word_count,prev_key,prev_count,next_key,next_count,start,end,placed,kept_start,kept_end "
      "FROM aligned_words WHERE pass_id=?1 ORDER BY rowid";
  constexpr std::string_view without_kept =
      "SELECT token_key,word_count,prev_key,prev_count,next_key,next_count,start,end,placed,NULL,NULL "
      "FROM aligned_words WHERE pass_id=?1 ORDER BY rowid";
  auto query = Statement::prepare(conn, kept_columns ? with_kept : without_kept);
  if (!query) return std::unexpected(read_error(query.error()));
  query->bind(1, pass_id);
  return read_rows(*query, read_word, read_error);
}

core::Result<std::vector<StoredPass>> load_alignment(Connection& conn) {
  auto missing = schema_v5::rebuildable_missing(conn);
  if (!missing) return std::unexpected(read_error(missing.error()));
  if (*missing) return std::vector<StoredPass>{};

  auto query = Statement::prepare(conn,
                                  "SELECT track_id,transcript_id,content_hash,profile,compute_units,kind,outcome,"
                                  "created_seq,retried,id FROM alignment_passes ORDER BY created_seq");
  if (!query) return std::unexpected(read_error(query.error()));
  const bool kept_columns = DRAVENIL_TRY(migrate::user_version(conn)) >= kept_columns_version;
  return read_rows(
      *query, [&](const Statement& row) { return read_pass(conn, row, kept_columns); }, read_error);
}

std::expected<std::int64_t, SqlError> next_alignment_seq(Connection& conn) {
  auto query = DRAVENIL_TRY(Statement::prepare(conn, "SELECT seq FROM sqlite_sequence WHERE name='alignment_passes'"));
  if (!DRAVENIL_TRY(query.step())) return 1;
  const auto last = DRAVENIL_TRY(query.read_int64(0));
  if (last < 0 || last == std::numeric_limits<std::int64_t>::max()) {
    return std::unexpected(SqlError::conversion(1, "the alignment pass counter is out of range"));
  }
  return last + 1;
}

std::expected<void, SqlError> insert_alignment(Connection& conn, const StoredPass& pass) {
  const auto seq = DRAVENIL_TRY(stored_seq(pass.created_seq));
  auto insert = DRAVENIL_TRY(Statement::prepare(conn,
                                                "INSERT INTO alignment_passes (id,track_id,transcript_id,content_hash,"
                                                "profile,compute_units,kind,outcome,created_seq,retried) "
                                                "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?1,?9)"));
  insert.bind(1, seq)
      .bind(2, pass.track_id.to_string())
      .bind(3, pass.transcript_id.to_string())
      .bind(4, pass.content_hash.to_string())
      .bind(5, pass.profile)
      .bind(7, core::to_name(pass.kind))
      .bind(8, pass.outcome ? core::to_name(*pass.outcome) : stored_outcome)
      .bind(9, pass.retried);
  if (pass.compute_units) {
    insert.bind(6, core::to_name(*pass.compute_units));
  } else {
    insert.bind_null(6);
  }
  DRAVENIL_TRY(insert.run());

  auto word_insert =
      DRAVENIL_TRY(Statement::prepare(conn,
                                      "INSERT INTO aligned_words (pass_id,token_key,word_count,prev_key,prev_count,"
                                      "next_key,next_count,start,end,placed,kept_start,kept_end) "
                                      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)"));
  for (const AlignmentRow& word : pass.words) {
    word_insert.reset();
    word_insert.bind(1, seq).bind(2, core::json::to_text(word.token_key)).bind(3, word.word_count);
    const std::pair<int, const std::optional<core::transcript::alignment::BasisWord>*> neighbours[] = {{4, &word.prev},
                                                                                                       {6, &word.next}};
    for (const auto& [index, basis] : neighbours) {
      if (*basis) {
        word_insert.bind(index, core::json::to_text((*basis)->key)).bind(index + 1, (*basis)->count);
      } else {
        word_insert.bind_null(index).bind_null(index + 1);
      }
    }
    bind_optional_frames(word_insert, 8, word.placed ? std::optional(word.placed->start) : std::nullopt);
    bind_optional_frames(word_insert, 9, word.placed ? std::optional(word.placed->end) : std::nullopt);
    word_insert.bind(10, word.placed.has_value());
    bind_optional_frames(word_insert, 11, word.kept ? std::optional(word.kept->start) : std::nullopt);
    bind_optional_frames(word_insert, 12, word.kept ? std::optional(word.kept->end) : std::nullopt);
    DRAVENIL_TRY(word_insert.run());
  }
  return {};
}

std::expected<void, SqlError> prune_alignment(Connection& conn, const core::TranscriptId& transcript,
                                              std::uint64_t keep) {
  const auto seq = DRAVENIL_TRY(stored_seq(keep));
  auto prune =
      DRAVENIL_TRY(Statement::prepare(conn, "DELETE FROM alignment_passes WHERE transcript_id=?1 AND created_seq<>?2"));
  prune.bind(1, transcript.to_string()).bind(2, seq);
  return prune.run();
}

}  // namespace dravenil::session::db::alignment
