#include "db/studio.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "db/columns.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/migrate.h"
#include "db/rows.h"
#include "db/statement.h"
#include "dravenil-core/json.h"

namespace dravenil::session::db::studio {

namespace {

// Version 5 is the oldest schema still opened and the last one without studio
// columns; its projects read as if the studio had never been used.
constexpr std::uint32_t before_studio = 5;

core::Result<core::CleanupAmount> amount(std::string_view stored) {
  auto parsed = core::from_name<core::CleanupAmount>(stored);
  if (!parsed) return std::unexpected(corrupt("invalid Studio amount"));
  return *parsed;
}

template <class T>
core::Result<T> json_column(std::string_view text) {
  auto value = core::json::from_text<T>(text);
  if (!value) return std::unexpected(corrupt(value.error().to_string()));
  return std::move(*value);
}

core::Result<core::StudioRecord> read_record(const Statement& row) {
  auto key = row.read_text(0);
  auto track = row.read_text(1);
  auto stage = row.read_text(2);
  auto state = row.read_text(3);
  auto findings = row.read_text(4);
  auto figures = row.read_text(5);
  auto engine = row.read_text(6);
  auto generation = row.read_int64(7);
  auto balance = row.read_optional_text(8);
  for (const SqlError* failed :
       {key ? nullptr : &key.error(), track ? nullptr : &track.error(), stage ? nullptr : &stage.error(),
        state ? nullptr : &state.error(), findings ? nullptr : &findings.error(), figures ? nullptr : &figures.error(),
        engine ? nullptr : &engine.error(), generation ? nullptr : &generation.error(),
        balance ? nullptr : &balance.error()}) {
    if (failed != nullptr) return std::unexpected(corrupt(failed->message));
  }

  core::StudioRecord record;
  auto hash = columns::content_hash(*key);
  if (!hash) return std::unexpected(std::move(hash.error()));
  record.key = *hash;
  auto id = columns::uuid(*track, "processed_caches.track_id");
  if (!id) return std::unexpected(std::move(id.error()));
  record.track_id = core::TrackId(*id);
  auto parsed_stage = core::from_name<core::StudioStage>(*stage);
  if (!parsed_stage) return std::unexpected(corrupt("invalid Studio cache stage"));
  record.stage = *parsed_stage;
  auto parsed_state = core::from_name<core::StudioCacheState>(*state);
  if (!parsed_state) return std::unexpected(corrupt("invalid Studio cache state"));
  record.state = *parsed_state;
  auto parsed_findings = json_column<core::StudioFindings>(*findings);
  if (!parsed_findings) return std::unexpected(std::move(parsed_findings.error()));
  record.findings = std::move(*parsed_findings);
  auto parsed_figures = json_column<core::StudioFigures>(*figures);
  if (!parsed_figures) return std::unexpected(std::move(parsed_figures.error()));
  record.figures = std::move(*parsed_figures);
  record.engine_identity = std::move(*engine);
  if (*generation < 0) return std::unexpected(corrupt("negative Studio generation"));
  record.job_generation = static_cast<std::uint64_t>(*generation);
  if (*balance) {
    auto balance_id = columns::content_hash(**balance);
    if (!balance_id) return std::unexpected(std::move(balance_id.error()));
    record.balance_id = *balance_id;
  }
  return record;
}

}  // namespace

core::Result<bool> boolean(std::int64_t stored) {
  if (stored == 0) return false;
  if (stored == 1) return true;
  return std::unexpected(corrupt("invalid Studio switch"));
}

core::Result<core::StudioSettings> settings(Connection& conn) {
  auto version = migrate::user_version(conn);
  if (!version) return std::unexpected(std::move(version.error()));
  if (*version <= before_studio) return core::StudioSettings{};

  auto query =
      Statement::prepare(conn, "SELECT cleanup_on, cleanup_amount, levels_on FROM session WHERE singleton = 1");
  if (!query) return std::unexpected(corrupt(query.error().message));
  auto row = query->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  if (!*row) return std::unexpected(corrupt("the session row is missing"));
  auto cleanup = query->read_int64(0);
  if (!cleanup) return std::unexpected(corrupt(cleanup.error().message));
  auto strength = query->read_text(1);
  if (!strength) return std::unexpected(corrupt(strength.error().message));
  auto levels = query->read_int64(2);
  if (!levels) return std::unexpected(corrupt(levels.error().message));

  auto cleanup_on = boolean(*cleanup);
  if (!cleanup_on) return std::unexpected(std::move(cleanup_on.error()));
  auto cleanup_amount = amount(*strength);
  if (!cleanup_amount) return std::unexpected(std::move(cleanup_amount.error()));
  auto levels_on = boolean(*levels);
  if (!levels_on) return std::unexpected(std::move(levels_on.error()));
  return core::StudioSettings{*cleanup_on, *cleanup_amount, *levels_on};
}

core::Result<std::vector<core::StudioRecord>> records(Connection& conn) {
  auto version = migrate::user_version(conn);
  if (!version) return std::unexpected(std::move(version.error()));
  if (*version <= before_studio) return std::vector<core::StudioRecord>{};

  auto absent = Statement::prepare(conn,
                                   "SELECT NOT EXISTS (SELECT 1 FROM sqlite_schema WHERE name = 'processed_caches' AND "
                                   "type = 'table')");
  if (!absent) return std::unexpected(corrupt(absent.error().message));
  auto answered = absent->step();
  if (!answered) return std::unexpected(corrupt(answered.error().message));
  if (!*answered || absent->int64(0).value_or(1) != 0) return std::vector<core::StudioRecord>{};

  auto query =
      Statement::prepare(conn,
                         "SELECT key, track_id, stage, state, findings, figures, engine_identity, job_generation, "
                         "balance_id FROM processed_caches ORDER BY track_id, stage, state");
  if (!query) return std::unexpected(corrupt(query.error().message));
  return read_rows(*query, read_record, [](const SqlError& failed) { return corrupt(failed.message); });
}

std::expected<void, SqlError> write_settings(Connection& conn, const core::StudioSettings& settings) {
  auto update =
      Statement::prepare(conn, "UPDATE session SET cleanup_on=?1, cleanup_amount=?2, levels_on=?3 WHERE singleton=1");
  if (!update) return std::unexpected(update.error());
  update->bind(1, settings.cleanup_on).bind(2, core::to_name(settings.cleanup_amount)).bind(3, settings.levels_on);
  return update->run();
}

std::expected<void, SqlError> write_records(Connection& conn, std::span<const core::StudioRecord> records) {
  if (auto emptied = conn.exec("DELETE FROM processed_caches"); !emptied) return emptied;
  auto insert =
      Statement::prepare(conn,
                         "INSERT INTO processed_caches(key,track_id,stage,state,findings,figures,engine_identity,"
                         "job_generation,balance_id) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
  if (!insert) return std::unexpected(insert.error());
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (const core::StudioRecord& record : records) {
    // Unlike frame counts, a generation is never clamped: two jobs must not share one.
    if (record.job_generation > largest) {
      return std::unexpected(SqlError::conversion(8, "processed_caches.job_generation " +
                                                         std::to_string(record.job_generation) +
                                                         " does not fit a signed 64-bit integer"));
    }
    insert->reset();
    insert->bind(1, record.key.to_string())
        .bind(2, record.track_id.to_string())
        .bind(3, core::to_name(record.stage))
        .bind(4, core::to_name(record.state))
        .bind(5, core::json::to_text(record.findings))
        .bind(6, core::json::to_text(record.figures))
        .bind(7, record.engine_identity)
        .bind(8, static_cast<std::int64_t>(record.job_generation));
    if (record.balance_id)
      insert->bind(9, record.balance_id->to_string());
    else
      insert->bind_null(9);
    if (auto done = insert->run(); !done) return done;
  }
  return {};
}

}  // namespace dravenil::session::db::studio
