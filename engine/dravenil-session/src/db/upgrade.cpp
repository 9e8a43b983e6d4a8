#include <fmt/format.h>

#include <optional>
#include <utility>

#include "db/connection.h"
#include "db/migrate.h"
#include "db/schema_check.h"
#include "db/statement.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::migrate {

namespace {

// The migration's own failures: what the database was at, what it was going to,
// and why it stopped.
core::EngineError failed(std::uint32_t from, std::uint32_t to, std::string reason) {
  return core::EngineError::MigrationFailed{from, to, std::move(reason)};
}

std::expected<std::int64_t, SqlError> count_violations(Connection& conn) {
  auto query = DRAVENIL_TRY(Statement::prepare(conn, "SELECT count(*) FROM pragma_foreign_key_check"));
  return DRAVENIL_TRY(query.step()) ? query.int64(0).value_or(0) : 0;
}

// Runs the steps and the checks inside the open transaction and commits;
// answers the first failure.
std::optional<core::EngineError> migrate_and_check(Connection& conn, std::span<const Migration> steps,
                                                   std::uint32_t current, std::uint32_t newest) {
  if (auto applied = apply(conn, steps, current); !applied) {
    return failed(current, applied.error().version, std::move(applied.error().error.message));
  }
  if (auto sound = schema::check_integrity(conn); !sound) {
    return failed(current, newest, sound.error().message());
  }
  if (auto shaped = schema::check_tables_with(conn, steps); !shaped) {
    return failed(current, newest, shaped.error().message());
  }
  // The shape check looks at references table by table, and skips the rebuildable
  // tables while one of them is missing; this count covers everything.
  auto violations = count_violations(conn);
  if (!violations) return failed(current, newest, violations.error().message);
  if (*violations != 0) {
    return failed(current, newest, fmt::format("{} foreign-key violations after migration", *violations));
  }
  if (auto committed = conn.exec("COMMIT"); !committed) {
    return failed(current, newest, committed.error().message);
  }
  return std::nullopt;
}

}  // namespace

core::Result<void> upgrade(Connection& conn, std::span<const Migration> steps) {
  const auto current = DRAVENIL_TRY(check_version(conn, steps));
  const std::uint32_t newest = latest(steps);
  if (current == newest) return {};

  // The rebuilds drop and recreate referenced tables, so enforcement stays off for
  // the steps; the references are verified before the commit instead. The pragma
  // has no effect inside a transaction, hence before BEGIN.
  if (auto off = conn.exec("PRAGMA foreign_keys = 0"); !off) {
    return std::unexpected(failed(current, newest, off.error().message));
  }

  std::optional<core::EngineError> failure;
  if (auto begun = conn.exec("BEGIN IMMEDIATE"); !begun) {
    failure = failed(current, newest, begun.error().message);
  } else {
    failure = migrate_and_check(conn, steps, current, newest);
    if (failure && !conn.autocommit()) (void)conn.exec("ROLLBACK");
  }

  auto on = conn.exec("PRAGMA foreign_keys = 1");
  if (failure) return std::unexpected(std::move(*failure));
  if (!on) return std::unexpected(failed(current, newest, on.error().message));
  return {};
}

}  // namespace dravenil::session::db::migrate
