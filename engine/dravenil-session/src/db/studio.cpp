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
#include "dravenil-core/try.h"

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
  record.key = DRAVENIL_TRY(columns::content_hash(*key));
  record.track_id = core::TrackId(DRAVENIL_TRY(columns::uuid(*track, "processed_caches.track_id")));
  auto parsed_stage = core::from_name<core::StudioStage>(*stage);
  if (!parsed_stage) return std::unexpected(corrupt("invalid Studio cache stage"));
  record.stage = *parsed_stage;
  auto parsed_state = core::from_name<core::StudioCacheState>(*state);
  if (!parsed_state) return std::unexpected(corrupt("invalid Studio cache state"));
  record.state = *parsed_state;
  record.findings = DRAVENIL_TRY(json_column<core::StudioFindings>(*findings));
  record.figures = DRAVENIL_TRY(json_column<core::StudioFigures>(*figures));
  record.engine_identity = std::move(*engine);
  if (*generation < 0) return std::unexpected(corrupt("negative Studio generation"));
  record.job_generation = static_cast<std::uint64_t>(*generation);
  if (*balance) record.balance_id = DRAVENIL_TRY(columns::content_hash(**balance));
  return record;
}

}  // namespace

core::Result<bool> boolean(std::int64_t stored) {
  if (stored == 0) return false;
  if (stored == 1) return true;
  return std::unexpected(corrupt("invalid Studio switch"));
}

core::Result<core::StudioSettings> settings(Connection& conn) {
  if (DRAVENIL_TRY(migrate::user_version(conn)) <= before_studio) return core::StudioSettings{};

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

  const bool cleanup_on = DRAVENIL_TRY(boolean(*cleanup));
  const auto cleanup_amount = DRAVENIL_TRY(amount(*strength));
  const bool levels_on = DRAVENIL_TRY(boolean(*levels));
  return core::StudioSettings{cleanup_on, cleanup_amount, levels_on};
}

core::Result<std::vector<core::StudioRecord>> records(Connection& conn) {
  if (DRAVENIL_TRY(migrate::user_version(conn)) <= before_studio) return std::vector<core::StudioRecord>{};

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
  auto update = DRAVENIL_TRY(
      Statement::prepare(conn, "UPDATE session SET cleanup_on=?1, cleanup_amount=?2, levels_on=?3 WHERE singleton=1"));
  update.bind(1, settings.cleanup_on).bind(2, core::to_name(settings.cleanup_amount)).bind(3, settings.levels_on);
  return update.run();
}

std::expected<void, SqlError> write_records(Connection& conn, std::span<const core::StudioRecord> records) {
  DRAVENIL_TRY(conn.exec("DELETE FROM processed_caches"));
  auto insert = DRAVENIL_TRY(
      Statement::prepare(conn,
                         "INSERT INTO processed_caches(key,track_id,stage,state,findings,figures,"
                         "engine_identity,job_generation,balance_id) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)"));
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (const core::StudioRecord& record : records) {
    // Unlike frame counts, a generation is never clamped: two jobs must not share one.
    if (record.job_generation > largest) {
      return std::unexpected(SqlError::conversion(8, "processed_caches.job_generation " +
                                                         std::to_string(record.job_generation) +
                                                         " does not fit a signed 64-bit integer"));
    }
    insert.reset();
    insert.bind(1, record.key.to_string())
        .bind(2, record.track_id.to_string())
        .bind(3, core::to_name(record.stage))
        .bind(4, core::to_name(record.state))
        .bind(5, core::json::to_text(record.findings))
        .bind(6, core::json::to_text(record.figures))
        .bind(7, record.engine_identity)
        .bind(8, static_cast<std::int64_t>(record.job_generation));
    if (record.balance_id)
      insert.bind(9, record.balance_id->to_string());
    else
      insert.bind_null(9);
    DRAVENIL_TRY(insert.run());
  }
  return {};
}

}  // namespace dravenil::session::db::studio
